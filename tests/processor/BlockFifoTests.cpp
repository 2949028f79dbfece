/*
 * Checks a ring of audio blocks in which a writer adds whole blocks and a reader looks at the
 * oldest one, then frees it with finishRead. The tests fill it with samples whose values tell
 * their channel and index, and check where blocks land, when a write is refused and what travels
 * with a block.
 */
#include "processor/BlockFifo.h"

#include <gtest/gtest.h>

namespace
{
// Sample i of channel ch is firstValue + i + 1000 * ch, so a misplaced sample shows in its value:
// with firstValue 5, sample 127 of channel 0 is 132 and sample 0 of channel 1 is 1005.
juce::AudioBuffer<float> blockOf (int numSamples, float firstValue, int numChannels = 2)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (ch, i, firstValue + (float) i + 1000.0f * (float) ch);
    return block;
}

// Writes blocks of n samples and reads each back at once until the write position reaches `position`.
void advanceTo (BlockFifo& fifo, juce::int64 position, int n)
{
    while (fifo.getWritePosition() + n <= position)
    {
        ASSERT_TRUE (fifo.write (blockOf (n, 0.0f), false, {}));
        fifo.finishRead();
    }
}
} // namespace

TEST (BlockFifo, BlockThatWouldCrossTheEndOfTheRingStartsAtIndexZero)
{
    BlockFifo fifo;
    fifo.prepare (2, 11025);
    advanceTo (fifo, 10925, 25);
    ASSERT_EQ (fifo.getWritePosition(), 10925);

    // Only 11025 - 10925 = 100 samples are left before the end, so the block of 128 skips them.
    // Skipped samples count in the position: 10925 + 100 + 128 = 11153.
    ASSERT_TRUE (fifo.write (blockOf (128, 5.0f), false, {}));

    const auto& slot = fifo.oldestUnread();
    EXPECT_EQ (slot.start, 0);
    EXPECT_EQ (slot.numSamples, 128);
    EXPECT_EQ (slot.endPosition, 11153);
    EXPECT_EQ (fifo.getStorage().getSample (1, 0), 1005.0);
    EXPECT_EQ (fifo.getStorage().getSample (0, 127), 132.0);
}

TEST (BlockFifo, RefusesWhatDoesNotFitAndChangesNothing)
{
    BlockFifo fifo;
    fifo.prepare (2, 4096);

    EXPECT_FALSE (fifo.write (blockOf (4097, 0.0f), false, {})) << "longer than the capacity, though empty";
    EXPECT_FALSE (fifo.hasUnread());

    for (int i = 0; i < BlockFifo::numSlots; ++i)
        ASSERT_TRUE (fifo.write (blockOf (1, (float) i), false, {}));
    EXPECT_FALSE (fifo.write (blockOf (1, 0.0f), false, {})) << "every slot in use, though the storage has room";
    EXPECT_EQ (fifo.getWritePosition(), BlockFifo::numSlots);

    BlockFifo small;
    small.prepare (1, 1000);
    ASSERT_TRUE (small.write (blockOf (600, 0.0f, 1), false, {}));
    // With 400 samples left before the end, this block has to start at index 0, where the unread
    // one still lies.
    EXPECT_FALSE (small.write (blockOf (600, 0.0f, 1), false, {})) << "the reader has not freed the room yet";
    small.finishRead();
    EXPECT_TRUE (small.write (blockOf (600, 0.0f, 1), false, {}));
}

TEST (BlockFifo, ReaderGetsBlocksInOrderWithTheirFlagsPositionsAndChannels)
{
    BlockFifo fifo;
    fifo.prepare (2, 1000);

    juce::AudioPlayHead::PositionInfo position;
    position.setTimeInSamples (4711);
    ASSERT_TRUE (fifo.write (blockOf (300, 1.0f, 1), true, position));
    ASSERT_TRUE (fifo.write (blockOf (300, 2.0f, 3), false, {}));

    // A copy, so it keeps its values after finishRead gives the slot back to the writer.
    const auto first = fifo.oldestUnread();
    EXPECT_TRUE (first.bypassed);
    EXPECT_EQ (first.numChannels, 1);
    ASSERT_TRUE (first.position.hasValue());
    EXPECT_EQ (*first.position->getTimeInSamples(), 4711);
    fifo.finishRead();

    const auto second = fifo.oldestUnread();
    EXPECT_FALSE (second.bypassed);
    EXPECT_EQ (second.numChannels, 2) << "channels beyond the storage are dropped";
    EXPECT_FALSE (second.position.hasValue());
    EXPECT_EQ (second.start, 300);
    EXPECT_EQ (fifo.getStorage().getSample (1, second.start), 1002.0);
    fifo.finishRead();
    EXPECT_FALSE (fifo.hasUnread());
}
