#include "dsp/colour/SaturationLevelFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double followerRate = 96000.0;
constexpr int updateInterval = 16;

double decibelsOf (double gain) { return 20.0 * std::log10 (gain); }
int samplesIn (double seconds) { return (int) std::lround (seconds * followerRate); }

class SaturationLevelFollowerTest : public testing::Test
{
protected:
    void SetUp() override { follower.prepare (followerRate); }

    void feed (double meanSquare, int n)
    {
        for (int i = 0; i < n; ++i)
            follower.advance (meanSquare);
    }

    // Feeds until the envelope was last updated at the update k intervals after the first; the
    // first sample of the follower's life is an update.
    void feedThroughUpdate (double meanSquare, int k)
    {
        feed (meanSquare, k * updateInterval + 1 - fed);
        fed = k * updateInterval + 1;
    }

    double envelope() const { return follower.getSnapshot().envelope; }

    SaturationLevelFollower follower;
    int fed = 0;
};

// The mean square is a one-pole average with a 20 ms time constant: after a step to 1 it reads
// 1 - exp (-n / (0.02 rate)) n samples later.
TEST_F (SaturationLevelFollowerTest, AveragesTheMeanSquareOver20ms)
{
    for (double seconds : { 0.001, 0.02, 0.06 })
    {
        follower.reset();
        feed (1.0, samplesIn (seconds));
        EXPECT_NEAR (follower.getSnapshot().meanSquare, 1.0 - std::exp (-seconds / 0.02), 1e-12) << seconds;
    }
}

// Once the mean square is above -12 dB the level is 1 and the envelope rises toward it with a
// 150 ms time constant: 1 - e falls by exp (-t / 0.15) over any stretch of t.
TEST_F (SaturationLevelFollowerTest, EnvelopeAttacksWith150msTimeConstant)
{
    feedThroughUpdate (1.0, 300); // 50 ms
    const auto earlier = 1.0 - envelope();
    feedThroughUpdate (1.0, 1200); // 200 ms
    const auto later = 1.0 - envelope();

    const auto stretch = 900.0 * updateInterval / followerRate;
    EXPECT_NEAR (later / earlier, std::exp (-stretch / 0.15), 1e-9);
}

// Silence drops the level to 0 within 0.14 s (the mean square reaches -30 dB); from there the
// envelope falls with a 500 ms time constant.
TEST_F (SaturationLevelFollowerTest, EnvelopeReleasesWith500msTimeConstant)
{
    feedThroughUpdate (1.0, 12000); // 2 s, settled at 1
    feedThroughUpdate (0.0, 13200); // 200 ms of silence
    const auto earlier = envelope();
    feedThroughUpdate (0.0, 15600); // 600 ms of silence
    const auto later = envelope();

    const auto stretch = 2400.0 * updateInterval / followerRate;
    EXPECT_NEAR (later / earlier, std::exp (-stretch / 0.5), 1e-9);
}

// Steady levels: -30 dB mean square and below leaves the drive at 1, -12 dB and above gives
// +0.3 dB, in between it is linear in decibels; the makeup takes the same factor back.
TEST_F (SaturationLevelFollowerTest, SettledDriveFollowsTheLevelLaw)
{
    const struct { double meanSquareDb, driveDb; } cases[] = {
        { -60.0, 0.0 }, { -30.0, 0.0 }, { -25.5, 0.075 }, { -21.0, 0.15 }, { -12.0, 0.3 }, { 0.0, 0.3 }, { 10.0, 0.3 },
    };

    for (const auto& c : cases)
    {
        follower.reset();
        feed (std::pow (10.0, c.meanSquareDb / 10.0), samplesIn (5.0));
        EXPECT_NEAR (decibelsOf (follower.getDrive()), c.driveDb, 1e-9) << c.meanSquareDb;
        EXPECT_NEAR (follower.getDrive() * follower.getMakeup(), 1.0, 1e-12) << c.meanSquareDb;
    }
}

TEST_F (SaturationLevelFollowerTest, SilenceAfterLoudBringsBothGainsBackToExactlyOne)
{
    feed (1.0, samplesIn (1.0));
    ASSERT_GT (follower.getDrive(), 1.0);

    feed (0.0, samplesIn (8.0));
    EXPECT_EQ (follower.getDrive(), 1.0);
    EXPECT_EQ (follower.getMakeup(), 1.0);
    EXPECT_EQ (envelope(), 0.0);
    EXPECT_EQ (follower.getSnapshot().meanSquare, 0.0);
}

// Between updates both gains move in 16 equal steps toward the targets.
TEST_F (SaturationLevelFollowerTest, GainsMoveInSixteenEqualStepsBetweenUpdates)
{
    feedThroughUpdate (1.0, 200);
    const auto atUpdate = follower.getSnapshot();
    const auto driveStep = (atUpdate.driveTarget - atUpdate.drive) / 15.0; // one step already taken
    const auto makeupStep = (atUpdate.makeupTarget - atUpdate.makeup) / 15.0;
    ASSERT_GT (driveStep, 0.0);

    for (int i = 1; i < updateInterval; ++i)
    {
        follower.advance (1.0);
        EXPECT_NEAR (follower.getDrive(), atUpdate.drive + i * driveStep, 1e-14) << i;
        EXPECT_NEAR (follower.getMakeup(), atUpdate.makeup + i * makeupStep, 1e-14) << i;
    }
}

TEST_F (SaturationLevelFollowerTest, OverflowOrNonNumberResetsTheMeanSquare)
{
    for (double wild : { 1.0e12, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        follower.reset();
        feed (0.5, 1000);
        follower.advance (wild);
        EXPECT_EQ (follower.getSnapshot().meanSquare, 0.0) << wild;
        feed (0.5, 100);
        EXPECT_TRUE (std::isfinite (follower.getDrive()));
    }
}

TEST_F (SaturationLevelFollowerTest, RestoredFollowerTakesTheSnapshotAndUpdatesAtOnce)
{
    feed (1.0, samplesIn (0.3) + 5);
    const auto snapshot = follower.getSnapshot();

    SaturationLevelFollower restored;
    restored.prepare (followerRate);
    for (int i = 0; i < 5; ++i) // part way between two updates
        restored.advance (0.01);
    restored.restore (snapshot);
    EXPECT_EQ (restored.getDrive(), snapshot.drive);
    EXPECT_EQ (restored.getMakeup(), snapshot.makeup);

    // Its first sample is an update: the gains start from the snapshot's targets.
    restored.advance (1.0);
    const auto after = restored.getSnapshot();
    EXPECT_NEAR (after.drive, snapshot.driveTarget + (after.driveTarget - snapshot.driveTarget) / 16.0, 1e-15);
    EXPECT_NEAR (after.makeup, snapshot.makeupTarget + (after.makeupTarget - snapshot.makeupTarget) / 16.0, 1e-15);
}
} // namespace
