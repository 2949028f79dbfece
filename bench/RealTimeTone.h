#pragma once

// What the benchmarks of an open window share: a message loop run on the benchmark's thread, and an
// audio thread that plays a tone through a processor at real-time pace.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace juce
{
// JUCE's own step of the message loop (declared only inside its module).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace bench
{
// Without a JUCEApplication Xlib's default handler ends the process at the first error, such as a
// query of the WM_STATE atom on a display without a window manager; JUCE's own handler ignores them.
inline void ignoreXErrors()
{
    using ErrorHandler = int (*) (void* display, void* event);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    static juce::DynamicLibrary x11 ("libX11.so.6");

    if (auto* setErrorHandler = reinterpret_cast<SetErrorHandler> (x11.getFunction ("XSetErrorHandler")))
        setErrorHandler ([] (void*, void*) { return 0; });
}

inline void runMessageLoopFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Plays a 1 kHz sine of the given peak amplitude on both channels of blocks handed to `process`,
    one block per block length of wall time, until it is destroyed.
*/
template <typename Sample>
class RealTimeTone
{
public:
    using Process = std::function<void (juce::AudioBuffer<Sample>&)>;

    RealTimeTone (double sampleRate, int blockSize, double amplitude, Process processToUse)
        : rate (sampleRate), size (blockSize), peak (amplitude), process (std::move (processToUse)), thread ([this] { run(); })
    {
    }

    ~RealTimeTone()
    {
        running.store (false);
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<Sample> block (2, size);
        const auto step = 2.0 * juce::MathConstants<double>::pi * 1000.0 / rate;
        const auto period = std::chrono::microseconds ((juce::int64) (1.0e6 * size / rate));
        auto due = std::chrono::steady_clock::now();
        juce::int64 position = 0;

        while (running.load())
        {
            for (int i = 0; i < size; ++i)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, i, (Sample) (peak * std::sin (step * (double) (position + i))));
            position += size;
            process (block);

            due += period;
            std::this_thread::sleep_until (due);
        }
    }

    const double rate;
    const int size;
    const double peak;
    const Process process;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace bench
