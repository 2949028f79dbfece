// The plug-in's window as JUCE's VST3 host opens it: how long the first window of a session takes
// to open, and the whole process's cost with the window open. The host is the
// built .vst3 loaded through JUCE's hosting classes, its editor on the desktop inside a plain
// top-level window; for the cost, an audio thread feeding a 1 kHz tone at -12 dBFS (or silence) through it at
// real-time pace (48 kHz, 480-sample blocks every 10 ms), and the message loop running on this
// thread. Reports the process's CPU time (every thread: audio, window, pictures) as a share of one
// core (goal: at most 7 % with the tone and the meters moving), and the same with the window
// closed, which is what the audio alone costs: the difference is the window's.
// Needs a display and a scratch home: HOME=$(mktemp -d) xvfb-run -a -s "-screen 0 1600x1000x24"
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_hosted_bench_artefacts/Release/q19_hosted_bench
// --benchmark_filter=hostedPluginProcessCost (and hostedWindowFirstOpen, alone)

#include "RealTimeTone.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include <sys/resource.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr auto measuredFor = std::chrono::seconds (10);

enum Signal { tone, silence };
enum Window { windowOpen, windowClosed };

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// The built plug-in, loaded and prepared for two channels; null (and the benchmark skipped, saying
// why) without a display or a plug-in.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (benchmark::State& state)
{
    if (juce::String (std::getenv ("DISPLAY")).isEmpty())
    {
        state.SkipWithError ("needs a display (run under xvfb-run)");
        return {};
    }
    bench::ignoreXErrors();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, Q19_VST3_BUNDLE);
    juce::String error = juce::String ("no VST3 plug-in in ") + Q19_VST3_BUNDLE;

    auto plugin = found.isEmpty() ? nullptr : format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return {};
    }

    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

// The plug-in's editor on the desktop inside a plain top-level window, as a host holds it.
class HostWindow
{
public:
    explicit HostWindow (juce::AudioPluginInstance& p) : plugin (p), editor (plugin.createEditorIfNeeded())
    {
        frame.addAndMakeVisible (*editor);
        frame.setSize (editor->getWidth(), editor->getHeight());
        frame.addToDesktop (0);
        frame.setVisible (true);
    }

    ~HostWindow()
    {
        frame.removeFromDesktop();
        frame.removeChildComponent (editor.get());
        plugin.editorBeingDeleted (editor.get());
    }

    juce::Component frame;
    juce::AudioPluginInstance& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The first window of a session: the plug-in's editor made and shown with its first paint done,
// in a fresh process (the window's pictures are process-wide), so it runs alone:
// --benchmark_filter=hostedWindowFirstOpen
void hostedWindowFirstOpen (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto plugin = loadPlugin (state);
    if (plugin == nullptr)
        return;

    for (auto _ : state)
    {
        auto window = std::make_unique<HostWindow> (*plugin);
        window->frame.getPeer()->performAnyPendingRepaintsNow();

        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    plugin->releaseResources();
}

void hostedPluginProcessCost (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto plugin = loadPlugin (state);
    if (plugin == nullptr)
        return;

    const auto signal = (Signal) state.range (0);
    const auto window = state.range (1) == windowOpen ? std::make_unique<HostWindow> (*plugin) : nullptr;

    {
        juce::MidiBuffer midi;
        const bench::RealTimeTone<float> audio (sampleRate, blockSize, signal == tone ? 0.25 : 0.0,
                                                [&] (juce::AudioBuffer<float>& block) { plugin->processBlock (block, midi); });
        bench::runMessageLoopFor (std::chrono::milliseconds (2000));  // the first paints, the pictures and the meters' rise

        double cpuShare = 0.0;
        for (auto _ : state)
        {
            const auto wallStart = std::chrono::steady_clock::now();
            const auto cpuStart = processCpuSeconds();
            bench::runMessageLoopFor (measuredFor);
            const auto cpu = processCpuSeconds() - cpuStart;
            const auto wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
            cpuShare = 100.0 * cpu / wall;
        }

        state.counters["process_cpu_percent"] = cpuShare;
    }

    juce::String label (signal == tone ? "tone" : "silence");
    label << (window != nullptr ? ", window open " + juce::String (window->editor->getWidth()) + " x "
                                      + juce::String (window->editor->getHeight())
                                : ", window closed");
    state.SetLabel (label.toStdString());
}
} // namespace

BENCHMARK (hostedWindowFirstOpen)->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK (hostedPluginProcessCost)
    ->Args ({ tone, windowOpen })
    ->Args ({ silence, windowOpen })
    ->Args ({ tone, windowClosed })
    ->Args ({ silence, windowClosed })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
