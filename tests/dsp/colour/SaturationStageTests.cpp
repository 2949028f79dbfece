/*
 * Holds the saturation stage to references computed in double precision. StageFixture wires a
 * SaturationStage to the T_517 it drives and the ActivityPeak it raises, and tests send buffers
 * through it in place. Quiet signals are compared as complex gains, loud constants by their
 * settled output. Those constants run for seconds so that the level follower and the fades come to
 * rest before a value is read.
 */
#include "dsp/FilterTestSupport.h"
#include "dsp/colour/ShaperTestSupport.h"
#include "support/AudioThreadGuard.h"

#include "dsp/colour/SaturationStage.h"
#include "vocabulary/Identifiers.h"

#include <gtest/gtest.h>

using namespace ShaperTestSupport;

namespace
{
constexpr double stageRate = 96000.0;

// Dual mono: drive +-0.05 dB and makeup -+0.025 dB on channels 0 and 1.
const double dualMonoDrive[] = { decibelsToGain (0.05), decibelsToGain (-0.05) };
const double dualMonoMakeup[] = { decibelsToGain (-0.025), decibelsToGain (0.025) };

struct StageFixture
{
    StageFixture() { stage.prepare ({ stageRate, 512, 2 }); }

    void setControl (float sat) { stage.setAmounts (SaturationAmounts::forControl (sat, true)); }

    void setDualMono()
    {
        for (int c = 0; c < 2; ++c)
            stage.setChannelFactors (c, dualMonoDrive[c], dualMonoMakeup[c]);
    }

    // Runs a buffer through the stage in blocks of 10 ms.
    void run (juce::AudioBuffer<double>& buffer)
    {
        // The view refers to the caller's samples without copying them, so the stage writes
        // straight into the buffer. 960 samples are 10 ms at 96 kHz.
        FilterTestSupport::processInBlocks ([this] (juce::AudioBuffer<double>& b, int start, int length)
        {
            juce::AudioBuffer<double> view (b.getArrayOfWritePointers(), b.getNumChannels(), start, length);
            stage.process (view);
        }, buffer, 960);
    }

    juce::AudioBuffer<double> runConstant (double value, double seconds)
    {
        juce::AudioBuffer<double> buffer (2, (int) (seconds * stageRate));
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, buffer.getNumSamples());
        run (buffer);
        return buffer;
    }

    // The order of these members matters: txStage is built from context, and stage from txStage
    // and activity, so each has to exist before the one that takes it.
    DSPContext context;
    T_517 txStage { context };
    ActivityPeak activity;
    SaturationStage stage { txStage, activity };
};

//==============================================================================
TEST (SaturationAmounts, SplitTheSatControlIntoItsTwoRanges)
{
    // Lower is the control up to 1, upper is twice the part above 1: 1.25 gives 1.0 and (1.25 - 1)
    // x 2 = 0.5. With enabled false both are 0.
    const struct { float control; bool enabled; float lower, upper; } cases[] = {
        { 0.0f, true, 0.0f, 0.0f },  { 0.8f, true, 0.8f, 0.0f },  { 1.0f, true, 1.0f, 0.0f },
        { 1.25f, true, 1.0f, 0.5f }, { 1.5f, true, 1.0f, 1.0f },  { 1.5f, false, 0.0f, 0.0f },
        { 0.8f, false, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto amounts = SaturationAmounts::forControl (c.control, c.enabled);
        EXPECT_EQ (amounts.lower, c.lower) << c.control << (c.enabled ? "" : " held");
        EXPECT_EQ (amounts.upper, c.upper) << c.control << (c.enabled ? "" : " held");
    }
}

TEST (SaturationStage, AtZeroPassesTheSignalExactlyAndRaisesNoActivity)
{
    StageFixture fixture;
    fixture.setControl (0.0f);

    const auto input = FilterTestSupport::bufferOf ({ FilterTestSupport::whiteNoise (20000, 1), FilterTestSupport::whiteNoise (20000, 2) });
    auto output = input;
    fixture.run (output);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (FilterTestSupport::channelOf (output, c), FilterTestSupport::channelOf (input, c));
    EXPECT_EQ (fixture.activity.take(), 0.0f);
}

//==============================================================================
struct SaturationSmallSignalCase
{
    float control;
    double frequency;
    bool dualMono;
};

void PrintTo (const SaturationSmallSignalCase& c, std::ostream* os)
{
    *os << "Sat " << c.control << ", " << c.frequency << " Hz" << (c.dualMono ? ", dual mono" : "");
}

class SaturationStageSmallSignal : public testing::TestWithParam<SaturationSmallSignalCase> {};

// A quiet signal leaves the follower at unity: the TX stage is (1 - a) + a 3.375 10^-0.2 with the
// dual-mono factors on its gains, followed by the saturator's chain of one-pole filters.
TEST_P (SaturationStageSmallSignal, IsTheCubicSlopeThenTheSaturatorsFilters)
{
    const auto c = GetParam();
    StageFixture fixture;
    if (c.dualMono)
        fixture.setDualMono();
    fixture.setControl (c.control);

    // 1000 Hz becomes 171 cycles in 16384 samples, about 1001.95 Hz; the reference below must use
    // this same adjusted frequency.
    const auto frequency = wholeCyclesFrequency (c.frequency, stageRate);
    const auto gains = FilterTestSupport::measureGain ([&] (auto& buffer, int start, int length)
    {
        juce::AudioBuffer<double> view (buffer.getArrayOfWritePointers(), 2, start, length);
        // A gain of 3e-5, about -90 dB, keeps the signal far below the follower's lower end of -30
        // dB and makes the curves' cubic terms negligible against the 1e-6 tolerance. The inverse
        // gain afterwards leaves only the stage's own gain to measure.
        view.applyGain (3e-5);
        fixture.stage.process (view);
        view.applyGain (1.0 / 3e-5);
    }, frequency, stageRate);

    const auto amounts = SaturationAmounts::forControl (c.control, true);
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto drive = c.dualMono ? dualMonoDrive[channel] : 1.0;
        const auto makeup = c.dualMono ? dualMonoMakeup[channel] : 1.0;
        const auto lower = (double) amounts.lower;
        // Three passes of slope 1.5 give 3.375. Control 0.5 makes 0.5 + 0.5 x 3.375 x 0.631, about
        // 1.565; control 1.0 makes about 2.129.
        const auto tx = (1.0 - lower) + lower * 3.375 * minus4dB() * drive * makeup;
        const auto expected = tx * (amounts.upper > 0.0f ? saturatorSmallSignal (amounts.upper, stageRate, frequency, drive, makeup) : 1.0);

        const auto measured = gains[(size_t) channel];
        EXPECT_LT (std::abs (measured - expected), 1e-6 * std::abs (expected))
            << "channel " << channel << ": " << FilterTestSupport::decibels (measured) << " dB, expected "
            << FilterTestSupport::decibels (expected) << " dB";
    }
}

// Controls 1.25 and 1.5 bring in the saturator at 0.5 and 1.0. Both exceed 0.2, where its mix is
// already fully wet, so these cases do not exercise a partly dry saturator.
INSTANTIATE_TEST_SUITE_P (Controls, SaturationStageSmallSignal, testing::Values (
    SaturationSmallSignalCase { 0.5f, 1000.0, false },
    SaturationSmallSignalCase { 1.0f, 1000.0, false },
    SaturationSmallSignalCase { 1.0f, 1000.0, true },
    SaturationSmallSignalCase { 1.25f, 100.0, false },
    SaturationSmallSignalCase { 1.25f, 8000.0, true },
    SaturationSmallSignalCase { 1.5f, 1000.0, false },
    SaturationSmallSignalCase { 1.5f, 40.0, true }));

//==============================================================================
// A loud input drives 0.3 dB harder into the TX stage, whose clipped output then shows the makeup:
// 10^-0.2 taken back by 0.3 dB, with each channel's dual-mono makeup.
TEST (SaturationStage, LoudInputRaisesTheDriveAndTheMakeupTakesItBack)
{
    StageFixture fixture;
    fixture.setDualMono();
    fixture.setControl (1.0f);

    const auto output = fixture.runConstant (5.0, 3.0);
    // The input clips at 1 and cubicCurve (1) is 1, so the drive no longer shows in the level. The
    // stage's own gainMinus4dB is used because 1e-8 is finer than the 1e-7 to which T517Tests.cpp
    // compares it with 10^-0.2.
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (output.getSample (c, output.getNumSamples() - 1), decibelsToGain (-0.3) * dualMonoMakeup[c] * gainMinus4dB, 1e-8) << c;
    // The snapshot's drive leaves out the dual-mono factors, whose 0.05 dB would break this
    // tolerance.
    EXPECT_NEAR (20.0 * std::log10 (fixture.stage.getFollowerSnapshot().drive), 0.3, 1e-8);
}

// The level is the mean square over the channels: one channel at 0.25 and one silent make
// -15.05 dB, which is 0.83 of the way from -30 to -12 dB.
TEST (SaturationStage, FollowerHearsTheMeanSquareOfAllChannels)
{
    StageFixture fixture;
    fixture.setControl (1.0f);

    juce::AudioBuffer<double> buffer (2, (int) (5.0 * stageRate));
    buffer.clear();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25, buffer.getNumSamples());
    fixture.run (buffer);

    // The expected drive is 0.83 x 0.3, about 0.249 dB. A follower that heard channel 0 alone
    // would measure -12.04 dB and give nearly the full 0.3 dB.
    const auto level = (10.0 * std::log10 (0.25 * 0.25 / 2.0) + 30.0) / 18.0;
    EXPECT_NEAR (20.0 * std::log10 (fixture.stage.getFollowerSnapshot().drive), 0.3 * level, 1e-8);
}

// The block's activity from its peaks: the cubic shaper's compression at the driven peak, scaled
// by the lower amount, combined with the saturator's share of its driven peak.
TEST (SaturationStage, ActivityIsWhatBothShapersBendAtTheBlocksPeaks)
{
    for (float control : { 1.0f, 1.5f })
    {
        StageFixture fixture;
        fixture.setControl (control);
        constexpr double level = 0.2;
        fixture.runConstant (level, 3.0);

        // Drops what the settling run raised, so that the figure checked below comes from one
        // block of 960 samples.
        fixture.activity.take();
        fixture.runConstant (level, 0.01);
        const auto drive = fixture.stage.getFollowerSnapshot().drive;

        const auto q = level * drive;
        // At 0.2 the drive settles near 1.031 and q near 0.206. The curve gives about 0.621 where
        // its slope at zero would give 0.696, a share of about 0.107.
        const auto cubicShare = 1.0 - cubicCurve (q) / (3.375 * q);
        double saturatorShare = 0.0;
        if (control > 1.0f)
        {
            // The makeup is the reciprocal of the drive, hence the division. r comes to about 3.11
            // and the saturator's share to 0.68; together with the cubic's 0.107 the activity is
            // about 0.71.
            const auto txOutput = minus4dB() * cubicCurve (q) / drive;
            const auto r = SaturatorLaws (1.0).drive * drive * txOutput;
            saturatorShare = 1.0 - std::tanh (r) / r;
        }

        EXPECT_NEAR (fixture.activity.take(), 1.0 - (1.0 - cubicShare) * (1.0 - saturatorShare), 1e-6) << control;
    }
}

TEST (SaturationStage, ActivityOnlyEverRaisesTheCell)
{
    StageFixture fixture;
    fixture.setControl (1.5f);
    // 0.99 is well above what an input of 0.1 raises, so a stage that overwrote the cell would
    // fail here.
    fixture.activity.raise (0.99f);
    fixture.runConstant (0.1, 0.1);
    EXPECT_EQ (fixture.activity.take(), 0.99f);
}

// After reset the stage behaves as freshly prepared with the same amounts (the TX stage's own reset
// is the engine's).
TEST (SaturationStage, ResetReturnsToThePreparedState)
{
    const auto probe = FilterTestSupport::bufferOf ({ FilterTestSupport::whiteNoise (20000, 3), FilterTestSupport::whiteNoise (20000, 4) });

    StageFixture fresh;
    fresh.setControl (1.3f);
    fresh.stage.prepare ({ stageRate, 512, 2 });
    fresh.setControl (1.3f);
    auto expected = probe;
    fresh.run (expected);

    StageFixture used;
    used.setControl (1.3f);
    // A second of loud input moves the follower and the filters, so anything that reset leaves
    // behind shows in the exact comparison below.
    used.runConstant (0.9, 1.0);
    used.txStage.reset();
    used.stage.reset();
    auto actual = probe;
    used.run (actual);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (FilterTestSupport::channelOf (actual, c), FilterTestSupport::channelOf (expected, c)) << c;
}

TEST (SaturationStage, RestoredFollowerGainsReachTheTxStageAtOnce)
{
    StageFixture fixture;
    fixture.setControl (1.0f);
    // Skips the TX stage's fade, without which the single sample below would come out almost
    // entirely dry.
    fixture.txStage.snapToAmount();

    SaturationLevelFollower::Snapshot snapshot;
    snapshot.drive = 1.02;
    snapshot.makeup = 0.9;
    fixture.stage.restoreFollower (snapshot);

    // Goes to the TX stage directly, so restoreFollower itself must have handed over the gains.
    // 5.0 x 1.02 clips to 1 and leaves 0.9 x 0.631, about 0.568. The clip hides the drive, which
    // is why the snapshot is checked as well.
    double sample = 5.0;
    fixture.txStage.processSample (sample, 0);
    EXPECT_NEAR (sample, 0.9 * minus4dB(), 1e-7);
    EXPECT_EQ (fixture.stage.getFollowerSnapshot().drive, 1.02);
}

TEST (SaturationStage, ProcessingWithAGlidingControlAllocatesNothingAndTakesNoLock)
{
    StageFixture fixture;
    fixture.setDualMono();
    auto buffer = FilterTestSupport::bufferOf ({ FilterTestSupport::whiteNoise (4096, 5), FilterTestSupport::whiteNoise (4096, 6) });

    // Constructed after the fixture and the buffer, whose own allocations must not be counted.
    AudioThreadGuard guard;
    // For i from 0 to 4095 the control rises from 0.5 to just under 1.5 and passes 1.0 at 2048,
    // where the upper range begins.
    fixture.stage.process (buffer, [&fixture] (int i) { fixture.setControl (0.5f + (float) i / 4096.0f); });
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
    EXPECT_GT (fixture.activity.take(), 0.0f);
}
} // namespace
