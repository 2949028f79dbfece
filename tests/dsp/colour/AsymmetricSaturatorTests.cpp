#include "dsp/FilterTestSupport.h"
#include "dsp/colour/ShaperTestSupport.h"

#include "dsp/colour/AsymmetricSaturator.h"
#include "dsp/core/VectorInstructions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace ShaperTestSupport;

namespace
{
// Runs every sample of a buffer through the saturator, as the saturation stage does.
void runSaturator (AsymmetricSaturator& saturator, juce::AudioBuffer<double>& buffer, int start, int length,
                   double drive = 1.0, double makeup = 1.0, double inputScale = 1.0)
{
    for (int i = start; i < start + length; ++i)
    {
        if (! saturator.advance())
            continue;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, saturator.process (buffer.getSample (c, i) * inputScale, c, drive, makeup) / inputScale);
    }
}

AsymmetricSaturator preparedAt (double amount, double rate)
{
    AsymmetricSaturator saturator;
    saturator.setTargetAmount (amount);
    saturator.prepare (rate);
    return saturator;
}

//==============================================================================
struct SmallSignalCase
{
    double rate, amount, frequency, drive, makeup;
};

void PrintTo (const SmallSignalCase& c, std::ostream* os)
{
    *os << "amount " << c.amount << ", " << c.frequency << " Hz at " << c.rate << " Hz, drive " << c.drive << ", makeup " << c.makeup;
}

class AsymmetricSaturatorSmallSignal : public testing::TestWithParam<SmallSignalCase> {};

// At -90 dB the curve is its unit slope and the bias it adds is taken out again, so at the
// fundamental the saturator is a chain of one-pole filters around the drive (see
// saturatorSmallSignal). The rectified bias leaves even harmonics of the same order of level.
TEST_P (AsymmetricSaturatorSmallSignal, IsItsChainOfOnePoleFilters)
{
    const auto c = GetParam();
    auto saturator = preparedAt (c.amount, c.rate);
    const auto gains = FilterTestSupport::measureGain ([&] (auto& buffer, int start, int length)
    {
        runSaturator (saturator, buffer, start, length, c.drive, c.makeup, 3e-5);
    }, c.frequency, c.rate);

    const auto expected = saturatorSmallSignal (c.amount, c.rate, c.frequency, c.drive, c.makeup);
    for (const auto& measured : gains)
        EXPECT_LT (std::abs (measured - expected), 1e-6 * std::abs (expected))
            << "measured " << FilterTestSupport::decibels (measured) << " dB, expected " << FilterTestSupport::decibels (expected) << " dB";
}

std::vector<SmallSignalCase> smallSignalCases()
{
    std::vector<SmallSignalCase> cases;
    for (double rate : { 44100.0, 96000.0, 192000.0 })
        for (double amount : { 0.1, 0.5, 1.0 })
            for (double frequency : { 40.0, 180.0, 1000.0, 6000.0, 15000.0 })
                cases.push_back ({ rate, amount, wholeCyclesFrequency (frequency, rate), 1.0, 1.0 });

    cases.push_back ({ 96000.0, 1.0, wholeCyclesFrequency (1000.0, 96000.0), 1.035, 1.0 / 1.035 });
    cases.push_back ({ 96000.0, 0.7, wholeCyclesFrequency (300.0, 96000.0), 1.2, 0.9 });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Settings, AsymmetricSaturatorSmallSignal, testing::ValuesIn (smallSignalCases()));

// The small-signal chain in the time domain: the saturator as its one-pole filters around the
// drive, with the curve as its unit slope and the two-sample average of the antiderivative quotient
// (the first sample after a start takes the curve itself, having no step to average over).
class LinearChain
{
public:
    LinearChain (double amount, double rate)
        : laws (amount),
          c180 (onePoleCoefficient (180.0, rate)),
          c10 (onePoleCoefficient (10.0, rate)),
          c6000 (onePoleCoefficient (6000.0, rate))
    {
    }

    double process (double h)
    {
        inputLowPass = h + c180 * (inputLowPass - h);
        const auto driven = (h + laws.cut * inputLowPass) * laws.drive;
        const auto y = (first ? driven : (driven + previous) / 2.0) * laws.out;
        previous = driven;
        first = false;

        dcLowPass = y + c10 * (dcLowPass - y);
        const auto y1 = y - dcLowPass;
        shelfLowPass = y1 + c180 * (shelfLowPass - y1);
        const auto y2 = y1 + laws.boost * shelfLowPass;
        topLowPass = y2 + c6000 * (topLowPass - y2);
        const auto y3 = topLowPass + laws.top * (y2 - topLowPass);
        return h + laws.wet * (y3 - h);
    }

private:
    SaturatorLaws laws;
    double c180, c10, c6000;
    double inputLowPass = 0.0, previous = 0.0, dcLowPass = 0.0, shelfLowPass = 0.0, topLowPass = 0.0;
    bool first = true;
};

TEST (AsymmetricSaturator, ImpulseResponseStartsOnTheCurveThenAveragesBetweenSamples)
{
    constexpr double rate = 96000.0, height = 1e-4;
    for (double amount : { 0.2, 1.0 })
    {
        auto saturator = preparedAt (amount, rate);
        LinearChain chain (amount, rate);
        for (int n = 0; n < 2000; ++n)
        {
            const auto h = n == 0 ? height : 0.0;
            ASSERT_TRUE (saturator.advance());
            ASSERT_NEAR (saturator.process (h, 1, 1.0, 1.0), chain.process (h), 1e-4 * height) << "amount " << amount << ", sample " << n;
        }
    }
}

// The bias follows the rectified level and is taken out again as it builds up: a quiet tone burst
// comes out as the linear chain makes it, without a low-frequency thump at its onset.
TEST (AsymmetricSaturator, QuietBurstFollowsTheLinearChainFromItsOnset)
{
    constexpr double rate = 48000.0, amplitude = 1e-3;
    for (double amount : { 0.3, 1.0 })
    {
        auto saturator = preparedAt (amount, rate);
        LinearChain chain (amount, rate);

        double largestDifference = 0.0;
        for (int n = 0; n < 24000; ++n)
        {
            const auto h = n < 4800 ? 0.0 : amplitude * std::sin (2.0 * pi * n / 48.0);
            ASSERT_TRUE (saturator.advance());
            largestDifference = std::max (largestDifference, std::abs (saturator.process (h, 0, 1.0, 1.0) - chain.process (h)));
        }
        EXPECT_LT (largestDifference, 3e-3 * amplitude) << amount;
    }
}

// The bias is taken out with the envelope of the current sample while the curve averages over the
// step from the previous one: a quiet sine keeps a trace of the envelope's ripple as a second
// harmonic. The second harmonic of the rectified driven sine (about -4/(3 pi) of its amplitude,
// plus what sampling folds onto it) passes the 8 Hz envelope, the half-sample mismatch
// differentiates it and the output filters shape it.
struct SecondHarmonicCase
{
    double rate, amount;
    int period;
};

void PrintTo (const SecondHarmonicCase& c, std::ostream* os)
{
    *os << "amount " << c.amount << ", period " << c.period << " at " << c.rate << " Hz";
}

class AsymmetricSaturatorSecondHarmonic : public testing::TestWithParam<SecondHarmonicCase> {};

TEST_P (AsymmetricSaturatorSecondHarmonic, IsTheEnvelopesRippleThroughTheHalfSampleMismatch)
{
    const auto c = GetParam();
    constexpr double amplitude = 3e-5;
    const auto settle = (int) c.rate;
    const auto window = 200 * c.period;

    auto saturator = preparedAt (c.amount, c.rate);
    auto buffer = FilterTestSupport::bufferOf ({ sine (amplitude, c.period, settle + window) });
    runSaturator (saturator, buffer, 0, buffer.getNumSamples(), 1.0, 1.0);
    const auto measured = harmonicOf (FilterTestSupport::channelOf (buffer, 0), settle, window, c.period, 2);

    const SaturatorLaws laws (c.amount);
    const auto omega = 2.0 * pi / c.period;
    const auto shelf = saturatorInputShelf (laws, c.rate, omega);
    std::vector<double> rectified ((size_t) c.period);
    for (int n = 0; n < c.period; ++n)
        rectified[(size_t) n] = std::abs (laws.drive * amplitude * std::abs (shelf) * std::sin (omega * n + std::arg (shelf)));
    const auto envelope = onePoleLowPass (onePoleCoefficient (8.0, c.rate), 2.0 * omega) * harmonicOf (rectified, 0, c.period, c.period, 2);
    const auto residue = laws.bias * (1.0 - std::polar (1.0, -2.0 * omega)) / 2.0 * envelope;
    const auto expected = laws.wet * saturatorOutputFilters (laws, c.rate, 2.0 * omega) * laws.out * residue;

    // The bound leaves room for the curve's own second-order terms and the rounding of the
    // antiderivative quotient, both some -150 dB below the sine.
    EXPECT_LT (std::abs (measured - expected), 3e-3 * std::abs (expected))
        << 20.0 * std::log10 (std::abs (measured) / amplitude) << " dB, expected " << 20.0 * std::log10 (std::abs (expected) / amplitude) << " dB";
}

INSTANTIATE_TEST_SUITE_P (Settings, AsymmetricSaturatorSecondHarmonic, testing::Values (
    SecondHarmonicCase { 48000.0, 1.0, 480 },
    SecondHarmonicCase { 44100.0, 0.3, 441 },
    SecondHarmonicCase { 96000.0, 0.5, 96 },
    SecondHarmonicCase { 192000.0, 1.0, 1920 }));

//==============================================================================
// A loud sine of rate/16 through the saturator, against a reference built from its parts: the
// input shelf's steady-state gain, the bias at its settled value (the mean of |tanh| of the driven
// sine, the 8 Hz envelope's DC), the curve averaged over each step between samples by numerical
// integration, the bias correction, then the output filters on every harmonic. The envelope's
// residual ripple at twice 12 kHz is the only part left out.
struct LoudCase
{
    double amount, amplitude, drive, makeup;
};

void PrintTo (const LoudCase& c, std::ostream* os)
{
    *os << "amount " << c.amount << ", amplitude " << c.amplitude << ", drive " << c.drive << ", makeup " << c.makeup;
}

double asymmetricCurve (double v)
{
    return v >= 0.0 ? std::tanh (v) : 0.6 * std::tanh (v / 0.6);
}

// The integral of the curve from a to b by 10-point Gauss-Legendre; the curve is smooth on
// either side of 0, so the caller splits there.
double curveIntegral (double a, double b)
{
    static const double nodes[] = { 0.1488743389816312, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845, 0.9739065285171717 };
    static const double weights[] = { 0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806, 0.0666713443086881 };

    const auto half = (b - a) / 2.0, middle = (a + b) / 2.0;
    double sum = 0.0;
    for (int i = 0; i < 5; ++i)
        sum += weights[i] * (asymmetricCurve (middle - half * nodes[i]) + asymmetricCurve (middle + half * nodes[i]));
    return sum * half;
}

// The mean of the curve along the straight line from a to b.
double curveMeanBetween (double a, double b)
{
    if (std::abs (b - a) <= 1e-6)
        return asymmetricCurve ((a + b) / 2.0);

    const auto integral = a * b < 0.0 ? curveIntegral (a, 0.0) + curveIntegral (0.0, b) : curveIntegral (a, b);
    return integral / (b - a);
}

std::vector<Complex> loudReference (const LoudCase& c, double rate, int period)
{
    const SaturatorLaws laws (c.amount);
    const auto omega = 2.0 * pi / period;
    const auto shelf = saturatorInputShelf (laws, rate, omega);

    std::vector<double> driven ((size_t) period);
    double envelope = 0.0;
    for (int n = 0; n < period; ++n)
    {
        driven[(size_t) n] = laws.drive * c.amplitude * std::abs (shelf) * std::sin (omega * n + std::arg (shelf));
        envelope += std::abs (std::tanh (driven[(size_t) n])) / period;
    }

    const auto argument = [&] (int n) { return (driven[(size_t) ((n + period) % period)] - laws.bias * envelope) * c.drive; };
    const auto biasOffset = asymmetricCurve (-c.drive * laws.bias * envelope);

    std::vector<double> curved ((size_t) period);
    for (int n = 0; n < period; ++n)
        curved[(size_t) n] = (curveMeanBetween (argument (n - 1), argument (n)) - (1.0 - envelope * envelope) * biasOffset) * c.makeup * laws.out;

    std::vector<Complex> harmonics;
    for (int k = 0; k <= period / 2; ++k)
    {
        const auto wet = harmonicOf (curved, 0, period, period, k) * saturatorOutputFilters (laws, rate, omega * k);
        const auto dry = k == 1 ? Complex { 0.0, -c.amplitude } : Complex {};
        harmonics.push_back (dry + laws.wet * (wet - dry));
    }
    return harmonics;
}

class AsymmetricSaturatorLoud : public testing::TestWithParam<LoudCase> {};

TEST_P (AsymmetricSaturatorLoud, HarmonicsMatchTheCurveAveragedBetweenSamples)
{
    const auto c = GetParam();
    constexpr double rate = 192000.0;
    constexpr int period = 16;
    constexpr int settle = 96000;
    constexpr int window = 4096 * period;

    auto saturator = preparedAt (c.amount, rate);
    const auto input = sine (c.amplitude, period, settle + window);
    auto buffer = FilterTestSupport::bufferOf ({ input });
    runSaturator (saturator, buffer, 0, buffer.getNumSamples(), c.drive, c.makeup);
    const auto output = FilterTestSupport::channelOf (buffer, 0);

    const auto expected = loudReference (c, rate, period);
    for (int k = 0; k <= period / 2; ++k)
    {
        const auto measured = harmonicOf (output, settle, window, period, k);
        EXPECT_LT (std::abs (measured - expected[(size_t) k]), 5e-5)
            << "harmonic " << k << ": " << 20.0 * std::log10 (std::abs (measured)) << " dB, expected "
            << 20.0 * std::log10 (std::abs (expected[(size_t) k])) << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P (Levels, AsymmetricSaturatorLoud, testing::Values (
    LoudCase { 1.0, 0.25, 1.0, 1.0 },
    LoudCase { 1.0, 0.05, 1.0, 1.0 },
    LoudCase { 0.5, 0.5, 1.0, 1.0 },
    LoudCase { 0.1, 1.0, 1.0, 1.0 },
    LoudCase { 1.0, 0.25, 1.035, 0.97 }));

//==============================================================================
TEST (AsymmetricSaturator, ClampsItsAmountAndStoresIt)
{
    const struct { double requested, stored; } cases[] = {
        { -0.5, 0.0 }, { 0.0, 0.0 }, { 0.5, 0.5 }, { 1.0, 1.0 }, { 1.7, 1.0 }, { std::numeric_limits<double>::quiet_NaN(), 0.0 },
    };

    AsymmetricSaturator saturator;
    for (const auto& c : cases)
    {
        saturator.setTargetAmount (c.requested);
        EXPECT_EQ (saturator.getStoredAmount(), c.stored) << c.requested;
    }
}

TEST (AsymmetricSaturator, PrepareSnapsToTheStoredAmount)
{
    for (double amount : { 0.0, 0.6 })
    {
        auto saturator = preparedAt (amount, 48000.0);
        EXPECT_EQ (saturator.getAmountInUse(), amount);
        EXPECT_EQ (saturator.isActive(), amount > 0.0);
        EXPECT_EQ (saturator.advance(), amount > 0.0);
        EXPECT_EQ (saturator.getAmountInUse(), amount);
    }
}

TEST (AsymmetricSaturator, StopsAtTheFirstSampleWhoseRampValueIsZero)
{
    auto saturator = preparedAt (1.0, 48000.0);
    saturator.setTargetAmount (0.0);

    int activeSamples = 0;
    while (saturator.advance())
        ++activeSamples;

    EXPECT_EQ (activeSamples, 2399); // the 2400th step of the 50 ms ramp reaches 0
    EXPECT_FALSE (saturator.isActive());
    EXPECT_EQ (saturator.activityAt (1.0), 0.0);
}

// Rising again from 0, the states start from zero on the first-sample path: a saturator that was
// busy before behaves exactly like one that never ran.
TEST (AsymmetricSaturator, RisingFromZeroStartsFromClearedStates)
{
    constexpr double rate = 48000.0;
    const auto probe = FilterTestSupport::bufferOf ({ FilterTestSupport::whiteNoise (6000, 3), FilterTestSupport::whiteNoise (6000, 4) });

    auto fresh = preparedAt (0.0, rate);
    fresh.setTargetAmount (0.8);
    auto expected = probe;
    runSaturator (fresh, expected, 0, expected.getNumSamples());

    auto used = preparedAt (0.8, rate);
    auto noise = FilterTestSupport::bufferOf ({ FilterTestSupport::whiteNoise (9000, 5), FilterTestSupport::whiteNoise (9000, 6) });
    used.setTargetAmount (0.0);
    runSaturator (used, noise, 0, noise.getNumSamples());
    used.setTargetAmount (0.8);
    auto actual = probe;
    runSaturator (used, actual, 0, actual.getNumSamples());

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (FilterTestSupport::channelOf (actual, c), FilterTestSupport::channelOf (expected, c)) << c;
}

TEST (AsymmetricSaturator, SnapToStoredAmountClearsTheStatesAndUsesThatAmount)
{
    constexpr double rate = 48000.0;
    const auto probe = FilterTestSupport::bufferOf ({ FilterTestSupport::whiteNoise (3000, 8) });

    auto fresh = preparedAt (0.4, rate);
    auto expected = probe;
    runSaturator (fresh, expected, 0, expected.getNumSamples());

    auto used = preparedAt (0.9, rate);
    auto noise = FilterTestSupport::bufferOf ({ FilterTestSupport::whiteNoise (3000, 9) });
    runSaturator (used, noise, 0, 3000);
    used.setTargetAmount (0.4);
    runSaturator (used, noise, 0, 100); // halfway down its ramp
    used.snapToStoredAmount();
    auto actual = probe;
    runSaturator (used, actual, 0, actual.getNumSamples());

    EXPECT_EQ (FilterTestSupport::channelOf (actual, 0), FilterTestSupport::channelOf (expected, 0));
}

TEST (AsymmetricSaturator, ActivityIsTheShareTheDrivenCurveBends)
{
    const struct { double amount, level; } cases[] = { { 1.0, 0.5 }, { 0.1, 0.3 }, { 0.5, 0.02 } };
    for (const auto& c : cases)
    {
        auto saturator = preparedAt (c.amount, 48000.0);
        const SaturatorLaws laws (c.amount);
        const auto r = laws.drive * c.level;
        EXPECT_NEAR (saturator.activityAt (c.level), (1.0 - std::tanh (r) / r) * laws.wet, 1e-12) << c.amount;
    }

    auto saturator = preparedAt (1.0, 48000.0);
    EXPECT_EQ (saturator.activityAt (1e-8), 0.0);
}

TEST (AsymmetricSaturator, DecaysToExactZeroWithoutDenormals)
{
    auto saturator = preparedAt (1.0, 48000.0);
    auto loud = FilterTestSupport::bufferOf ({ FilterTestSupport::whiteNoise (4800, 11), FilterTestSupport::whiteNoise (4800, 12) });
    runSaturator (saturator, loud, 0, loud.getNumSamples());

    juce::AudioBuffer<double> silence (2, 48000);
    bool reachedZero = false;
    for (int second = 0; second < 20 && ! reachedZero; ++second)
    {
        silence.clear();
        runSaturator (saturator, silence, 0, silence.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < silence.getNumSamples(); ++i)
                ASSERT_NE (std::fpclassify (silence.getSample (c, i)), FP_SUBNORMAL);
        reachedZero = silence.getMagnitude (silence.getNumSamples() - 100, 100) == 0.0;
    }
    EXPECT_TRUE (reachedZero);
}
} // namespace

// A steady stereo run goes in passes with its curves in vectors; sample by sample in pairs gives
// the same samples to the bit, on either set of instructions.
TEST (AsymmetricSaturator, SteadyRunsEqualPairsSampleBySampleToTheBitWithEitherInstructions)
{
    for (const bool baseline : { false, true })
    {
        VectorInstructions::forceBaseline (baseline);
        auto inPasses = preparedAt (0.8, 192000.0);
        auto perSample = preparedAt (0.8, 192000.0);
        VectorInstructions::forceBaseline (false);
        ASSERT_TRUE (inPasses.isSteady());

        const auto driveFactors = DoublePair::of (1.01, 0.99), makeupFactors = DoublePair::of (0.98, 1.02);
        juce::Random random (38);
        for (int run = 0; run < 20; ++run)
        {
            // Odd lengths, so that runs end inside a vector; loud and quiet samples, some tiny steps.
            const int length = 17 + 53 * run % 191;
            std::vector<double> left ((size_t) length), right ((size_t) length), drives ((size_t) length), makeups ((size_t) length);
            for (int i = 0; i < length; ++i)
            {
                left[(size_t) i] = (run % 4 == 0 ? 1.0e-7 : 2.0) * (2.0 * random.nextDouble() - 1.0);
                right[(size_t) i] = i % 7 == 0 ? left[(size_t) i] : 0.3 * (2.0 * random.nextDouble() - 1.0);
                drives[(size_t) i] = 1.0 + 0.03 * random.nextDouble();
                makeups[(size_t) i] = 1.0 / drives[(size_t) i];
            }
            auto expectedLeft = left, expectedRight = right;

            inPasses.processSteadyRun (left.data(), right.data(), length, drives.data(), makeups.data(), driveFactors, makeupFactors);
            for (int i = 0; i < length; ++i)
            {
                ASSERT_TRUE (perSample.advance());
                const auto output = perSample.processPair (DoublePair::of (expectedLeft[(size_t) i], expectedRight[(size_t) i]),
                                                           drives[(size_t) i] * driveFactors, makeups[(size_t) i] * makeupFactors);
                expectedLeft[(size_t) i] = output[0];
                expectedRight[(size_t) i] = output[1];
            }
            ASSERT_EQ (std::memcmp (left.data(), expectedLeft.data(), sizeof (double) * (size_t) length), 0) << run << (baseline ? " baseline" : "");
            ASSERT_EQ (std::memcmp (right.data(), expectedRight.data(), sizeof (double) * (size_t) length), 0) << run << (baseline ? " baseline" : "");
        }
    }
}
