// The message thread's cost of an open plug-in window while audio plays: the PluginEditor on the
// desktop with its meters running, an audio thread feeding a tone through the processor at real-time
// pace (48 kHz, 480-sample blocks every 10 ms), and the message loop running on this thread for five
// seconds. Reports the message thread's CPU time as a share of one core (goal: under 3 %); with
// argument 1 the processor is bypassed, so the meters rest and only the rest of the window costs.
// Needs a display: run under xvfb-run -a -s "-screen 0 1600x1000x24".
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bench --benchmark_filter=meterWindow

#include "RealTimeTone.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <time.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void meterWindowMessageThreadCost (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (juce::String (std::getenv ("DISPLAY")).isEmpty())
    {
        state.SkipWithError ("needs a display (run under xvfb-run)");
        return;
    }

    bench::ignoreXErrors();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    PluginProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    const auto bypassed = state.range (0) != 0;
    if (auto* bypass = processor.getValueTreeState().getParameter ("bypass"))
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);

    // On the desktop inside a plain top-level window, as a host holds it.
    PluginEditor editor (processor);
    juce::Component frame;
    frame.addAndMakeVisible (editor);
    frame.setSize (editor.getWidth(), editor.getHeight());
    frame.addToDesktop (0);
    frame.setVisible (true);

    juce::MidiBuffer midi;
    const bench::RealTimeTone<double> tone (sampleRate, blockSize, 0.25, [&] (juce::AudioBuffer<double>& block)
                                            { processor.processBlock (block, midi); });
    bench::runMessageLoopFor (std::chrono::milliseconds (1000));  // the first paints and the meters' rise

    double cpuShare = 0.0;
    for (auto _ : state)
    {
        const auto wallStart = std::chrono::steady_clock::now();
        const auto cpuStart = threadCpuSeconds();
        bench::runMessageLoopFor (std::chrono::milliseconds (5000));
        const auto cpu = threadCpuSeconds() - cpuStart;
        const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
        cpuShare = 100.0 * cpu / wall;
    }

    state.counters["message_thread_cpu_percent"] = cpuShare;
    state.SetLabel ((juce::String (editor.getWidth()) + " x " + juce::String (editor.getHeight()) + " window, audio playing" + (bypassed ? ", bypassed" : "")).toStdString());
    frame.removeFromDesktop();
    frame.removeChildComponent (&editor);
}
} // namespace

BENCHMARK (meterWindowMessageThreadCost)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
