// The message thread's cost of an open plug-in window while audio plays: the PluginEditor on the
// desktop with its meters running, an audio thread feeding a tone through the processor at real-time
// pace (48 kHz, 480-sample blocks every 10 ms), and the message loop running on this thread for five
// seconds. Reports the message thread's CPU time as a share of one core (goal: under 3 %); with
// argument 1 the processor is bypassed, so the meters rest and only the rest of the window costs.
// Needs a display: run under xvfb-run -a -s "-screen 0 1600x1000x24".
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bench --benchmark_filter=meterWindow

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <thread>
#include <time.h>

namespace juce
{
// JUCE's own step of the message loop (declared only inside its module).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

// Without a JUCEApplication Xlib's default handler ends the process at the first error, such as a
// query of the WM_STATE atom on a display without a window manager; JUCE's own handler ignores them.
void ignoreXErrors()
{
    using ErrorHandler = int (*) (void* display, void* event);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    static juce::DynamicLibrary x11 ("libX11.so.6");

    if (auto* setErrorHandler = reinterpret_cast<SetErrorHandler> (x11.getFunction ("XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void runMessageLoopFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// Plays a 1 kHz tone at -12 dBFS through the processor, one block per 10 ms of wall time.
class AudioThread
{
public:
    explicit AudioThread (PluginProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        running.store (false);
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<double> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
        const auto period = std::chrono::microseconds ((juce::int64) (1.0e6 * blockSize / sampleRate));
        auto due = std::chrono::steady_clock::now();
        juce::int64 position = 0;

        while (running.load())
        {
            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, i, 0.25 * std::sin (step * (double) (position + i)));
            position += blockSize;
            processor.processBlock (block, midi);

            due += period;
            std::this_thread::sleep_until (due);
        }
    }

    PluginProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

void meterWindowMessageThreadCost (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    if (juce::String (std::getenv ("DISPLAY")).isEmpty())
    {
        state.SkipWithError ("needs a display (run under xvfb-run)");
        return;
    }

    ignoreXErrors();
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

    const AudioThread audio (processor);
    runMessageLoopFor (std::chrono::milliseconds (1000));  // the first paints and the meters' rise

    double cpuShare = 0.0;
    for (auto _ : state)
    {
        const auto wallStart = std::chrono::steady_clock::now();
        const auto cpuStart = threadCpuSeconds();
        runMessageLoopFor (std::chrono::milliseconds (5000));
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
