/*
 * Checks the dynamics processor's gain, timing and decibel conversion against formulas written out
 * here. One parameterised suite holds a constant level until the gain settles and compares it with
 * the static curve; the other steps between two levels and puts the level a one-pole detector
 * should have reached through that same curve. The remaining tests cover zero attack and release,
 * the -100 dB floor, and the two-lane path, which has to track two single processors fed the same
 * samples.
 */
#include "dsp/dynamics/DynamicsProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;

// Threshold and knee are in decibels; the times go to the setters unchanged. The time constant the
// timing cases expect is the set value divided by 2 pi, so 1.5 pi stands for 0.75 ms and 400 pi
// for 200 ms.
struct Settings
{
    double threshold, ratio, knee, attackMs, releaseMs;
};

// The compressor and the limiter of the output limiter (release slider 30), and a hard knee.
constexpr Settings compressor { -2.0, 4.0, 6.0, 1.5 * pi, 400.0 * pi };
constexpr Settings limiterSettings { 0.0, 5000.0, 2.0, 0.001, 30.0 * pi };
constexpr Settings hardKnee { -10.0, 2.0, 0.0, 1.0, 100.0 };

// Each call gives a fresh detector with no history. The rate is set before the times, since a time
// in milliseconds only becomes a per-sample coefficient once the rate is known.
DynamicsProcessor processorWith (const Settings& s)
{
    DynamicsProcessor p;
    p.prepare (rate);
    p.setThreshold (s.threshold);
    p.setRatio (s.ratio);
    p.setKnee (s.knee);
    p.setAttack (s.attackMs);
    p.setRelease (s.releaseMs);
    return p;
}

// The static curve: nothing below the knee, a quadratic inside it, 1 / ratio dB per dB above.
double closedFormReduction (const Settings& s, double levelDb)
{
    // The slope is negative for ratios above 1, so reductions come out as negative decibels. For
    // the compressor at 0 dB, over is 2 and slope is -0.75, which the knee turns into (2 + 3)^2 x
    // -0.75 / 12 = -1.5625 dB.
    const double over = levelDb - s.threshold, slope = 1.0 / s.ratio - 1.0;
    if (over <= -s.knee / 2.0)
        return 0.0;
    // With a knee of 0 the division is never reached: over <= 0 has already returned and a
    // positive over fails this test. At the knee's upper end both branches agree: for the
    // compressor, 36 x -0.75 / 12 and 3 x -0.75 are both -2.25 dB.
    if (over <= s.knee / 2.0)
        return (over + s.knee / 2.0) * (over + s.knee / 2.0) * slope / (2.0 * s.knee);
    return over * slope;
}

double amplitudeOf (double db)
{
    return std::pow (10.0, db / 20.0);
}

// A one-pole time constant of t ms per sample.
double poleFor (double timeConstantMs)
{
    // At 48 kHz, 0.75 ms is 36 samples, so the pole is exp(-1/36), about 0.9726, and 36 samples
    // leave 1/e of the distance to the target.
    return std::exp (-1.0 / (rate * timeConstantMs / 1000.0));
}

//==============================================================================
struct CurvePoint
{
    const char* name;
    Settings settings;
    double levelDb;
};

class DynamicsStaticCurve : public testing::TestWithParam<CurvePoint>
{
};

TEST_P (DynamicsStaticCurve, SettledGainFollowsTheSoftKneeCurve)
{
    const auto& point = GetParam();
    auto p = processorWith (point.settings);
    const double x = amplitudeOf (point.levelDb);

    double y = 0.0;
    // 20000 samples are more than 500 of the compressor's 36-sample attack constants, so nothing
    // of the start-up is left in the last output.
    for (int i = 0; i < 20000; ++i)
        y = p.process (x, x);

    const double expected = closedFormReduction (point.settings, point.levelDb);
    // The reported reduction and the gain really applied to the signal are checked separately;
    // either could be right while the other is not.
    EXPECT_NEAR (p.getGainReduction(), expected, 2e-4);
    EXPECT_NEAR (20.0 * std::log10 (y / x), expected, 2e-4);
}

// The points sit on both sides of each branch of the curve and on its joints, -5 dB and 1 dB for
// the compressor. The name becomes part of the test's name, so it has to be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P (
    Points, DynamicsStaticCurve,
    testing::Values (CurvePoint { "compressorFarBelow", compressor, -30.0 },
                     CurvePoint { "compressorAtKneeStart", compressor, -5.0 },
                     CurvePoint { "compressorJustInsideKnee", compressor, -4.99 },
                     CurvePoint { "compressorInsideKnee", compressor, -3.5 },
                     CurvePoint { "compressorAtThreshold", compressor, -2.0 },
                     CurvePoint { "compressorFullScale", compressor, 0.0 },
                     CurvePoint { "compressorAtKneeEnd", compressor, 1.0 },
                     CurvePoint { "compressorAbove", compressor, 12.0 },
                     CurvePoint { "limiterBelowKnee", limiterSettings, -1.5625 },
                     CurvePoint { "limiterAtThreshold", limiterSettings, 0.0 },
                     CurvePoint { "limiterAbove", limiterSettings, 6.0 },
                     CurvePoint { "limiterFarAbove", limiterSettings, 40.0 },
                     CurvePoint { "hardKneeBelow", hardKnee, -10.5 },
                     CurvePoint { "hardKneeAbove", hardKnee, -4.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (DynamicsProcessor, ReductionAtThresholdIsAnEighthOfKneeTimesSlope)
{
    // The Part's figure for the compressor: 6 x (1/4 - 1) / 8.
    EXPECT_NEAR (closedFormReduction (compressor, compressor.threshold), -0.5625, 1e-12);
    // The check above ties the helper to a figure worked by hand, which the other tests lean on;
    // this one ties the processor to the same figure.
    auto p = processorWith (compressor);
    const double x = amplitudeOf (compressor.threshold);
    for (int i = 0; i < 20000; ++i)
        p.process (x, x);
    EXPECT_NEAR (p.getGainReduction(), -0.5625, 2e-4);
}

//==============================================================================
// The detector follows the square: from s0 toward u, s(n) = u + (s0 - u) k^n.
double levelAfter (double fromDb, double toDb, double pole, int n)
{
    // Doubling the decibels gives the squared amplitude, 10^(dB / 10). That is why the way back
    // uses 10 log10 instead of 20.
    const double s0 = amplitudeOf (2.0 * fromDb), u = amplitudeOf (2.0 * toDb);
    return 10.0 * std::log10 (u + (s0 - u) * std::pow (pole, n));
}

struct TimingCase
{
    const char* name;
    Settings settings;
    double fromDb, toDb;
    double timeConstantMs; // what the settings promise
    // Sample counts since the level step, in ascending order, because the test only ever runs
    // forward.
    std::vector<int> checkpoints;
};

class DynamicsTiming : public testing::TestWithParam<TimingCase>
{
};

TEST_P (DynamicsTiming, ReductionFollowsTheOnePoleLevelOfItsTimeConstant)
{
    const auto& c = GetParam();
    auto p = processorWith (c.settings);

    const double from = amplitudeOf (c.fromDb), to = amplitudeOf (c.toDb);
    // 200000 samples are about 4.2 s, some 20 of the longest release constants, so the step starts
    // from a settled level.
    for (int i = 0; i < 200000; ++i)
        p.process (from, from);

    int done = 0;
    for (int checkpoint : c.checkpoints)
    {
        // The count carries over between checkpoints, so each one adds only the missing samples
        // and the detector sees one unbroken step.
        for (; done < checkpoint; ++done)
            p.process (to, to);
        const double level = levelAfter (c.fromDb, c.toDb, poleFor (c.timeConstantMs), checkpoint);
        EXPECT_NEAR (p.getGainReduction(), closedFormReduction (c.settings, level), 2e-3) << "after " << checkpoint << " samples";
    }
}

// The checkpoints lie around the time constant in samples: 36 for 0.75 ms, 9600 for 200 ms, 720
// for 15 ms. The limiter's attack constant is so far below one sample that its pole is 0 and the
// first sample already has the full reduction.
INSTANTIATE_TEST_SUITE_P (
    Cases, DynamicsTiming,
    testing::Values (TimingCase { "compressorAttacksWith750us", compressor, -150.0, 6.0, 0.75, { 1, 5, 20, 36, 80, 200 } },
                     TimingCase { "compressorReleasesWith200ms", compressor, 6.0, -40.0, 200.0, { 480, 4800, 9600, 19200 } },
                     TimingCase { "limiterReleasesWithHalfTheSlider", limiterSettings, 6.0, -40.0, 15.0, { 48, 240, 720, 1440 } },
                     TimingCase { "limiterAttacksAtOnce", limiterSettings, -150.0, 6.0, 0.001 / (2.0 * pi), { 1, 2 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (DynamicsProcessor, AttackBelowOneMicrosecondJumpsAndSilenceReadsAsMinus100)
{
    // Full scale is 20 dB over this threshold, and a ratio of 10 takes away 20 x 0.9 = 18 dB.
    auto p = processorWith ({ -20.0, 10.0, 0.0, 0.0, 0.0 });
    EXPECT_EQ (p.getDetector().getAttackCoefficient(), 0.0);
    EXPECT_EQ (p.getDetector().getReleaseCoefficient(), 0.0);

    const double loud = amplitudeOf (0.0);
    EXPECT_NEAR (20.0 * std::log10 (p.process (loud, loud)), -18.0, 1e-5);
    EXPECT_EQ (p.process (0.0, 0.0), 0.0); // follows the silence at once: -100 dB, below the knee
    EXPECT_EQ (p.getGainReduction(), 0.0f);
}
} // namespace

TEST (DynamicsProcessor, SquareToDecibelsMatchesTwentyLogOfTheLevelWithin1e12Decibels)
{
    // From far below the -100 dB floor to +80 dB of level, at every tenth of a decade.
    for (double square = 1.0e-14; square < 1.0e8; square *= 1.2589254117941673)
    {
        const double twoStep = std::max (20.0 * std::log10 (std::sqrt (square)), -100.0);
        EXPECT_NEAR (DynamicsProcessor::squareToDecibels (square), twoStep, 1.0e-12) << square;
    }
    // The logarithm of 0 is minus infinity and a NaN would spread through any sum, so both have to
    // end exactly on the floor.
    EXPECT_EQ (DynamicsProcessor::squareToDecibels (0.0), -100.0);
    EXPECT_EQ (DynamicsProcessor::squareToDecibels (std::numeric_limits<double>::quiet_NaN()), -100.0);
}

TEST (DynamicsProcessor, SquareToDecibelsOfPairsMatchesTwentyLogOfTheLevelWithin1e12Decibels)
{
    // This start is a subnormal double, so the vector version also has to cope with squares that
    // have lost their normal exponent range.
    for (double square = 1.0e-320; square < 1.0e8; square *= 1.2589254117941673)
    {
        const double twoStep = std::max (20.0 * std::log10 (std::sqrt (square)), -100.0);
        const auto pair = DynamicsProcessor::squareToDecibels (DoublePair::both (square));
        EXPECT_NEAR (pair[0], twoStep, 1.0e-12) << square;
    }
    // Different values in the two lanes show that the floor is applied to each lane by itself.
    const auto edges = DynamicsProcessor::squareToDecibels (DoublePair::of (0.0, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ (edges[0], -100.0);
    EXPECT_EQ (edges[1], -100.0);
}

TEST (DynamicsProcessor, PairsFollowTwoSeparateProcessorsWithinASinglePrecisionRounding)
{
    // Left a swelling and fading tone through the knee into deep limiting, right another.
    for (const auto& settings : { compressor, limiterSettings, hardKnee })
    {
        // The paired and the single processors keep separate state, so a difference in one sample
        // also carries into later ones.
        auto left = processorWith (settings), right = processorWith (settings);
        auto leftAlone = processorWith (settings), rightAlone = processorWith (settings);
        double worstRatio = 0.0;
        float worstReduction = 0.0f;
        for (int i = 0; i < 96000; ++i)
        {
            // The swell goes from 0 to 1 and back over 2 s. The right tone fades while the left
            // grows, so the lanes are usually in different parts of the curve.
            const double swell = std::sin (pi * i / 96000.0);
            const double x = 4.0 * swell * std::sin (2.0 * pi * 440.0 * i / rate);
            const double y = 0.3 * (1.0 - swell) * std::sin (2.0 * pi * 97.0 * i / rate) + 0.01;
            const auto pair = DynamicsProcessor::processPair (left, right, DoublePair::of (x, y), DoublePair::of (x, y));
            const double alone[] { leftAlone.process (x, x), rightAlone.process (y, y) };
            // The left tone starts at exactly 0, where a ratio cannot be formed, so such samples
            // are left out.
            for (int lane = 0; lane < 2; ++lane)
                if (alone[lane] != 0.0)
                    worstRatio = std::max (worstRatio, std::abs (pair[lane] / alone[lane] - 1.0));
            worstReduction = std::max ({ worstReduction, std::abs (left.getGainReduction() - leftAlone.getGainReduction()),
                                         std::abs (right.getGainReduction() - rightAlone.getGainReduction()) });
        }
        // The limit is just above 2^-23, about 1.19e-7, the spacing of single-precision values at
        // 1.
        EXPECT_LT (worstRatio, 1.2e-7);
        EXPECT_LT (worstReduction, 1.0e-5f);
    }
}
