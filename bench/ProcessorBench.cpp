// Realtime factor of the whole plug-in (seconds of audio processed per second of CPU) per setting,
// rate and eco mode, and its cost in floors: juceFloors and ourFloors are the block's time over
// the time the same block takes through nothing but 4x oversampling up and down on the engine's two
// stereo paths, with JUCE's Oversampling or with HalfBandOversampler, measured in the same run
// (google-benchmark prints these ratios with an "s", as it does every rate). The floors are also
// measured on their own, and upsampling alone. Each filter section is measured alone at the
// oversampled rate, static and redesigned every sample.
// againstPeerChain sets the plug-in beside the chain of open plug-ins it replaces (q19_peer_chain;
// bench/install-peer-chain.sh installs them) in the same run, on one core:
//   taskset -c 2 build/bench/q19_bench --benchmark_filter=againstPeerChain
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bench. Compare "every stage on"
// with "every stage on, filters moving" for the cost of gliding cutoffs and gains.
// Instruction counts of a fixed number of blocks per setting: bench/callgrind.sh <build dir>.

#include "dsp/engine/Engine.h"
#include "dsp/filters/DualBiquadFilter.h"
#include "dsp/filters/SvfHighPass.h"
#include "dsp/filters/SvfLowPass.h"
#include "dsp/oversampling/HalfBandOversampler.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <map>

namespace
{
constexpr int block = 512;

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

// Every stage in the signal path switched on: both filters, both EQ bands, AIR, Sat at 150 % with
// Class A, TX at its top step, and the limiter 6 dB below the hot material so that it limits.
const std::vector<std::pair<const char*, float>> everyStageOn {
    { "lpbtn", 1.0f },    { "hpbtn", 1.0f },    { "lshbtn", 1.0f },   { "hshbtn", 1.0f },
    { "sechpbtn", 1.0f }, { "classAB", 1.5f },  { "qv_q19_evensat_btn", 1.0f },
    { "q19_vk3m_t517hpf", 4.0f }, { "qv_q19_vslmtr_btn", 1.0f }, { "qv_q19_vslmtr_sldr", -6.0f },
};

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> all {
        { "defaults", {} },
        { "every stage on", everyStageOn },
        { "every stage on, filters moving", everyStageOn, true },
    };
    return all;
}

// One second of hot material, different in each channel: independent noise under a tone of its own.
juce::AudioBuffer<double> material (double rate)
{
    const int length = (int) rate;
    juce::AudioBuffer<double> buffer (2, length);
    const double tones[] { 997.0, 3001.0 };

    for (int ch = 0; ch < 2; ++ch)
    {
        juce::Random random (19 + ch);
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * tones[ch] * i / rate)
                                         + 0.5 * (random.nextDouble() - 0.5));
    }
    return buffer;
}

// Copies the next block of the looping material into buffer.
struct MaterialLoop
{
    explicit MaterialLoop (double rate) : MaterialLoop (material (rate)) {}
    explicit MaterialLoop (juce::AudioBuffer<double> looped) : source (std::move (looped)) {}

    void next (juce::AudioBuffer<double>& buffer)
    {
        if (position + buffer.getNumSamples() > source.getNumSamples())
            position = 0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom (ch, 0, source, ch, position, buffer.getNumSamples());
        position += buffer.getNumSamples();
    }

    juce::AudioBuffer<double> source;
    int position = 0;
};

//==============================================================================
// The two stereo paths of the engine oversampled four times up and straight back down, or up only.
template <typename Oversampler>
struct OversamplingFloor
{
    OversamplingFloor (std::function<std::unique_ptr<Oversampler>()> make, bool upOnly) : downToo (! upOnly)
    {
        for (auto& path : paths)
        {
            path = make();
            path->initProcessing ((size_t) block);
        }
    }

    void process (juce::AudioBuffer<double>& buffer)
    {
        for (auto& path : paths)
        {
            juce::dsp::AudioBlock<double> base (buffer);
            path->processSamplesUp (base);
            if (downToo)
                path->processSamplesDown (base);
        }
    }

    std::unique_ptr<Oversampler> paths[2];
    bool downToo;
};

enum FloorKind { juceFloor, ourFloor, numFloorKinds };
const char* const floorNames[] { "JUCE 4x", "HalfBandOversampler 4x" };

template <typename Oversampler>
std::function<void (juce::AudioBuffer<double>&)> makeFloor (std::function<std::unique_ptr<Oversampler>()> make, bool upOnly)
{
    auto floor = std::make_shared<OversamplingFloor<Oversampler>> (std::move (make), upOnly);
    return [floor] (juce::AudioBuffer<double>& buffer) { floor->process (buffer); };
}

std::function<void (juce::AudioBuffer<double>&)> makeFloor (FloorKind kind, bool upOnly = false)
{
    using JuceOversampling = juce::dsp::Oversampling<double>;
    if (kind == juceFloor)
        return makeFloor<JuceOversampling> ([] {
            return std::make_unique<JuceOversampling> (2, 2, JuceOversampling::filterHalfBandFIREquiripple, true, false);
        }, upOnly);
    return makeFloor<HalfBandOversampler> ([] { return std::make_unique<HalfBandOversampler> (2, 2); }, upOnly);
}

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

// CPU seconds one block takes through a floor: the fastest of several runs in this process.
double floorSecondsPerBlock (FloorKind kind)
{
    static double measured[numFloorKinds] {};
    if (measured[kind] > 0.0)
        return measured[kind];

    auto floor = makeFloor (kind);
    MaterialLoop input (48000.0);
    juce::AudioBuffer<double> buffer (2, block);
    constexpr int blocksPerRun = 400;
    double fastest = 1.0e9;

    for (int run = 0; run < 7; ++run)
    {
        const auto start = threadSeconds();
        for (int b = 0; b < blocksPerRun; ++b)
        {
            input.next (buffer);
            floor (buffer);
        }
        fastest = std::min (fastest, (threadSeconds() - start) / blocksPerRun);
    }
    return measured[kind] = fastest;
}

// Realtime factor and, for every kind of floor, the block's cost in floors.
void reportRealtime (benchmark::State& state, double rate)
{
    const auto seconds = (double) block / rate * (double) state.iterations();
    state.counters["realtime"] = benchmark::Counter (seconds, benchmark::Counter::kIsRate);

    for (int kind = 0; kind < numFloorKinds; ++kind)
        state.counters[kind == juceFloor ? "juceFloors" : "ourFloors"]
            = benchmark::Counter (floorSecondsPerBlock ((FloorKind) kind) * (double) state.iterations(),
                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor, and its upsampling half alone.
void oversamplingFloor (benchmark::State& state)
{
    const auto kind = (FloorKind) state.range (0);
    const bool upOnly = state.range (1) != 0;
    auto floor = makeFloor (kind, upOnly);
    MaterialLoop input (48000.0);
    juce::AudioBuffer<double> buffer (2, block);

    for (auto _ : state)
    {
        input.next (buffer);
        floor (buffer);
    }

    state.SetLabel (std::string (floorNames[kind]) + (upOnly ? " up only" : " up and down") + ", two stereo paths");
    reportRealtime (state, 48000.0);
}

//==============================================================================
struct PreparedProcessor
{
    PreparedProcessor (const Setting& setting, double rate, int ecoMode)
    {
        for (const auto& [id, value] : setting.values)
        {
            auto* parameter = processor.getValueTreeState().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        processor.setEcoMode (ecoMode, false);
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
};

std::string describe (const Setting& setting, double rate, int ecoMode)
{
    return std::string (setting.name) + ", " + std::to_string ((int) rate / 1000) + " kHz, eco " + std::to_string (ecoMode);
}

void processAudio (benchmark::State& state)
{
    const auto& setting = settings()[(size_t) state.range (0)];
    const double rate = (double) state.range (1);
    const int ecoMode = (int) state.range (2);

    PreparedProcessor prepared (setting, rate, ecoMode);
    auto& processor = prepared.processor;
    MaterialLoop input (rate);
    juce::AudioBuffer<double> buffer (2, block);
    juce::MidiBuffer midi;
    juce::int64 blocks = 0;

    for (auto _ : state)
    {
        if (setting.moving)
            moveFilters (processor, (double) (blocks++ * block) / rate);

        input.next (buffer);
        processor.processBlock (buffer, midi);
    }

    state.SetLabel (describe (setting, rate, ecoMode));
    reportRealtime (state, rate);
    state.counters["limiterDb"] = processor.getCurrentEngine().getGainReductionDecibels();
}

//==============================================================================
// The two settings the plug-in is set beside the peer chain with: its defaults, and every stage on
// with Sat at 150 %, AIR on and the limiter limiting at -12 dB.
std::vector<std::pair<const char*, float>> limitingAt (float threshold)
{
    auto values = everyStageOn;
    for (auto& [id, value] : values)
        if (std::string (id) == "qv_q19_vslmtr_sldr")
            value = threshold;
    return values;
}

const std::vector<Setting>& peerSettings()
{
    static const std::vector<Setting> all {
        { "defaults", {} },
        { "every stage on, limiting at -12 dB", limitingAt (-12.0f) },
    };
    return all;
}

// Different noise in each channel at -6 dBFS peak: what the peer chain is measured on.
juce::AudioBuffer<double> noise (double rate)
{
    juce::AudioBuffer<double> buffer (2, (int) rate);
    for (int ch = 0; ch < 2; ++ch)
    {
        juce::Random random (19 + ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (double) (random.nextFloat() - 0.5f));
    }
    return buffer;
}

// The peer chain's realtime factor at a rate, measured once per rate by its own program.
double peerChainRealtime (double rate, juce::String& error)
{
    static std::map<double, double> measured;
    if (const auto known = measured.find (rate); known != measured.end())
        return known->second;

    juce::ChildProcess chain;
    if (! chain.start (juce::StringArray { Q19_PEER_CHAIN, juce::String ((int) rate), juce::String (block) }))
    {
        error = "cannot start " Q19_PEER_CHAIN;
        return 0.0;
    }
    const auto output = chain.readAllProcessOutput();
    if (chain.getExitCode() != 0 || ! output.startsWith ("realtime "))
    {
        error = "peer chain: " + output.trim();
        return 0.0;
    }
    return measured[rate] = output.fromFirstOccurrenceOf ("realtime ", false, false).getDoubleValue();
}

// The engine's realtime factor measured as the peer chain's is: two seconds to settle, then the
// fastest of seven runs of two seconds.
void againstPeerChain (benchmark::State& state)
{
    const auto& setting = peerSettings()[(size_t) state.range (0)];
    const double rate = (double) state.range (1);
    const int ecoMode = (int) state.range (2);

    juce::String error;
    const double peer = peerChainRealtime (rate, error);
    if (peer <= 0.0)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    PreparedProcessor prepared (setting, rate, ecoMode);
    MaterialLoop input (noise (rate));
    juce::AudioBuffer<double> buffer (2, block);
    juce::MidiBuffer midi;
    const int blocksPerRun = (int) (2.0 * rate / block);
    const auto run = [&]
    {
        for (int b = 0; b < blocksPerRun; ++b)
        {
            input.next (buffer);
            prepared.processor.processBlock (buffer, midi);
        }
    };

    double fastest = 1.0e9;
    for (auto _ : state)
    {
        run();
        for (int r = 0; r < 7; ++r)
        {
            const auto start = threadSeconds();
            run();
            fastest = std::min (fastest, threadSeconds() - start);
        }
    }

    const double engine = (double) blocksPerRun * block / rate / fastest;
    state.SetLabel (describe (setting, rate, ecoMode));
    state.counters["engine"] = engine;
    state.counters["peerChain"] = peer;
    state.counters["ratio"] = engine / peer;
    state.counters["limiterDb"] = prepared.processor.getCurrentEngine().getGainReductionDecibels();
}

// A fixed number of blocks of each peer setting at 48 kHz, eco 0, with callgrind's collection on
// around the processing alone (bench/callgrind.sh).
void fixedBlocks (benchmark::State& state)
{
    const auto& setting = peerSettings()[(size_t) state.range (0)];
    PreparedProcessor prepared (setting, 48000.0, 0);
    MaterialLoop input (noise (48000.0));
    juce::AudioBuffer<double> buffer (2, block);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        input.next (buffer);
        CALLGRIND_TOGGLE_COLLECT;
        prepared.processor.processBlock (buffer, midi);
        CALLGRIND_TOGGLE_COLLECT;
    }

    state.SetLabel (describe (setting, 48000.0, 0));
}

//==============================================================================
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

BENCHMARK (oversamplingFloor)->ArgsProduct ({ { juceFloor, ourFloor }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (processAudio)->ArgsProduct ({ { 0, 1, 2 }, { 48000, 96000 }, { 0, 1, 2 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (againstPeerChain)->ArgsProduct ({ { 0, 1 }, { 48000, 96000 }, { 0, 1, 2 } })->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (fixedBlocks)->DenseRange (0, 1)->Iterations (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (filterSection)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
