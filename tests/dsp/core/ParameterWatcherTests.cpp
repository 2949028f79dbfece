#include "dsp/core/ParameterWatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A stand-alone parameter with a plain linear range, so normalised and real values are easy to read.
struct WatchedParameter
{
    juce::AudioParameterFloat parameter { juce::ParameterID { "p", 1 }, "P", juce::NormalisableRange<float> (0.0f, 100.0f), 0.0f };
    ParameterWatcher watcher;

    WatchedParameter (double rate, int chunk, bool crossfade)
    {
        watcher.setUp (&parameter, rate, chunk, crossfade);
        watcher.update (0.0f, chunk); // the set-up's snap
    }
};
} // namespace

TEST (ParameterWatcher, StillParameterNeverReportsMovement)
{
    WatchedParameter w (48000, 64, true);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (w.watcher.update (0.0f, 64));
}

TEST (ParameterWatcher, GlidesWithSlewLimitsThenSettlesOnce)
{
    const double rate = 1000.0; // glide factor 0.2, maximum step 0.0125, minimum step 0.001 per sample
    WatchedParameter w (rate, 8, false);

    ASSERT_TRUE (w.watcher.update (100.0f, 8));
    // Far from the target the step is the maximum: 1/(0.08 fs) of the range per sample.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (w.watcher.values()[i], 100.0 * 0.0125 * (i + 1), 1e-4) << i;

    int updates = 1;
    while (w.watcher.update (100.0f, 8))
        ++updates;
    EXPECT_TRUE (w.watcher.hasSettled());
    EXPECT_GT (updates, 8);
    EXPECT_FALSE (w.watcher.update (100.0f, 8));
    EXPECT_FALSE (w.watcher.hasSettled());
}

TEST (ParameterWatcher, StepRuleFollowsTheTimeConstantBetweenItsLimits)
{
    const double rate = 1000.0;
    WatchedParameter w (rate, 1, false);

    struct Case
    {
        double distance;
        double expectedStep;
    };
    // Steps: |d| x 0.2, at most 0.0125, at least 0.001 (normalised).
    for (const auto& c : { Case { 0.5, 0.0125 }, Case { 0.04, 0.008 }, Case { 0.004, 0.001 }, Case { 0.0005, 0.0005 } })
    {
        w.watcher.update (0.0f, 1);
        w.watcher.requestCrossfadeReset(); // snap back to 0 without movement
        w.watcher.update (0.0f, 1);
        ASSERT_TRUE (w.watcher.update ((float) (c.distance * 100.0), 1));
        EXPECT_NEAR (w.watcher.values()[0], c.expectedStep * 100.0, 1e-4) << c.distance;
        while (w.watcher.update ((float) (c.distance * 100.0), 1)) {}
    }
}

TEST (ParameterWatcher, CrossfadingJumpAfterResetRampsLinearlyFromTheLastOutput)
{
    const double rate = 176400.0;
    const int ramp = 882; // floor(0.005 x 176400)
    WatchedParameter w (rate, 1024, true);

    w.watcher.update (40.0f, 1024);
    while (w.watcher.update (40.0f, 1024)) {}

    w.watcher.requestCrossfadeReset();
    ASSERT_TRUE (w.watcher.update (80.0f, 1024));
    for (const int i : { 0, 440, 880 })
        EXPECT_NEAR (w.watcher.values()[i], 40.0 + 40.0 * (i + 1) / ramp, 1e-9) << i;
    EXPECT_EQ (w.watcher.values()[881], 80.0);
}

TEST (ParameterWatcher, ChunkLongerThanItsArrayWritesOnlyTheArray)
{
    WatchedParameter w (1000.0, 4, false);
    EXPECT_TRUE (w.watcher.update (100.0f, 1000));
    EXPECT_NEAR (w.watcher.values()[3], 5.0, 1e-4);
}

TEST (ParameterWatcher, WithoutAParameterItIsDisabled)
{
    ParameterWatcher watcher;
    watcher.setUp (nullptr, 48000, 64, false);
    EXPECT_FALSE (watcher.update (5.0f, 64));
}

// A value that is not finite would leave the glide stuck on it: it counts as the last value, and
// the next valid one glides on from there.
TEST (ParameterWatcher, AValueThatIsNotFiniteCountsAsTheLastOne)
{
    for (const float notFinite : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (notFinite);
        WatchedParameter w (1000.0, 8, true);
        while (w.watcher.update (50.0f, 8)) {}

        EXPECT_FALSE (w.watcher.update (notFinite, 8));

        ASSERT_TRUE (w.watcher.update (60.0f, 8));
        do
        {
            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE (w.watcher.values()[i] >= 50.0 && w.watcher.values()[i] <= 60.0) << w.watcher.values()[i];
        } while (w.watcher.update (60.0f, 8));
        EXPECT_TRUE (w.watcher.hasSettled());
    }
}
