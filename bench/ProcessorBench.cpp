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
};

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> all {
        { "defaults", {} },
        { "all filters on", { { "sechpbtn", 1.0f }, { "bellbtn1", 1.0f }, { "lpbtn", 1.0f }, { "hpbtn", 1.0f } } },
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

    for (auto _ : state)
    {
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

BENCHMARK (processAudio)->ArgsProduct ({ { 0, 1, 2 }, { 48000, 96000 } })->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
