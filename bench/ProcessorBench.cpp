// Realtime factor of the whole plug-in (seconds of audio processed per second of CPU, per setting),
// and of each filter section alone at the oversampled rate, static and redesigned every sample.
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bench. Compare "all filters on,
// static" with "all filters on, moving" for the cost of gliding cutoffs and gains.

#include "dsp/filters/DualBiquadFilter.h"
#include "dsp/filters/SvfHighPass.h"
#include "dsp/filters/SvfLowPass.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace
{
struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
    bool moving = false; // every filter's cutoff and gain changed at every block
};

struct Sweep
{
    const char* id;
    float low, high;
};

const Sweep sweeps[] { { "dilp", 2000, 18000 }, { "dihp", 20, 400 },     { "lpfreq", 60, 600 },       { "lpgain", 0.2f, 1.9f },
                       { "hpfreq", 1000, 5000 }, { "hpgain", 0.2f, 1.9f }, { "sechpfreq", 5000, 15000 }, { "sechpgain", -18, 6 } };

// Moves every swept parameter along its own slow cosine, one cycle per second of audio.
void moveFilters (PluginProcessor& processor, double seconds)
{
    for (size_t p = 0; p < std::size (sweeps); ++p)
    {
        const double position = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (seconds + 0.1 * (double) p));
        auto* parameter = processor.getValueTreeState().getParameter (sweeps[p].id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (sweeps[p].low + (float) position * (sweeps[p].high - sweeps[p].low)));
    }
}

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> all {
        { "defaults", {} },
        { "all filters on, static", { { "sechpbtn", 1.0f }, { "bellbtn1", 1.0f }, { "lpbtn", 1.0f }, { "hpbtn", 1.0f } } },
        { "all filters on, moving", { { "sechpbtn", 1.0f }, { "bellbtn1", 1.0f }, { "lpbtn", 1.0f }, { "hpbtn", 1.0f } }, true },
        { "mid/side, limiter, mix", { { "midside", 1.0f }, { "qv_q19_vslmtr_btn", 1.0f }, { "mix", 0.5f } } },
    };
    return all;
}

void processAudio (benchmark::State& state)
{
    const auto& setting = settings()[(size_t) state.range (0)];
    const double rate = (double) state.range (1);
    const int block = 512;

    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    for (const auto& [id, value] : setting.values)
    {
        auto* parameter = processor.getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<double> buffer (2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    juce::int64 blocks = 0;

    for (auto _ : state)
    {
        if (setting.moving)
            moveFilters (processor, (double) (blocks++ * block) / rate);

        for (int i = 0; i < block; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 997.0 / rate)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.5 * std::sin (phase));
        processor.processBlock (buffer, midi);
    }

    state.SetLabel (setting.name);
    state.counters["realtime"] = benchmark::Counter ((double) block / rate * (double) state.iterations(),
                                                     benchmark::Counter::kIsRate);
}

// One filter section at 192 kHz (48 kHz oversampled four times) on a stereo block: static, or with
// its frequency (and a bell's gain) gliding so that it is redesigned before every sample, the way the
// engine drives a section while its parameter moves.
struct SectionSetting
{
    const char* name;
    std::function<void (float frequency, juce::AudioBuffer<double>&, int sample)> stepMoving;
    std::function<void (juce::AudioBuffer<double>&)> processStatic;
};

constexpr double sectionRate = 192000.0;
constexpr int sectionBlock = 2048;

void filterSection (benchmark::State& state)
{
    const juce::dsp::ProcessSpec spec { sectionRate, (juce::uint32) sectionBlock, 2 };
    DualBiquadFilter lowPass (FilterKind::MatchedLowPass), highPass (FilterKind::MatchedHighPass), bell (FilterKind::ProportionalBell);
    SvfHighPass shelf (true);
    SvfLowPass lowShelf;
    for (auto* section : { &lowPass, &highPass, &bell })
        section->prepare (spec, 4);
    shelf.prepare (spec);
    lowShelf.prepare (spec);

    const SectionSetting settings[] {
        { "biquad low-pass", [&] (float f, auto& b, int i) { lowPass.setFrequency (f); lowPass.process (b, i, 1); },
          [&] (auto& b) { lowPass.process (b); } },
        { "biquad high-pass", [&] (float f, auto& b, int i) { highPass.setFrequency (f / 20.0f); highPass.process (b, i, 1); },
          [&] (auto& b) { highPass.process (b); } },
        { "proportional bell", [&] (float f, auto& b, int i) { bell.setBell (f / 4.0f, 1.5f, f / 5000.0f, 0.0f, 0.0f); bell.process (b, i, 1); },
          [&] (auto& b) { bell.process (b); } },
        { "tilted high shelf", [&] (float f, auto& b, int i) { shelf.setFrequency (f); shelf.process (b, i, 1); },
          [&] (auto& b) { shelf.process (b, 0, b.getNumSamples()); } },
        { "state-variable low shelf", [&] (float f, auto& b, int i) { lowShelf.setFrequency (f / 20.0f); lowShelf.process (b, i, 1); },
          [&] (auto& b) { lowShelf.process (b, 0, b.getNumSamples()); } },
    };
    const auto& setting = settings[state.range (0)];
    const bool moving = state.range (1) != 0;

    juce::AudioBuffer<double> noise (2, sectionBlock), buffer (2, sectionBlock);
    juce::Random random (19);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < sectionBlock; ++i)
            noise.setSample (ch, i, 0.5 * random.nextDouble() - 0.25);
    float frequency = 2000.0f;

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);

        if (! moving)
        {
            setting.processStatic (buffer);
            continue;
        }

        for (int i = 0; i < sectionBlock; ++i)
        {
            frequency = frequency < 8000.0f ? frequency * 1.0001f : 2000.0f;
            setting.stepMoving (frequency, buffer, i);
        }
    }

    state.SetLabel (std::string (setting.name) + (moving ? ", moving" : ", static"));
    state.counters["realtime"] = benchmark::Counter ((double) sectionBlock / sectionRate * (double) state.iterations(),
                                                     benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processAudio)->ArgsProduct ({ { 0, 1, 2, 3 }, { 48000, 96000 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (filterSection)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
