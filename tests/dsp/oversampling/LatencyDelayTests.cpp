/*
 * Sends a ramp through LatencyDelay in blocks and predicts each output from its index, then checks
 * the limits of setDelay. Both tests call prepare before setDelay.
 */
#include "dsp/oversampling/LatencyDelay.h"

#include <gtest/gtest.h>

TEST (LatencyDelay, DelaysTheFirstTwoChannelsByWholeSamplesAcrossBlocks)
{
    // 37.6 is cut to 37, not rounded to 38, and 300 reaches back over several 64-sample blocks.
    for (const double requested : { 0.0, 1.0, 37.6, 300.0 })
    {
        LatencyDelay delay (500);
        delay.prepare (48000, 64, 3);
        delay.setDelay (requested);
        const int d = (int) requested;

        juce::AudioBuffer<double> block (3, 64);
        int t = 0;
        for (int b = 0; b < 10; ++b)
        {
            // Counting from 1 keeps real samples apart from the zeros that come out before the
            // delay has filled.
            for (int i = 0; i < 64; ++i)
                for (int ch = 0; ch < 3; ++ch)
                    block.setSample (ch, i, (double) (t + i + 1) * (ch + 1));
            delay.process (block);

            for (int i = 0; i < 64; ++i)
            {
                const int source = t + i - d;
                const double expected = source < 0 ? 0.0 : (double) (source + 1);
                ASSERT_EQ (block.getSample (0, i), expected) << requested << " at " << t + i;
                ASSERT_EQ (block.getSample (1, i), 2.0 * expected);
                ASSERT_EQ (block.getSample (2, i), 3.0 * (t + i + 1)); // third channel passes undelayed
            }
            t += 64;
        }
    }
}

TEST (LatencyDelay, ClampsTheDelayToItsCapacity)
{
    LatencyDelay delay (500);
    delay.prepare (1000, 64, 2);
    delay.setDelay (-3.0);
    EXPECT_EQ (delay.getDelay (0), 0);
    // Addresses channel 1 alone, so channel 0 keeps its clamped 0.
    delay.setDelay (5000.0, 1);
    EXPECT_EQ (delay.getDelay (1), 999);
    EXPECT_EQ (delay.getDelay (0), 0);
}
