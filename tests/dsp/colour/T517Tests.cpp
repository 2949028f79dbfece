/*
 * Holds the T_517 shaper to independently computed curves and filter responses, then checks its
 * amount ramps, reset, DC remover and block processing. PreparedStage joins a DSPContext to a
 * stage and sends samples through one channel at a time. An amount takes effect over a 50 ms ramp
 * that advances only as samples are processed, so tests that need a settled amount first run 2400
 * samples. The context has a sample rate of its own, which sets the DC remover; another test
 * covers how it reports changes to its clients.
 */
#include "dsp/colour/ShaperTestSupport.h"

#include "dsp/colour/T517.h"
#include "dsp/core/VectorInstructions.h"
#include "vocabulary/Identifiers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace ShaperTestSupport;

namespace
{
constexpr double t517Rate = 48000.0;
constexpr int rampLength = 2400; // 50 ms at 48 kHz

struct PreparedStage
{
    // The context's rate and the prepared rate are separate so that a test can let them differ:
    // the ramp follows the prepared rate, the DC remover the context's.
    explicit PreparedStage (int mode, double contextRate = t517Rate)
    {
        context.setSampleRate (contextRate);
        stage.prepare ({ t517Rate, 512, 2 });
        stage.setShaperMode (mode);
    }

    // Runs a signal through one channel, sample by sample.
    std::vector<double> run (std::vector<double> samples, int channel = 0)
    {
        for (auto& sample : samples)
            stage.processSample (sample, channel);
        return samples;
    }

    double runOne (double sample, int channel = 0)
    {
        stage.processSample (sample, channel);
        return sample;
    }

    // The wet share of each of n samples: with the input gain at 0 the curve sees silence, so a
    // sample of 1 comes out as 1 - a.
    std::vector<double> amountsOver (int n, int channel = 0)
    {
        // With the iterated sine this works only while the DC remover is at rest, as after
        // reset(), because it then cancels the curve's value at zero.
        stage.setGains (0.0, 1.0);
        std::vector<double> amounts;
        for (int i = 0; i < n; ++i)
            amounts.push_back (1.0 - runOne (1.0, channel));
        // Sets both gains to 1 whatever they were before. The n samples have also moved this
        // channel's ramp on.
        stage.setGains (1.0, 1.0);
        return amounts;
    }

    DSPContext context;
    T_517 stage { context };
};

//==============================================================================
struct HarmonicCase
{
    int mode;
    double amplitude, amount, inputGain, outputGain;
};

void PrintTo (const HarmonicCase& c, std::ostream* os)
{
    *os << (c.mode == 0 ? "cubic" : "iterated sine") << ", amplitude " << c.amplitude << ", amount " << c.amount
        << ", gains " << c.inputGain << " / " << c.outputGain;
}

// Harmonic k of (1 - a) A sin + M shape (D a A sin), from the curve itself. The iterated sine's DC
// remover is a one-pole high-pass at 5 Hz: it takes the DC and scales harmonic k by its response.
Complex referenceHarmonic (const HarmonicCase& c, int k, int period)
{
    const auto curve = [&c] (double v) { return c.mode == 0 ? minus4dB() * cubicCurve (v) : plus4dB() * iteratedSineCurve (v); };
    const auto output = [&c, &curve] (double theta)
    {
        const auto x = c.amplitude * std::sin (theta);
        return (1.0 - c.amount) * x + c.outputGain * curve (c.inputGain * c.amount * x);
    };

    auto harmonic = fourierCoefficient (output, k);
    if (c.mode == T_517::iteratedSineMode)
    {
        // Only the wet part passes the DC remover, so its coefficient is taken alone and the
        // change, response minus 1, is added to the total. At k = 0 the response is 0 and the wet
        // DC drops out. At 375 Hz the remover still turns the phase by about 5 / 375 = 0.013 rad,
        // far more than the test's tolerance.
        const auto wetPart = fourierCoefficient ([&] (double theta) { return c.outputGain * curve (c.inputGain * c.amount * c.amplitude * std::sin (theta)); }, k);
        const auto dcRemover = 1.0 - onePoleLowPass (onePoleCoefficient (5.0, t517Rate), 2.0 * pi * k / period);
        harmonic += wetPart * (dcRemover - 1.0);
    }
    return harmonic;
}

class T517Harmonics : public testing::TestWithParam<HarmonicCase> {};

TEST_P (T517Harmonics, MatchTheCurveAppliedToASineInBothChannels)
{
    const auto c = GetParam();
    constexpr int period = 128; // 375 Hz
    // 48000 samples are 375 whole periods, which harmonicOf needs for its phase. In that second
    // the ramp ends and the DC remover's transient shrinks by exp (-31.4).
    constexpr int settle = 48000;
    constexpr int window = 16 * period;

    PreparedStage prepared (c.mode);
    prepared.stage.setAmount ((float) c.amount);
    prepared.stage.setGains (c.inputGain, c.outputGain);
    const auto input = sine (c.amplitude, period, settle + window);

    for (int channel : { 0, 1 })
    {
        const auto output = prepared.run (input, channel);
        for (int k = 0; k <= 9; ++k)
        {
            const auto expected = referenceHarmonic (c, k, period);
            const auto measured = harmonicOf (output, settle, window, period, k);
            EXPECT_LT (std::abs (measured - expected), 1e-6)
                << "channel " << channel << ", harmonic " << k << ": " << 20.0 * std::log10 (std::abs (measured))
                << " dB, expected " << 20.0 * std::log10 (std::abs (expected)) << " dB";
        }
    }
}

// Amplitude 2.0 drives the cubic into its clamp, amounts below 1 add a dry part, and unequal gains
// would reveal the two being swapped. At amplitude 0.9 and amount 0.04 the curve sees a peak of
// only 0.036.
INSTANTIATE_TEST_SUITE_P (Curves, T517Harmonics, testing::Values (
    HarmonicCase { T_517::cubicMode, 0.05, 1.0, 1.0, 1.0 },
    HarmonicCase { T_517::cubicMode, 0.3, 1.0, 1.0, 1.0 },
    HarmonicCase { T_517::cubicMode, 0.6, 1.0, 1.0, 1.0 },
    HarmonicCase { T_517::cubicMode, 2.0, 1.0, 1.0, 1.0 },
    HarmonicCase { T_517::cubicMode, 0.3, 0.5, 1.0, 1.0 },
    HarmonicCase { T_517::cubicMode, 0.3, 1.0, 1.9, 0.6 },
    HarmonicCase { T_517::cubicMode, 0.3, 0.75, 1.0, 0.5 },
    HarmonicCase { T_517::iteratedSineMode, 0.05, 1.0, 1.0, 1.0 },
    HarmonicCase { T_517::iteratedSineMode, 0.5, 1.0, 1.0, 1.0 },
    HarmonicCase { T_517::iteratedSineMode, 1.0, 1.0, 1.0, 1.0 },
    HarmonicCase { T_517::iteratedSineMode, 2.0, 1.0, 1.0, 1.0 },
    HarmonicCase { T_517::iteratedSineMode, 0.9, 0.04, 1.0, 1.0 },
    HarmonicCase { T_517::iteratedSineMode, 0.5, 1.0, 1.3, 0.8 }));

//==============================================================================
TEST (T517, DoesNothingBeforeItsFirstAmount)
{
    for (int mode : { 0, 1 })
    {
        PreparedStage prepared (mode);
        EXPECT_EQ (prepared.runOne (0.7), 0.7);
        // One sample is enough to show a change, since the ramp's first step is already 1 / 2400.
        prepared.stage.setAmount (1.0f);
        EXPECT_NE (prepared.runOne (0.7), 0.7);
    }
}

TEST (T517, LimitsItsAmountToZeroOrUpToOne)
{
    // 0.0001 still becomes 0 while 0.0002 passes, and NaN counts as 0. No samples run between the
    // calls, so getAmount() reports the target and not the ramp's present value.
    const struct { float requested, expected; } cases[] = {
        { 0.00005f, 0.0f }, { 0.0001f, 0.0f }, { -1.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { 0.0002f, 0.0002f }, { 0.04f, 0.04f }, { 1.0f, 1.0f }, { 2.0f, 1.0f },
    };

    PreparedStage prepared (T_517::cubicMode);
    for (const auto& c : cases)
    {
        prepared.stage.setAmount (c.requested);
        EXPECT_EQ (prepared.stage.getAmount(), c.expected) << c.requested;
    }
}

TEST (T517, FullAmountHasNoDryPartAndClampsALoudSampleToMinus4dB)
{
    PreparedStage prepared (T_517::cubicMode);
    prepared.stage.setAmount (2.0f);
    prepared.run (std::vector<double> (rampLength, 0.0));

    // Exact equality needs the ramp to land on 1 itself: a dry share of 1e-9 left over would add
    // 5e-9 to the output.
    EXPECT_EQ (prepared.runOne (5.0), (double) gainMinus4dB);
    EXPECT_EQ (prepared.runOne (-5.0), -(double) gainMinus4dB);
    EXPECT_NEAR (gainMinus4dB, minus4dB(), 1e-7);
}

TEST (T517, IdleIteratedSinePassesTheInputExactly)
{
    PreparedStage prepared (T_517::iteratedSineMode);
    prepared.stage.setAmount (0.0f);

    const auto input = sine (0.8, 97, 20000);
    EXPECT_EQ (prepared.run (input, 0), input);
    EXPECT_EQ (prepared.run (input, 1), input);
}

TEST (T517, LeavesChannelsOtherThanTheFirstTwoUnchanged)
{
    PreparedStage prepared (T_517::iteratedSineMode);
    prepared.stage.setAmount (1.0f);
    // -1 is included because a check against the upper end alone would let it through.
    for (int channel : { 2, 5, -1 })
        EXPECT_EQ (prepared.runOne (0.6, channel), 0.6) << channel;
}

TEST (T517, UnknownShaperModeKeepsTheCurveInUse)
{
    PreparedStage prepared (T_517::cubicMode);
    // getShaperMode() returns the 7 although the cubic keeps running, so after an unknown mode its
    // result does not name the curve in use.
    prepared.stage.setShaperMode (7);
    EXPECT_EQ (prepared.stage.getShaperMode(), 7);

    prepared.stage.setAmount (1.0f);
    prepared.run (std::vector<double> (rampLength, 0.0));
    EXPECT_NEAR (prepared.runOne (0.25), minus4dB() * cubicCurve (0.25), 1e-7);
}

TEST (T517, AmountGlidesOver50msPerChannelAndRestartsFromWhereItIs)
{
    PreparedStage prepared (T_517::cubicMode);
    prepared.stage.setAmount (1.0f);

    const auto rising = prepared.amountsOver (rampLength / 2);
    // After k + 1 samples the ramp stands at (k + 1) / 2400, so these 1200 samples reach 0.5.
    for (int k : { 0, 599, 1199 })
        EXPECT_NEAR (rising[(size_t) k], (k + 1.0) / rampLength, 1e-7) << k;

    // Channel 1 has not moved yet.
    EXPECT_NEAR (prepared.amountsOver (1, 1)[0], 1.0 / rampLength, 1e-7);

    // The way down starts at 0.5 and takes a full 2400 samples, not the 1200 spent rising: k =
    // 1199 gives 0.25.
    prepared.stage.setAmount (0.0f);
    const auto falling = prepared.amountsOver (rampLength + 10);
    for (int k : { 0, 1199, 2398 })
        EXPECT_NEAR (falling[(size_t) k], 0.5 * (1.0 - (k + 1.0) / rampLength), 1e-7) << k;
    EXPECT_EQ (falling[rampLength - 1], 0.0);
    EXPECT_EQ (falling.back(), 0.0);
}

TEST (T517, ResetRestsTheDcRemoversAndFadesTheAmountInAgain)
{
    PreparedStage prepared (T_517::iteratedSineMode);
    prepared.stage.setAmount (0.5f);
    prepared.run (sine (0.9, 50, 10000), 0);
    prepared.run (sine (0.9, 50, 10000), 1);
    // Makes sure the sine has moved the filter; otherwise the check after reset() would prove
    // nothing.
    ASSERT_NE (prepared.stage.getDcFilterState (0), (double) T_517::iteratedSineRestValue());

    prepared.stage.reset();
    for (int channel : { 0, 1 })
        EXPECT_EQ (prepared.stage.getDcFilterState (channel), (double) T_517::iteratedSineRestValue());

    // The target of 0.5 survives reset() and the ramp starts again from 0: 0.5 / 2400 on the first
    // sample, 0.25 halfway and exactly 0.5 on the last.
    const auto amounts = prepared.amountsOver (rampLength);
    EXPECT_NEAR (amounts.front(), 0.5 / rampLength, 1e-7);
    EXPECT_NEAR (amounts[rampLength / 2 - 1], 0.25, 1e-7);
    EXPECT_EQ (amounts.back(), 0.5);
}

TEST (T517, SnapToAmountStartsWithoutAFade)
{
    PreparedStage prepared (T_517::cubicMode);
    prepared.stage.setAmount (0.75f);
    prepared.stage.snapToAmount();
    // 0.75 and 1 - 0.75 are exact in binary, so the first sample of each channel can be compared
    // without a tolerance.
    EXPECT_EQ (prepared.amountsOver (1, 0)[0], 0.75);
    EXPECT_EQ (prepared.amountsOver (1, 1)[0], 0.75);
}

TEST (T517, IdleIteratedSineRestsAtTheCurveValueOfZero)
{
    // The curve's value at zero is about -0.259. A remover starting from 0 would turn that offset
    // into a decaying thump on silence; starting from the rest value it yields exact zeros.
    EXPECT_NEAR (T_517::iteratedSineRestValue(), iteratedSineCurve (0.0), 1e-7);

    PreparedStage prepared (T_517::iteratedSineMode);
    prepared.stage.setAmount (1.0f);
    EXPECT_EQ (prepared.run (std::vector<double> (100, 0.0)), std::vector<double> (100, 0.0));
}

// After a step from silence to a constant, the wet output decays as p^n with
// p = exp (-2 pi 5 / rate): the DC remover's time constant at the context's rate.
TEST (T517, DcRemoverRunsAtTheContextRate)
{
    for (double contextRate : { 48000.0, 192000.0 })
    {
        PreparedStage prepared (T_517::iteratedSineMode, contextRate);
        prepared.stage.setAmount (1.0f);
        // Brings the amount to 1 while the remover stays at rest. 2400 samples suffice for the 192
        // kHz context too, because the stage is still prepared at 48 kHz.
        prepared.run (std::vector<double> (rampLength, 0.0));

        const auto step = prepared.run (std::vector<double> (3000, 0.5));
        const auto p = onePoleCoefficient (5.0, contextRate);
        // The filter state moves before it is subtracted, so the first output is already the whole
        // jump times p.
        EXPECT_NEAR (step[0], plus4dB() * (iteratedSineCurve (0.5) - iteratedSineCurve (0.0)) * p, 1e-6);
        // The ratio of two samples 2000 apart cancels the size of the step: about 0.270 at 48 kHz
        // and 0.721 at 192 kHz.
        EXPECT_NEAR (step[2999] / step[999], std::pow (p, 2000.0), 1e-4) << contextRate;
    }
}

//==============================================================================
struct RecordingClient : public stk::DSPClient
{
    RecordingClient (std::vector<std::pair<int, double>>& log, int id) : calls (log), index (id) {}
    void sampleRateChanged (double newRate, double oldRate) override
    {
        calls.push_back ({ index, newRate });
        lastOldRate = oldRate;
    }

    // A reference to a log shared by the clients, so that the order of calls across them can be
    // read. The vector must outlive them.
    std::vector<std::pair<int, double>>& calls;
    int index;
    double lastOldRate = 0.0;
};

TEST (DSPContext, TellsItsClientsInOrderOnlyWhenTheRateReallyChanges)
{
    DSPContext context;
    std::vector<std::pair<int, double>> calls;
    RecordingClient first (calls, 1), second (calls, 2);
    context.addClient (first);
    context.addClient (second);

    // 44100 is the rate the context starts with and so no change; zero, negative and NaN rates
    // must leave it standing without a call to the clients.
    for (double ignored : { 44100.0, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
        context.setSampleRate (ignored);
    EXPECT_TRUE (calls.empty());
    EXPECT_EQ (context.getSampleRate(), 44100.0);

    context.setSampleRate (96000.0);
    EXPECT_EQ (calls, (std::vector<std::pair<int, double>> { { 1, 96000.0 }, { 2, 96000.0 } }));
    EXPECT_EQ (second.lastOldRate, 44100.0);
    EXPECT_EQ (context.getSampleRate(), 96000.0);
}
} // namespace

// A stereo run of the cubic curve with settled amounts goes in vectors; pairs sample by sample give
// the same samples to the bit, on either set of instructions, the amounts' ramps included.
TEST (T517, CubicPairRunsEqualPairsSampleBySampleToTheBitWithEitherInstructions)
{
    for (const bool baseline : { false, true })
    {
        // The flag is up only while the two stages are constructed and prepared, so the test
        // relies on a stage choosing its instructions there and keeping them.
        VectorInstructions::forceBaseline (baseline);
        PreparedStage inRuns (T_517::cubicMode), perSample (T_517::cubicMode);
        VectorInstructions::forceBaseline (false);
        for (auto* prepared : { &inRuns, &perSample })
            prepared->stage.setAmount (0.7f);

        const auto driveFactors = DoublePair::of (1.01, 0.99), makeupFactors = DoublePair::of (0.98, 1.02);
        juce::Random random (38);
        for (int run = 0; run < 60; ++run)
        {
            if (run == 40)
                for (auto* prepared : { &inRuns, &perSample })
                    prepared->stage.setAmount (0.3f); // a ramp again, then settled
            // The product is taken before the remainder, so lengths run 1, 98, 195 and so on
            // within 1..601, both odd and even. The first nine runs add up to 2299 samples, so the
            // 2400-sample ramp ends inside run 9 and that call holds both ramped and settled
            // samples.
            const int length = 1 + 97 * run % 601;
            std::vector<double> left ((size_t) length), right ((size_t) length), drives ((size_t) length), makeups ((size_t) length);
            for (int i = 0; i < length; ++i)
            {
                // Left is loud enough to reach the clamp and right stays well below it, so the two
                // halves of a pair meet different parts of the curve.
                left[(size_t) i] = 4.0 * (2.0 * random.nextDouble() - 1.0);
                right[(size_t) i] = 0.2 * (2.0 * random.nextDouble() - 1.0);
                drives[(size_t) i] = 1.0 + 0.03 * random.nextDouble();
                makeups[(size_t) i] = 1.0 / drives[(size_t) i];
            }
            // Copied now because processPairRun overwrites left and right.
            auto expectedLeft = left, expectedRight = right;

            inRuns.stage.processPairRun (left.data(), right.data(), length, drives.data(), makeups.data(), driveFactors, makeupFactors);
            for (int i = 0; i < length; ++i)
            {
                const auto output = perSample.stage.processPair (DoublePair::of (expectedLeft[(size_t) i], expectedRight[(size_t) i]),
                                                                 drives[(size_t) i] * driveFactors, makeups[(size_t) i] * makeupFactors);
                expectedLeft[(size_t) i] = output[0];
                expectedRight[(size_t) i] = output[1];
            }
            // Comparing bytes is stricter than ==, which would accept 0.0 for -0.0.
            ASSERT_EQ (std::memcmp (left.data(), expectedLeft.data(), sizeof (double) * (size_t) length), 0) << run << (baseline ? " baseline" : "");
            ASSERT_EQ (std::memcmp (right.data(), expectedRight.data(), sizeof (double) * (size_t) length), 0) << run << (baseline ? " baseline" : "");
        }
    }
}
