/*
 * Drives the output limiter, a compressor followed by a limiter for each of two channels, with
 * constant, hostile and random signals. The checks read three things: the output samples, the
 * reduction and detector state of single stages, and the gain reduction read-out, which jumps up
 * with a block's maximum and glides down over a second. Several tests depend on exact sample
 * counts, since detectors and read-out carry their state from block to block. The last test holds
 * the fast stereo path to the per-sample path bit for bit.
 */
#include "dsp/core/VectorInstructions.h"
#include "dsp/dynamics/OutputLimiter.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double limiterRate = 96000.0;

// Prepares before setting the controls and returns a limiter without signal history. The threshold
// is in decibels.
OutputLimiter limiterAt (float threshold, float release = 30.0f, double sampleRate = limiterRate)
{
    OutputLimiter limiter;
    limiter.prepare (sampleRate);
    limiter.setThreshold (threshold);
    limiter.setRelease (release);
    return limiter;
}

// One channel per entry in levels, so the length of the list also chooses between mono, stereo and
// more channels.
juce::AudioBuffer<double> constantBlock (std::vector<double> levels, int length)
{
    juce::AudioBuffer<double> block ((int) levels.size(), length);
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), levels[(size_t) ch], length);
    return block;
}

// Only the limiter's state matters to the callers, so the processed blocks are dropped. The last
// block is cut to fit: 47999 samples run as 99 blocks of 480 and one of 479, which lets a test
// stop on an exact sample.
void runFor (OutputLimiter& limiter, std::vector<double> levels, int numSamples, int blockSize = 480)
{
    for (int done = 0; done < numSamples; done += blockSize)
    {
        auto block = constantBlock (levels, std::min (blockSize, numSamples - done));
        limiter.process (block);
    }
}

//==============================================================================
struct SettledCase
{
    const char* name;
    std::vector<double> levels;
    double readout;
};

class OutputLimiterSettled : public testing::TestWithParam<SettledCase>
{
};

// Threshold 0 dB and a constant 1.0: the compressor (threshold -2, knee 6) reduces by
// (2 + 3)^2 x (1/4 - 1) / 2 / 6 = 1.5625 dB, the limiter then sits below its knee. While the
// limiter's detector releases at the start the sum overshoots a little; the read-out needs 1 s
// after the last change of its target to settle.
TEST_P (OutputLimiterSettled, ReadOutAveragesTheChannelsOnlyForStereo)
{
    const auto& c = GetParam();
    auto limiter = limiterAt (0.0f);
    runFor (limiter, c.levels, 3 * (int) limiterRate);

    // The read-out is positive while the stages report negative reductions. With a silent right
    // channel it is the mean of 1.5625 and 0, which is 0.78125.
    EXPECT_NEAR (limiter.getGainReductionDecibels(), c.readout, 1e-4);
    EXPECT_NEAR (limiter.getStage (OutputLimiter::compressorLeft).getGainReduction(), -1.5625, 1e-4);
    // The compressor leaves the signal at -1.5625 dB, and the limiter's 2 dB knee only begins at
    // -1 dB, so the reduction is exactly 0 and not just small.
    EXPECT_EQ (limiter.getStage (OutputLimiter::limiterLeft).getGainReduction(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Channels, OutputLimiterSettled,
                          testing::Values (SettledCase { "mono", { 1.0 }, 1.5625 },
                                           SettledCase { "stereo", { 1.0, 1.0 }, 1.5625 },
                                           SettledCase { "stereoRightSilent", { 1.0, 0.0 }, 0.78125 },
                                           SettledCase { "threeChannelsLimitOnlyTheFirst", { 1.0, 1.0, 1.0 }, 1.5625 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (OutputLimiter, ReadOutRisesAtOnceToTheBlockMaximum)
{
    auto limiter = limiterAt (-6.0f);
    // A level of 0.1 is -20 dB, far enough under the threshold that neither stage acts, so the
    // read-out starts from exactly 0.
    runFor (limiter, { 0.1 }, 4800);
    EXPECT_EQ (limiter.getGainReductionDecibels(), 0.0);

    auto loud = constantBlock ({ 1.0 }, 64);
    limiter.process (loud);
    // The sum is made in single precision, like the stages' own values; summing in double could
    // differ in the last bits and break the exact comparison below.
    const float last = std::abs (limiter.getStage (OutputLimiter::limiterLeft).getGainReduction())
                     + std::abs (limiter.getStage (OutputLimiter::compressorLeft).getGainReduction());
    EXPECT_GT (last, 3.0f);
    EXPECT_EQ (limiter.getGainReductionDecibels(), (double) last); // rising all block: the last is the largest
}

TEST (OutputLimiter, ReadOutFallsLinearlyToZeroOverOneSecondWhenSwitchedOff)
{
    auto limiter = limiterAt (-6.0f);
    runFor (limiter, { 1.0, 1.0 }, (int) limiterRate);
    const double start = limiter.getGainReductionDecibels();
    // Without a clear reduction to start from, a read-out stuck near 0 would pass the checks
    // below.
    ASSERT_GT (start, 5.0);

    for (int quarter = 1; quarter <= 4; ++quarter)
    {
        // Four quarters of a second without audio: the read-out goes to 3/4, 1/2, 1/4 and 0 of its
        // start, so the fall is a straight line and not an exponential.
        limiter.advanceWhileOff ((int) limiterRate / 4);
        EXPECT_NEAR (limiter.getGainReductionDecibels(), start * (1.0 - quarter / 4.0), 1e-9);
    }
}

TEST (OutputLimiter, ReadOutGlidesToZeroOverOneSecondOnceTheReductionEnds)
{
    auto limiter = limiterAt (-6.0f);
    runFor (limiter, { 1.0 }, (int) limiterRate);

    // Silence until a whole block has no reduction left; from then on the target stays 0.
    const auto reductionLeft = [&limiter]
    {
        return limiter.getStage (OutputLimiter::compressorLeft).getGainReduction() != 0.0f
            || limiter.getStage (OutputLimiter::limiterLeft).getGainReduction() != 0.0f;
    };
    int blocks = 0;
    // The cap of 1000 blocks, 5 s of silence, ends the loop even if a stage never lets go.
    do
    {
        runFor (limiter, { 0.0 }, 480);
        ++blocks;
    } while (reductionLeft() && blocks < 1000);
    // The block in which the reduction ended still had some at its beginning, so its maximum is
    // above 0. One more block gives a maximum of 0 and sets the glide's final target.
    runFor (limiter, { 0.0 }, 480);

    const double start = limiter.getGainReductionDecibels();
    ASSERT_GT (start, 1.0);
    // The three runs add up to exactly 96000 samples, one second: half the start value at 48000,
    // still above 0 at 95999, and 0 at 96000. Blocks that repeat the target of 0 must not restart
    // the glide.
    runFor (limiter, { 0.0 }, (int) limiterRate / 2);
    EXPECT_NEAR (limiter.getGainReductionDecibels(), start / 2.0, 1e-9);
    runFor (limiter, { 0.0 }, (int) limiterRate / 2 - 1);
    EXPECT_GT (limiter.getGainReductionDecibels(), 0.0);
    runFor (limiter, { 0.0 }, 1);
    EXPECT_EQ (limiter.getGainReductionDecibels(), 0.0);
}

TEST (OutputLimiter, SettingsChangedBeforeASampleApplyToThatSample)
{
    auto limiter = limiterAt (0.0f);
    auto block = constantBlock ({ 0.9 }, 200);
    // The callback gets the index of the sample about to be processed, so a change made at 100
    // leaves sample 99 under the old threshold.
    limiter.process (block, [&limiter] (int i) {
        if (i == 100)
            limiter.setThreshold (-12.0f);
    });

    // Instant attack: the limiter holds the new ceiling from sample 100 on (within its 1/5000 slope).
    const double ceiling = std::pow (10.0, (-12.0 + 12.0 / 5000.0) / 20.0);
    // Under the old threshold 0.9 loses only about 1 dB and stays near 0.8, while the new ceiling
    // is about 0.25.
    EXPECT_GT (block.getSample (0, 99), ceiling * 1.5);
    EXPECT_LE (block.getSample (0, 100), ceiling * (1.0 + 1e-6));
}

//==============================================================================
// Hostile signals: the output never exceeds the threshold by more than the limiter's own slope,
// (input level - threshold) / 5000 dB, or its knee's 0.0002 dB.
struct HostileCase
{
    const char* name;
    std::function<double (int)> signal;
};

// An input peak of 8 is about 18.06 dB, so at a threshold of -18 dB the slope lets through 36.06 /
// 5000, about 0.0072 dB. For small overshoots the knee's end decides: 1 dB over is reduced by
// 0.9998 dB, leaving 0.0002.
double ceilingExcess (double inputPeakDb, double threshold)
{
    return std::max (0.0002, (inputPeakDb - threshold) / 5000.0);
}

class OutputLimiterHostile : public testing::TestWithParam<HostileCase>
{
};

TEST_P (OutputLimiterHostile, OutputStaysUnderTheCeiling)
{
    for (float threshold : { -18.0f, -6.0f, 0.0f })
    {
        auto limiter = limiterAt (threshold, 1.0f);
        juce::AudioBuffer<double> block (2, (int) limiterRate / 2);
        double inputPeak = 0.0;
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const double x = GetParam().signal (i);
            block.setSample (0, i, x);
            // The second channel has half the level and the opposite sign, so the two sides need
            // different gains and the bound is tested on both polarities.
            block.setSample (1, i, -0.5 * x);
            inputPeak = std::max (inputPeak, std::abs (x));
        }

        for (int start = 0; start < block.getNumSamples(); start += 256)
        {
            // The view refers to the block's own memory, so the whole signal is limited in place,
            // 256 samples at a time.
            juce::AudioBuffer<double> view (block.getArrayOfWritePointers(), 2, start, std::min (256, block.getNumSamples() - start));
            limiter.process (view);
        }

        // The extra 1e-5 dB leaves room for rounding.
        const double bound = std::pow (10.0, (threshold + ceilingExcess (20.0 * std::log10 (inputPeak), threshold) + 1e-5) / 20.0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                ASSERT_LE (std::abs (block.getSample (ch, i)), bound) << "threshold " << threshold << ", channel " << ch << ", sample " << i;
    }
}

// The signals aim at a detector that lags: sudden polarity changes, single samples at shifting
// places in the 256-sample blocks, and a jump to 1.0 after more than 10000 silent samples have let
// the detectors fall. The rising sine ends near 4.8, far into limiting.
INSTANTIATE_TEST_SUITE_P (
    Signals, OutputLimiterHostile,
    testing::Values (HostileCase { "fullScaleSquare", [] (int i) { return (i / 40) % 2 == 0 ? 1.0 : -1.0; } },
                     HostileCase { "hotSquare", [] (int i) { return (i / 7) % 2 == 0 ? 8.0 : -8.0; } },
                     HostileCase { "impulses", [] (int i) { return i % 4801 == 17 ? 4.0 : 0.0; } },
                     HostileCase { "dc", [] (int) { return 1.0; } },
                     HostileCase { "silenceAfterLoud", [] (int i) { return i < 9600 ? 2.0 * std::sin (0.01 * i) : (i < 20000 ? 0.0 : 1.0); } },
                     HostileCase { "risingSine", [] (int i) { return i * 1e-4 * std::sin (0.3 * i); } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (OutputLimiter, ProcessingAllocatesNothing)
{
    auto limiter = limiterAt (-3.0f);
    auto block = constantBlock ({ 1.0, -0.7 }, 1024);

    // The guard starts after the limiter and its block exist, so their own allocations are not
    // counted.
    const AudioThreadGuard guard;
    // Both controls move on each sample, so recalculating the settings falls under the count as
    // well.
    limiter.process (block, [&limiter] (int i) {
        limiter.setThreshold (-3.0f - 0.001f * (float) i);
        limiter.setRelease (30.0f + (float) i);
    });
    limiter.advanceWhileOff (1024);
    limiter.clear();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}

TEST (OutputLimiter, DecayingDetectorsAreFlushedToZeroWithoutPassingThroughDenormals)
{
    const double lowRate = 8000.0;
    auto limiter = limiterAt (-6.0f, 30.0f, lowRate);
    runFor (limiter, { 1.0, 1.0 }, 800);

    // The compressor's 200 ms release takes the square below the smallest normal float in 18 s.
    const auto stages = { OutputLimiter::compressorLeft, OutputLimiter::compressorRight, OutputLimiter::limiterLeft, OutputLimiter::limiterRight };
    // 500 blocks of 480 samples at 8 kHz are 30 s, well past the time the slowest detector needs
    // to get that low.
    for (int block = 0; block < 500; ++block)
    {
        runFor (limiter, { 0.0, 0.0 }, 480);
        for (auto stage : stages)
            ASSERT_NE (std::fpclassify (limiter.getStage (stage).getDetector().getState()), FP_SUBNORMAL) << "block " << block;
    }
    for (auto stage : stages)
        EXPECT_EQ (limiter.getStage (stage).getDetector().getState(), 0.0f);
}
} // namespace

// A stereo block with settled controls runs in passes, its decibel conversions in vectors; the
// per-sample path gives the same samples and read-out to the bit, on either set of instructions.
TEST (OutputLimiter, StereoPassesEqualThePerSamplePathToTheBitWithEitherInstructions)
{
    for (const bool baseline : { false, true })
    {
        // The choice of instructions is forced only while the two limiters are built and prepared,
        // and is lifted before any audio runs.
        VectorInstructions::forceBaseline (baseline);
        auto inPasses = limiterAt (-12.0f, 20.0f);
        auto perSample = limiterAt (-12.0f, 20.0f);
        VectorInstructions::forceBaseline (false);

        // The fixed seed is set anew for each round, so both sets of instructions get the same
        // signal.
        juce::Random random (38);
        for (int blockIndex = 0; blockIndex < 40; ++blockIndex)
        {
            // Odd lengths, quiet and loud stretches: pieces end anywhere and lanes go quiet alone.
            juce::AudioBuffer<double> block (2, 37 + 61 * blockIndex % 203);
            const double loudness = blockIndex % 5 == 0 ? 0.001 : 1.5;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (ch, i, loudness * (ch == 1 && blockIndex % 3 == 0 ? 0.01 : 1.0) * (2.0 * random.nextDouble() - 1.0));
            auto copy = block;

            inPasses.process (block);
            // A callback that does nothing is enough to select the per-sample path.
            perSample.process (copy, [] (int) {});
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (block.getReadPointer (ch), copy.getReadPointer (ch), sizeof (double) * (size_t) block.getNumSamples()), 0)
                    << "block " << blockIndex << ", channel " << ch << (baseline ? ", baseline" : "");
            ASSERT_EQ (inPasses.getGainReductionDecibels(), perSample.getGainReductionDecibels()) << blockIndex;
        }
    }
}
