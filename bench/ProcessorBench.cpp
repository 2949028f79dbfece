// Realtime factor of the whole plug-in: seconds of audio processed per second of CPU, per setting.
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bench.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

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
        { "all filters on", { { "sechpbtn", 1.0f }, { "bellbtn1", 1.0f }, { "lpbtn", 1.0f }, { "hpbtn", 1.0f } } },
        { "all filters moving", { { "sechpbtn", 1.0f }, { "bellbtn1", 1.0f }, { "lpbtn", 1.0f }, { "hpbtn", 1.0f } }, true },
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
} // namespace

BENCHMARK (processAudio)->ArgsProduct ({ { 0, 1, 2, 3 }, { 48000, 96000 } })->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
