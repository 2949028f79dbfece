/*
 * Feeds sequences of blocks to one tracker per test and checks at which block it asks for a reset.
 * A block's answer depends on the blocks before it, so the order of the steps matters.
 */
#include "processor/OfflineTransportTracker.h"

#include <gtest/gtest.h>

namespace
{
struct Step
{
    bool nonRealtime;
    bool playing;
    std::optional<juce::int64> time;
    bool expectReset;
};

void run (const std::vector<Step>& steps, int blockSize = 512)
{
    OfflineTransportTracker tracker;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& s = steps[i];
        // The playing flag is passed on only for offline blocks.
        OfflineTransportTracker::Block block { s.nonRealtime, s.nonRealtime && s.playing, s.time, blockSize };
        EXPECT_EQ (tracker.needsReset (block), s.expectReset) << "block " << i;
    }
}
} // namespace

TEST (OfflineTransport, ContinuousRenderResetsOnlyAtItsStart)
{
    run ({ { true, true, 0, true }, { true, true, 512, false }, { true, true, 1024, false }, { true, true, 1536, false } });
}

TEST (OfflineTransport, OneJumpAfterAContinuousStretchResetsOnceAndASecondJumpDoesNot)
{
    // After 512 the next block should start at 1024, so 5000 resets. 9000 is a jump too, but the
    // block before it did not continue its predecessor.
    run ({ { true, true, 0, true }, { true, true, 512, false }, { true, true, 5000, true }, { true, true, 9000, false },
           { true, true, 9512, false }, { true, true, 10024, false } });
}

TEST (OfflineTransport, ToleratesOneSampleOfDrift)
{
    run ({ { true, true, 0, true }, { true, true, 511, false }, { true, true, 1024, false }, { true, true, 1537, false } });
}

TEST (OfflineTransport, HostThatNeverAdvancesCausesNoResets)
{
    run ({ { true, true, 100, true }, { true, true, 100, false }, { true, true, 100, false } });
}

TEST (OfflineTransport, RealtimeNeverResetsAndReturningToOfflineDoes)
{
    // The last block follows on in time, yet resets because playback starts.
    run ({ { false, true, 0, false }, { false, true, 99999, false }, { true, false, 0, true }, { true, false, 512, false },
           { true, true, 1024, true } });
}

TEST (OfflineTransport, WithoutASamplePositionOnlyTheStartResets)
{
    run ({ { true, true, std::nullopt, true }, { true, true, std::nullopt, false }, { true, true, 7, false } });
}
