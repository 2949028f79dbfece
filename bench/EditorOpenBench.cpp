// Opening the plug-in window: the time to construct the PluginEditor for a PluginProcessor and
// paint its first frame (a snapshot of its bounds), with the picture store emptied before each
// opening (cold: the window makes the frames it shows, as the first window of a session does) or
// kept from the previous one (warm); and, once every frame of its pictures is made (in the
// background after the first paint), the resident memory one open window adds, cold and warm,
// so that cold minus warm is what its pictures take, and the process's resident size with it open;
// what a second instance's window adds; what a closed window leaves once its pictures' keep time
// has passed; and how long the first paint after a resize takes (it never waits for the pictures
// of the new size). Then each paint of a window opened while a background thread is held inside
// its backdrop's frame (no paint waits for that frame or makes it), and the first paint of a window
// whose background threads have already started. Runs without a display: a component that is not
// on the desktop paints into an image.
// Run: build with -DQ19_BUILD_BENCHMARKS=ON, then build/bench/q19_bench --benchmark_filter=Window

#include "editor/PictureStore.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/PendingMessages.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
enum Cache { cold, warm };

const char* describe (Cache cache)
{
    return cache == cold ? "cold picture store" : "warm picture store";
}

// Cold: the store and its threads go, as before the first window of a session. Warm: the store
// keeps what the previous window held (for much longer than the benchmark runs).
void preparePictureStore (Cache cache)
{
    if (cache == cold)
        PictureStore::deleteInstance();
}

std::unique_ptr<PluginEditor> openWindow (PluginProcessor& processor)
{
    auto editor = std::make_unique<PluginEditor> (processor);
    auto firstFrame = editor->createComponentSnapshot (editor->getLocalBounds());
    benchmark::DoNotOptimize (firstFrame);
    return editor;
}

// An open window once the background threads have made every frame of its pictures.
std::unique_ptr<PluginEditor> openWindowWithAllFrames (PluginProcessor& processor)
{
    auto editor = openWindow (processor);
    PictureStore::getInstance()->finishPending();
    return editor;
}

// The resident set size in bytes (the second field of /proc/self/statm, in pages) once the heap has
// handed back what it holds free, so that it counts what is alive rather than what the decoding
// threads' heaps once held.
double mebibytes (double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

double residentBytes()
{
    ::malloc_trim (0);
    std::ifstream statm ("/proc/self/statm");
    long long pages = 0, residentPages = 0;
    statm >> pages >> residentPages;
    return (double) residentPages * (double) ::sysconf (_SC_PAGESIZE);
}

void openWindowTime (benchmark::State& state)
{
    const auto cache = (Cache) state.range (0);
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    // The first window of a process also loads the typefaces and JUCE's look and feel: not counted.
    openWindow (processor).reset();

    for (auto _ : state)
    {
        state.PauseTiming();
        preparePictureStore (cache);
        state.ResumeTiming();

        auto editor = openWindow (processor);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }

    state.SetLabel (describe (cache));
}

// How long the background threads and the opening window together take to make every frame of
// its pictures, cold: the rest of the film strips, made after the first paint.
void openWindowAllFramesTime (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    openWindow (processor).reset();

    for (auto _ : state)
    {
        state.PauseTiming();
        preparePictureStore (cold);
        state.ResumeTiming();

        auto editor = openWindowWithAllFrames (processor);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void openWindowMemory (benchmark::State& state)
{
    const auto cache = (Cache) state.range (0);
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    openWindowWithAllFrames (processor).reset();

    // Blocks of 64 KiB and more (every picture) are mapped for themselves and unmapped when freed,
    // so the resident size follows what is alive rather than what the heap once held. This stays
    // set for the rest of the run.
    ::mallopt (M_MMAP_THRESHOLD, 64 * 1024);
    double addedBytes = 0.0, processBytes = 0.0, pictureBytes = 0.0;

    for (auto _ : state)
    {
        preparePictureStore (cache);
        const auto before = residentBytes();
        auto editor = openWindowWithAllFrames (processor);
        const auto with = residentBytes();
        addedBytes += with - before;
        processBytes += with;
        pictureBytes += (double) PictureStore::getInstance()->getBytesHeld();
        editor.reset();
    }

    state.SetLabel (describe (cache));
    state.counters["added_MiB"] = benchmark::Counter (mebibytes (addedBytes), benchmark::Counter::kAvgIterations);
    state.counters["process_MiB"] = benchmark::Counter (mebibytes (processBytes), benchmark::Counter::kAvgIterations);
    state.counters["pictures_MiB"] = benchmark::Counter (mebibytes (pictureBytes), benchmark::Counter::kAvgIterations);
}

// A second plug-in instance opens its window at the same size while the first one's is open.
void secondInstanceWindowMemory (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor first, second;
    ::mallopt (M_MMAP_THRESHOLD, 64 * 1024);
    double addedBytes = 0.0;

    for (auto _ : state)
    {
        PictureStore::deleteInstance();
        auto firstWindow = openWindowWithAllFrames (first);
        const auto before = residentBytes();
        auto secondWindow = openWindowWithAllFrames (second);
        addedBytes += residentBytes() - before;
    }

    state.counters["added_MiB"] = benchmark::Counter (mebibytes (addedBytes), benchmark::Counter::kAvgIterations);
}

// What a window leaves behind once closed and once its pictures' keep time has passed.
void closedWindowMemory (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    openWindow (processor).reset();
    ::mallopt (M_MMAP_THRESHOLD, 64 * 1024);
    double leftBytes = 0.0;

    for (auto _ : state)
    {
        PictureStore::deleteInstance();
        const auto before = residentBytes();
        openWindowWithAllFrames (processor).reset();
        auto& store = *PictureStore::getInstance();
        store.releaseUnheld (1);
        store.releaseUnheld (1 + PictureStore::keepMs);
        leftBytes += residentBytes() - before;
    }

    state.counters["left_MiB"] = benchmark::Counter (mebibytes (leftBytes), benchmark::Counter::kAvgIterations);
}

// The first paint after the window took a size whose pictures are not made yet.
void resizedWindowPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    auto editor = openWindowWithAllFrames (processor);
    auto width = 600;

    for (auto _ : state)
    {
        state.PauseTiming();
        width = width >= 1100 ? 600 : width + 7;
        editor->setWidthKeepingAspect (width);
        state.ResumeTiming();

        auto frame = editor->createComponentSnapshot (editor->getLocalBounds());
        benchmark::DoNotOptimize (frame);

        state.PauseTiming();
        PictureStore::getInstance()->finishPending();
        state.ResumeTiming();
    }
}

// Holds the first background thread that claims a frame until released.
class FirstClaimHeld
{
public:
    PictureStore::WorkerStepHook hook()
    {
        return [this] (PictureStore::WorkerStep step)
        {
            if (step != PictureStore::WorkerStep::frameClaimed)
                return;
            std::unique_lock<std::mutex> guard (lock);
            if (std::exchange (holding, true))
                return;
            changed.notify_all();
            changed.wait (guard, [this] { return released; });
        };
    }

    bool isHolding()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return holding;
    }

    void release()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            released = true;
        }
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false, released = false;
};

// The time the calling thread has run, in milliseconds: what a paint costs the message thread
// itself, whatever else the machine runs meanwhile.
double threadMilliseconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

struct PaintTime
{
    double wallMs, threadMs;
};

// One paint of the whole window into the canvas a peer would keep.
PaintTime timePaint (PluginEditor& editor, juce::Image& canvas)
{
    const auto start = std::chrono::steady_clock::now();
    const auto threadStart = threadMilliseconds();
    {
        juce::Graphics g (canvas);
        editor.paintEntireComponent (g, false);
    }
    return { std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count(),
             threadMilliseconds() - threadStart };
}

// A window opened cold while a background thread is held inside its backdrop's frame (the largest
// picture), painted again and again, with the message loop run in between, until the other
// threads have made every other picture: the first paint makes in place the frames it shows that
// no thread has taken up; no paint makes or waits for the backdrop.
void heldBackdropPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    std::vector<Pictures::Blob> backdropLayers;
    juce::Rectangle<float> backdropArea;
    {
        const auto editor = openWindowWithAllFrames (processor);
        backdropLayers = editor->getBackdrop().getFrames()->request.layers;
        backdropArea = editor->getBackdrop().getArea();
    }

    double firstPaint = 0.0, firstPaintThread = 0.0, laterPaints = 0.0, laterPaintTime = 0.0;
    PaintTime longestLaterPaint { 0.0, 0.0 };
    state.SetLabel ("backdrop " + juce::String (backdropArea.getWidth()).toStdString() + " x "
                    + juce::String (backdropArea.getHeight()).toStdString());
    for (auto _ : state)
    {
        PictureStore::deleteInstance();
        FirstClaimHeld held;
        PictureStore::getInstance()->setWorkerStepHook (held.hook());

        // The backdrop alone is asked for first, so the thread held is the one that claimed it.
        DrawnStrip backdrop (backdropLayers, 1);
        backdrop.setArea (backdropArea);
        while (! held.isHolding())
        {
            dispatchPendingMessages();
            std::this_thread::yield();
        }

        PluginEditor editor (processor);
        juce::Image canvas (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        const auto first = timePaint (editor, canvas);
        firstPaint += first.wallMs;
        firstPaintThread += first.threadMs;

        while (PictureStore::getInstance()->getNumPending() > 1)
        {
            dispatchPendingMessages();
            const auto paint = timePaint (editor, canvas);
            longestLaterPaint.wallMs = std::max (longestLaterPaint.wallMs, paint.wallMs);
            longestLaterPaint.threadMs = std::max (longestLaterPaint.threadMs, paint.threadMs);
            laterPaintTime += paint.wallMs;
            ++laterPaints;
        }

        held.release();
        PictureStore::getInstance()->finishPending();
    }

    state.counters["first_paint_ms"] = benchmark::Counter (firstPaint, benchmark::Counter::kAvgIterations);
    state.counters["first_paint_thread_ms"] = benchmark::Counter (firstPaintThread, benchmark::Counter::kAvgIterations);
    state.counters["later_paints"] = benchmark::Counter (laterPaints, benchmark::Counter::kAvgIterations);
    state.counters["later_mean_ms"] = laterPaints > 0.0 ? laterPaintTime / laterPaints : 0.0;
    state.counters["later_longest_ms"] = longestLaterPaint.wallMs;
    state.counters["later_longest_thread_ms"] = longestLaterPaint.threadMs;
}

// The first paint of a window opened cold once the message loop has started the background
// threads: they have claimed a few frames, which the paint leaves out, and it makes the rest of
// the frames it shows.
void firstPaintWithThreadsStarted (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    openWindow (processor).reset();
    PaintTime longest { 0.0, 0.0 };

    for (auto _ : state)
    {
        state.PauseTiming();
        PictureStore::deleteInstance();
        auto editor = std::make_unique<PluginEditor> (processor);
        dispatchPendingMessages();
        juce::Image canvas (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        state.ResumeTiming();

        const auto paint = timePaint (*editor, canvas);
        longest = { std::max (longest.wallMs, paint.wallMs), std::max (longest.threadMs, paint.threadMs) };

        state.PauseTiming();
        PictureStore::getInstance()->finishPending();
        editor.reset();
        state.ResumeTiming();
    }

    state.counters["longest_ms"] = longest.wallMs;
    state.counters["longest_thread_ms"] = longest.threadMs;
}
} // namespace

BENCHMARK (openWindowTime)->Arg (cold)->Arg (warm)->Unit (benchmark::kMillisecond);
BENCHMARK (openWindowAllFramesTime)->Unit (benchmark::kMillisecond);
BENCHMARK (openWindowMemory)->Arg (cold)->Arg (warm)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (secondInstanceWindowMemory)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (closedWindowMemory)->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (resizedWindowPaint)->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (heldBackdropPaint)->Iterations (10)->Unit (benchmark::kMillisecond);
BENCHMARK (firstPaintWithThreadsStarted)->Iterations (10)->Unit (benchmark::kMillisecond);
