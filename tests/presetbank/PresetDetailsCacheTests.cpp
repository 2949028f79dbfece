#include "presetbank/PresetDetailsCache.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Deletes a cache whose read is held longer than JUCE's pool gives a job before it kills the thread
// (five and a half seconds), as a stalled drive would hold it; exits 0 when the read ran to its end.
[[noreturn]] void deleteTheCacheWhileALongReadRuns()
{
    std::atomic<bool> started { false }, finished { false };
    {
        q19p::PresetDetailsCache cache ({}, [&started, &finished] (const juce::String&)
        {
            started = true;
            std::this_thread::sleep_for (std::chrono::seconds (7));
            finished = true;
            return q19p::PresetDetails {};
        });

        cache.find ("/a/stalled/drive/Preset.Q19Preset", 1);
        if (! waitUntil ([&started] { return started.load(); }))
            std::_Exit (2);
    }

    std::_Exit (finished ? 0 : 3);
}
} // namespace

TEST (PresetDetailsCache, DeletingTheCacheWhileAReadRunsWaitsForTheReadAndKillsNoThread)
{
    // A thread killed inside a job aborts the process ("FATAL: exception not rethrown"), so the
    // deletion runs in a process of its own, which reports what it found by its exit code.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (deleteTheCacheWhileALongReadRuns(), testing::ExitedWithCode (0), "");
}

// The file is not there, so its time reads as 0: the time the read is kept for.
TEST (PresetDetailsCache, AReadArrivesOnceOnTheMessageThreadAndIsKeptForItsFileTime)
{
    std::atomic<int> reads { 0 };
    auto arrivals = 0;
    q19p::PresetDetailsCache cache ([&arrivals] { ++arrivals; }, [&reads] (const juce::String&)
    {
        ++reads;
        q19p::PresetDetails details;
        details.readable = true;
        details.description = "Warm and wide.";
        return details;
    });

    const juce::String path ("/bank/Keys/Warm.Q19Preset");
    EXPECT_FALSE (cache.find (path, 0).has_value()) << "nothing before the read";
    EXPECT_FALSE (cache.find (path, 0).has_value()) << "a read started once";
    ASSERT_TRUE (runMessagesUntil ([&arrivals] { return arrivals == 1; }));

    const auto kept = cache.find (path, 0);
    ASSERT_TRUE (kept.has_value());
    EXPECT_EQ (kept->description, "Warm and wide.");
    EXPECT_EQ (reads.load(), 1);
    EXPECT_FALSE (cache.find (path, 5).has_value()) << "another time of the file is read again";
}
