/*
 * Checks matched filter designs as formulas, without running audio through them. A test computes
 * coefficients or a transfer function for a rate, cutoff and Q, evaluates it at an angle omega in
 * radians per sample, and compares the result with the analog prototype at the same frequency.
 * Low-pass, high-pass and shelf designs come first, followed by the pole mapping, the conversion
 * to state variable coefficients and sinhc. Tight bounds mark the frequencies where a design has
 * to meet the prototype exactly, while wider ones allow for the departure between and beyond them.
 * The tests share no state and can run in any order.
 */
#include "dsp/FilterTestSupport.h"

#include "dsp/filters/MatchedDesigns.h"

#include <gtest/gtest.h>

using namespace FilterTestSupport;
using namespace MatchedDesigns;

namespace
{
// x + C band(x): the shelf the shelf section builds at low rates.
TransferFunction shelfWithBand (double rate, double frequency, double q, double addedGain)
{
    // The added gain goes in twice: it shapes the band, whose fit depends on C, and it scales that
    // band when the input is added. Passing two different values would compare a shelf the fit was
    // not made for.
    return addedToInput (shelfBandFunction (rate, frequency, q, addedGain), addedGain);
}

// Searches a grid of 3999 angles strictly between DC and Nyquist, so neither end point is
// evaluated. At 44100 Hz the grid step is about 5.5 Hz, fine enough for the broad rises these
// tests look for.
double largestGainDb (const BiquadCoefficients& c)
{
    double largest = -1000.0;
    for (int i = 1; i < 4000; ++i)
        largest = std::max (largest, decibels (evaluate (c, pi * i / 4000.0)));
    return largest;
}

struct PrototypeCase
{
    // Both in Hz. The quotient frequency / rate decides how hard the fit is, so 20000 Hz at 96000
    // Hz and 40000 Hz at 192000 Hz carry the same tolerances.
    double rate, frequency;
    double passbandToleranceDb; // probes up to the cutoff
    double stopbandToleranceDb; // probes from the cutoff to twice it
};

void PrintTo (const PrototypeCase& c, std::ostream* os)
{
    *os << c.frequency << " Hz at " << c.rate << " Hz";
}

// Turns ratios to the cutoff into Hz and drops probes above 0.45 of the rate. For 20000 Hz at
// 44100 Hz the limit is 19845 Hz, so ratios 0.1, 0.5 and 0.9 stay while 1.0, 1.5 and 2.0 drop out.
// The result can be empty, and the loop over it then checks nothing.
std::vector<double> probesAround (double frequency, double rate, std::initializer_list<double> ratios)
{
    std::vector<double> probes;
    for (auto ratio : ratios)
        if (ratio * frequency <= 0.45 * rate)
            probes.push_back (ratio * frequency);
    return probes;
}
} // namespace

//==============================================================================
class LowPassDesign : public testing::TestWithParam<PrototypeCase> {};

TEST_P (LowPassDesign, FollowsTheAnalogPrototypeWithUnityAtDc)
{
    // The bindings follow the declaration order of PrototypeCase, so reordering its fields would
    // silently swap values here.
    const auto [rate, f0, passTolerance, stopTolerance] = GetParam();
    // The last argument asks for the low-rate design, here below 88200 Hz.
    const auto design = designLowPass (rate, f0, butterworthQ, rate < 88200.0);

    EXPECT_NEAR (decibels (evaluate (design, 0.0)), 0.0, 1e-8);
    // The cutoff is a fit point of both designs unless the two-point fit has moved its lower point below it.
    if (f0 <= 0.275 * rate)
    {
        // The limit 0.275 of the rate is omega = 0.55 pi, the highest place of the lower fit
        // point. At 44100 Hz it is 12127.5 Hz, so the 12000 Hz case is checked here and the 20000
        // Hz case is not. With frequency and cutoff both 1 the prototype gives its gain at the
        // cutoff, about -3.01 dB.
        EXPECT_NEAR (decibels (evaluate (design, omegaOf (f0, rate))), decibels (analogLowPass (1.0, 1.0, butterworthQ)), 1e-6);
    }

    for (auto f : probesAround (f0, rate, { 0.1, 0.5, 0.9, 1.0 }))
        EXPECT_NEAR (decibels (evaluate (design, omegaOf (f, rate))), decibels (analogLowPass (f, f0, butterworthQ)), passTolerance) << f << " Hz";
    for (auto f : probesAround (f0, rate, { 1.5, 2.0 }))
        EXPECT_NEAR (decibels (evaluate (design, omegaOf (f, rate))), decibels (analogLowPass (f, f0, butterworthQ)), stopTolerance) << f << " Hz";

    // The probes above are sparse and could miss a hump between them, so the dense search covers
    // the rest of the band. The 0.05 dB leaves room for a small ripple.
    EXPECT_LT (largestGainDb (design), 0.05) << "no rise above unity below the cutoff";
}

// The 1.2 dB stopband entries come from the probe at twice the cutoff, which lies at 0.417 of the
// rate, close to Nyquist. Cutoffs nearer to Nyquist need less because their upper probes are
// dropped by the 0.45 limit.
INSTANTIATE_TEST_SUITE_P (ProcessingRates, LowPassDesign, testing::Values (
    PrototypeCase { 44100, 150, 0.01, 0.01 }, PrototypeCase { 44100, 1000, 0.01, 0.01 },
    PrototypeCase { 44100, 5000, 0.1, 0.1 }, PrototypeCase { 44100, 12000, 0.1, 0.3 },
    PrototypeCase { 44100, 20000, 0.25, 0.3 },
    PrototypeCase { 48000, 150, 0.01, 0.01 }, PrototypeCase { 48000, 1000, 0.01, 0.01 },
    PrototypeCase { 48000, 5000, 0.1, 0.1 }, PrototypeCase { 48000, 12000, 0.1, 0.3 },
    PrototypeCase { 48000, 20000, 0.25, 0.3 }, PrototypeCase { 48000, 22000, 0.25, 0.3 },
    PrototypeCase { 96000, 150, 0.01, 0.01 }, PrototypeCase { 96000, 1000, 0.01, 0.01 },
    PrototypeCase { 96000, 5000, 0.01, 0.05 }, PrototypeCase { 96000, 12000, 0.01, 0.2 },
    PrototypeCase { 96000, 20000, 0.01, 1.2 }, PrototypeCase { 96000, 40000, 0.25, 0.3 },
    PrototypeCase { 192000, 150, 0.01, 0.01 }, PrototypeCase { 192000, 1000, 0.01, 0.01 },
    PrototypeCase { 192000, 5000, 0.01, 0.01 }, PrototypeCase { 192000, 20000, 0.01, 0.1 },
    PrototypeCase { 192000, 40000, 0.01, 1.2 }));

TEST (LowPassDesign, TwoPointFitMatchesThePrototypeMagnitudeAtBothFitFrequencies)
{
    for (auto rate : testRates)
    {
        // The last two cutoffs lie at 0.6 pi and 0.94 pi, both above the 0.55 pi cap, so they
        // exercise the moved lower fit point. The first two are fitted at the cutoff itself unless
        // the rate is very low.
        for (auto f0 : { 300.0, 4000.0, 0.3 * rate, 0.47 * rate })
        {
            const auto design = designLowPassTwoPoint (rate, f0, 0.9);
            const auto lowerFit = std::min (omegaOf (f0, rate), 0.55 * pi);
            // The prototype depends on the ratio of its two frequencies, so it can be given angles
            // here instead of Hz.
            for (auto omega : { lowerFit, 0.9 * pi })
                EXPECT_NEAR (decibels (evaluate (design, omega)), decibels (analogLowPass (omega, omegaOf (f0, rate), 0.9)), 1e-7)
                    << f0 << " Hz at " << rate << " Hz, omega " << omega;
        }
    }
}

TEST (LowPassDesign, OnePointFitEqualsThePrototypeInComplexValueAtTheCutoff)
{
    // At its cutoff the analog low-pass 1 / (1 - x^2 + j x / Q) has x = 1, which leaves -jQ. A Q
    // of 2 therefore expects real part 0 and imaginary part -2, and the bound scales with Q to
    // stay relative.
    for (auto rate : testRates)
    {
        for (auto [f0, q] : { std::pair { 40.0, 0.7071 }, { 1000.0, 2.0 }, { 0.2 * rate, 0.5001 } })
        {
            const auto design = designLowPassOnePoint (rate, f0, q);
            const auto atCutoff = evaluate (design, omegaOf (f0, rate));
            EXPECT_NEAR (atCutoff.real(), 0.0, 1e-9 * q) << f0 << " Hz at " << rate;
            EXPECT_NEAR (atCutoff.imag(), -q, 1e-9 * q) << f0 << " Hz at " << rate;
            // Unity at DC up to the rounding of a1 and a2, relative to D(1) of order w0^2.
            EXPECT_NEAR (std::abs (evaluate (design, 0.0)), 1.0, 1e-9);
        }
    }
}

TEST (LowPassDesign, At44k1BothFitsGiveMinus3dBAt1kHzAndOnlyTheTwoPointFitStaysFlatAt20kHz)
{
    const auto twoPoint1k = designLowPassTwoPoint (44100, 1000, butterworthQ);
    const auto onePoint1k = designLowPassOnePoint (44100, 1000, butterworthQ);
    for (const auto& design : { twoPoint1k, onePoint1k })
    {
        EXPECT_NEAR (decibels (evaluate (design, omegaOf (1000, 44100))), -3.0103, 1e-4);
        EXPECT_NEAR (decibels (evaluate (design, 0.0)), 0.0, 1e-9);
    }

    const auto twoPoint20k = designLowPassTwoPoint (44100, 20000, butterworthQ);
    // At 44100 Hz, 20000 Hz is 0.907 pi and so lies just above the upper fit point at 0.9 pi, or
    // 19845 Hz. The cutoff is not a fit point here, which is why the value is -2.98 dB and not
    // -3.01 dB.
    EXPECT_NEAR (decibels (evaluate (twoPoint20k, omegaOf (20000, 44100))), -2.98, 0.01);
    // The magnitude of a filter with real coefficients is symmetric about Nyquist, so its slope
    // flattens there. The prototype would already be at about -3.9 dB at this frequency.
    EXPECT_NEAR (decibels (evaluate (twoPoint20k, 0.999 * pi)), -3.2, 0.05);
    EXPECT_LT (largestGainDb (twoPoint20k), 0.05);

    const auto onePoint20k = designLowPassOnePoint (44100, 20000, butterworthQ);
    // The prototype is at about -0.26 dB one octave below its cutoff, so this pins down a rise of
    // some 7 dB that the one-point fit makes there.
    EXPECT_NEAR (decibels (evaluate (onePoint20k, omegaOf (10000, 44100))), 6.8, 0.1);
}

TEST (LowPassDesign, OnePointFitRisesFarAboveUnityHighInTheBandSoTheSectionsUseTheTwoPointFitThere)
{
    // 40 kHz at 88.2 and 96 kHz: where an unoversampled low-pass sits at the top of its range.
    EXPECT_GT (largestGainDb (designLowPassOnePoint (88200, 40000, 0.707f)), 6.5);
    EXPECT_GT (largestGainDb (designLowPassOnePoint (96000, 40000, 0.707f)), 2.5);

    for (auto rate : { 88200.0, 96000.0 })
    {
        // The low-rate flag is false, yet the design still has to avoid the one-point fit because
        // the cutoff is at 0.45 and 0.42 of the rate.
        const auto design = designLowPass (rate, 40000, 0.707f, false);
        EXPECT_LT (largestGainDb (design), 0.05) << rate;
        EXPECT_NEAR (decibels (evaluate (design, omegaOf (40000, rate))), -3.0, 0.25) << rate;
    }

    // Below the top of the band the section's design stays the one-point fit.
    const auto lowInBand = designLowPass (176400, 40000, 0.707f, false);
    // Here the cutoff is at 0.227 of the rate. Exact equality of the coefficients shows that the
    // same fit was chosen, which a comparison of gains within a tolerance could not.
    const auto onePoint = designLowPassOnePoint (176400, 40000, 0.707f);
    EXPECT_EQ (lowInBand.b0, onePoint.b0);
    EXPECT_EQ (lowInBand.b1, onePoint.b1);
}

//==============================================================================
TEST (HighPassDesign, FollowsTheAnalogPrototypeWithADoubleZeroAtDc)
{
    for (auto rate : testRates)
    {
        for (auto f0 : { 15.0, 100.0, 500.0, 2000.0 })
        {
            for (auto q : { butterworthQ, 0.5001, 2.0 })
            {
                const auto design = designHighPass (rate, f0, q);
                // The sum is the numerator at z = 1, hence the gain at DC up to a factor. A
                // numerator of the form b0 (1, -2, 1) cancels without rounding, so the comparison
                // can be exact.
                EXPECT_EQ (design.b0 + design.b1 + design.b2, 0.0);
                EXPECT_NEAR (std::abs (evaluate (design, omegaOf (f0, rate))), q, 1e-9 * q) << f0 << " Hz at " << rate;
                // High ratios reach far into the passband for low cutoffs: 15 Hz times 100 is 1500
                // Hz. For 2000 Hz at 44100 Hz the ratios 20 and 100 are dropped by the limit.
                for (auto f : probesAround (f0, rate, { 0.25, 0.5, 1.0, 2.0, 4.0, 20.0, 100.0 }))
                    EXPECT_NEAR (decibels (evaluate (design, omegaOf (f, rate))), decibels (analogHighPass (f, f0, q)), 0.01)
                        << f << " Hz probe, " << f0 << " Hz at " << rate << ", Q " << q;
            }
        }
    }
}

TEST (HighPassDesign, At15HzGivesMinus3dBAtTheCutoffAndMinus12dBAnOctaveBelowAtEveryRate)
{
    for (auto rate : testRates)
    {
        const auto design = designHighPass (rate, 15, butterworthQ);
        EXPECT_NEAR (decibels (evaluate (design, omegaOf (15, rate))), -3.01, 0.005) << rate;
        // With x = 0.5 the squared gain x^4 / (1 + x^4) is 0.0625 / 1.0625, which is -12.3 dB.
        EXPECT_NEAR (decibels (evaluate (design, omegaOf (7.5, rate))), -12.3, 0.01) << rate;
        EXPECT_NEAR (decibels (evaluate (design, omegaOf (1000, rate))), 0.0, 0.001) << rate;
    }
}

TEST (HighPassDesign, TiltEqualsThePrototypeInComplexValueAtItsCorrectionFrequency)
{
    for (auto rate : testRates)
    {
        // The correction sits at 17 kHz unless the rate is below 42500 Hz: at 44100 Hz, 0.4 of the
        // rate is 17640 Hz and the 17000 Hz limit wins.
        const auto correction = std::min (0.4 * rate, 17000.0);
        for (auto f0 : { 150.0, 750.0, 5000.0, 16000.0 })
        {
            // Real and imaginary parts are both compared because a shelf adds this output to the
            // input, so an error in phase would change the level of the sum even with the right
            // magnitude.
            const auto h = evaluate (highPassFunction (rate, f0, butterworthQ, true), omegaOf (correction, rate));
            const auto expected = analogHighPass (correction, f0, butterworthQ);
            EXPECT_NEAR (h.real(), expected.real(), 1e-9) << f0 << " Hz at " << rate;
            EXPECT_NEAR (h.imag(), expected.imag(), 1e-9) << f0 << " Hz at " << rate;
        }
    }
}

//==============================================================================
namespace
{
struct ShelfCase
{
    // The shelf reaches a linear gain of 1 + addedGain far above its frequency. An added gain of
    // 1.9953 gives 2.9953 or about 9.5 dB, and -0.5 * 1.9953 gives 0.00235 or about -52.6 dB.
    double rate, frequency, addedGain, toleranceDb;
};

void PrintTo (const ShelfCase& c, std::ostream* os)
{
    *os << c.frequency << " Hz, C " << c.addedGain << " at " << c.rate << " Hz";
}
} // namespace

class HighShelfDesign : public testing::TestWithParam<ShelfCase> {};

// The shelf x + C HP(x) over the audible band: the band fit at low rates, the tilted high-pass above.
TEST_P (HighShelfDesign, FollowsTheAnalogShelfAcrossTheAudibleBand)
{
    const auto [rate, f0, c, tolerance] = GetParam();
    const auto shelf = rate < 88200.0 ? shelfWithBand (rate, f0, butterworthQ, c)
                                      : addedToInput (highPassFunction (rate, f0, butterworthQ, true), c);

    // Steps by a constant ratio, about seven probes per octave, so low and high octaves count
    // alike. At 44100 Hz the sweep ends below 19845 Hz, elsewhere at the latest at 20 kHz.
    for (double f = 20.0; f <= std::min (20000.0, 0.45 * rate); f *= 1.1)
        EXPECT_NEAR (decibels (evaluate (shelf, omegaOf (f, rate))), decibels (analogHighShelf (f, f0, butterworthQ, c)), tolerance) << f << " Hz";
}

INSTANTIATE_TEST_SUITE_P (ProcessingRates, HighShelfDesign, testing::Values (
    ShelfCase { 44100, 750, 1.9953, 0.01 }, ShelfCase { 44100, 5000, 1.9953, 0.1 },
    ShelfCase { 44100, 5000, 0.1122, 0.05 }, ShelfCase { 44100, 5000, -0.5 * 0.1122, 0.05 },
    ShelfCase { 44100, 16000, 1.9953, 0.7 }, ShelfCase { 44100, 16000, 0.1122, 0.1 },
    ShelfCase { 48000, 750, 1.9953, 0.01 }, ShelfCase { 48000, 5000, 1.9953, 0.1 },
    ShelfCase { 48000, 16000, 1.9953, 0.6 },
    ShelfCase { 96000, 750, 1.9953, 0.05 }, ShelfCase { 96000, 5000, 1.9953, 0.2 },
    ShelfCase { 96000, 16000, 1.9953, 0.35 }, ShelfCase { 96000, 16000, -0.5 * 1.9953, 0.1 },
    ShelfCase { 192000, 750, 1.9953, 0.01 }, ShelfCase { 192000, 5000, 1.9953, 0.02 },
    ShelfCase { 192000, 16000, 1.9953, 0.05 }, ShelfCase { 192000, 16000, -0.5 * 1.9953, 0.02 }));

TEST (HighShelfDesign, BandFitMatchesTheShelfMagnitudeAtBothFitFrequencies)
{
    for (auto rate : { 44100.0, 48000.0 })
    {
        for (auto [f0, c] : { std::pair { 750.0, 1.9953 }, { 5000.0, -0.5 }, { 16000.0, 0.1122 } })
        {
            const auto shelf = shelfWithBand (rate, f0, butterworthQ, c);
            // The lower fit point is 0.6 of the shelf frequency, 3000 Hz for 5000 Hz. The cap at
            // 0.5 pi takes over for shelves above 0.4167 of the rate, or 18375 Hz at 44100 Hz,
            // which none of these three reaches.
            const auto lowerFit = std::min (0.6 * omegaOf (f0, rate), 0.5 * pi);
            for (auto omega : { lowerFit, 0.9 * pi })
                EXPECT_NEAR (decibels (evaluate (shelf, omega)), decibels (analogHighShelf (omega, omegaOf (f0, rate), butterworthQ, c)), 1e-7)
                    << f0 << " Hz at " << rate;
            // The band vanishes at DC, so the shelf passes the input there whatever its added
            // gain.
            EXPECT_NEAR (std::abs (evaluate (shelf, 0.0)), 1.0, 1e-12);
        }
    }
}

TEST (HighShelfDesign, At44k1With5kHzAndAddedGain1RisesFromMinus1Point5To5Point9dB)
{
    const auto shelf = shelfWithBand (44100, 5000, butterworthQ, 1.0);
    // The dip at 2500 Hz belongs to the analog shelf too. Below the cutoff the high-pass leads by
    // more than 90 degrees and partly cancels the input: at half the cutoff the squared gain is
    // 0.75 / 1.0625, or -1.5 dB. At the cutoff it is 1 + 0.5, or 1.8 dB.
    for (auto [f, expected] : { std::pair { 2500.0, -1.5 }, { 5000.0, 1.8 }, { 10000.0, 5.3 }, { 21600.0, 5.9 } })
        EXPECT_NEAR (decibels (evaluate (shelf, omegaOf (f, 44100))), expected, 0.05) << f;
}

TEST (HighShelfDesign, AddedGainNearZeroOrBelowMinusOneIsMovedIntoRange)
{
    // The smallest size of added gain is 1e-4, and zero goes to the positive side. The -1e-9 below
    // keeps its sign and becomes -1e-4.
    const auto zero = designShelfBand (44100, 5000, butterworthQ, 0.0);
    const auto tiny = designShelfBand (44100, 5000, butterworthQ, 1e-4);
    EXPECT_EQ (zero.p3, tiny.p3);
    EXPECT_EQ (zero.p4, tiny.p4);

    const auto negativeTiny = designShelfBand (44100, 5000, butterworthQ, -1e-9);
    EXPECT_EQ (negativeTiny.p3, designShelfBand (44100, 5000, butterworthQ, -1e-4).p3);

    // At -1 the shelf would fall to zero far above its frequency. The limit of -0.999 keeps a gain
    // of 0.001 there, and the coefficients stay finite.
    const auto minusOne = designShelfBand (44100, 5000, butterworthQ, -1.0);
    const auto limited = designShelfBand (44100, 5000, butterworthQ, -0.999);
    EXPECT_EQ (minusOne.p3, limited.p3);
    EXPECT_EQ (minusOne.p4, limited.p4);
    EXPECT_TRUE (std::isfinite (minusOne.p3) && std::isfinite (minusOne.p4));
}

//==============================================================================
TEST (MatchedPoles, ClampFrequenciesToOneHertzAndTheTopOfTheBand)
{
    for (auto rate : testRates)
    {
        // At 0 Hz both poles would land on z = 1, so the mapping starts at 1 Hz, and negative
        // frequencies go to the same limit.
        EXPECT_EQ (matchedPoles (rate, 0.0, butterworthQ).omega0, matchedPoles (rate, 1.0, butterworthQ).omega0);
        EXPECT_EQ (matchedPoles (rate, -50.0, butterworthQ).omega0, matchedPoles (rate, 1.0, butterworthQ).omega0);
        // The upper limit is 0.476 of the rate, 20991.6 Hz at 44100 Hz.
        EXPECT_DOUBLE_EQ (matchedPoles (rate, 0.49 * rate, butterworthQ).omega0, 2.0 * pi * 0.476);
    }
}

TEST (MatchedPoles, AreTheAnalogPolesMappedThroughTheExponential)
{
    for (auto rate : testRates)
    {
        for (auto [f0, q] : { std::pair { 15.0, butterworthQ }, { 1000.0, 3.0 }, { 0.3 * rate, 0.5001 } })
        {
            const auto poles = matchedPoles (rate, f0, q);
            const auto w0 = omegaOf (f0, rate);
            // One pole of the conjugate pair, scaled to radians per sample. The square root needs
            // Q of at least 0.5, and 0.5001 puts the two poles almost together.
            const auto s = w0 * std::complex<double> { -1.0 / (2.0 * q), std::sqrt (1.0 - 1.0 / (4.0 * q * q)) };
            const auto z = std::exp (s);
            EXPECT_NEAR (poles.a1, -2.0 * z.real(), 1e-14);
            EXPECT_NEAR (poles.a2, std::norm (z), 1e-14);
            // This is 1 + a1 + a2, but the bound is relative and rules out forming that sum from
            // rounded terms. For 15 Hz at 44100 Hz the value is about 4.6e-6, so an error of 1e-16
            // in the sum would already be some 2e-11 of it.
            EXPECT_NEAR (poles.dcDenominator, std::norm (1.0 - z), 1e-12 * std::norm (1.0 - z));
        }
    }
}

TEST (SvfConversion, HasExactlyTheTransferFunctionOfTheBiquad)
{
    for (auto rate : testRates)
    {
        for (const auto& biquad : { designLowPassOnePoint (rate, 3000, butterworthQ), designLowPassTwoPoint (rate, 0.4 * rate, 0.9),
                                    designLowPassOnePoint (rate, 40, 4.0) })
        {
            const auto svf = toSvfCoefficients (biquad);
            for (auto omega : { 0.0, 0.01, 0.3, 1.0, 2.5, 3.1 })
            {
                // Trapezoidal integrators g (1 + z^-1) / (1 - z^-1): low and band outputs in closed form.
                const auto zInverse = std::polar (1.0, -omega);
                const auto difference = 1.0 - zInverse, sum = 1.0 + zInverse;
                // Numerator and denominator are multiplied by (1 - z^-1)^2, so omega 0 needs no
                // division by zero. There the difference is 0, low becomes 1, band becomes 0, and
                // the gain is m0 + m2.
                const auto denominator = difference * difference + svf.g * svf.k * difference * sum + svf.g * svf.g * sum * sum;
                const auto low = svf.g * svf.g * sum * sum / denominator;
                const auto band = svf.g * difference * sum / denominator;
                const auto h = svf.m0 + svf.m1 * band + svf.m2 * low;
                // The complex difference is taken, so the phase has to agree as well as the
                // magnitude.
                EXPECT_NEAR (std::abs (h - evaluate (biquad, omega)), 0.0, 1e-12) << omega;
            }
        }
    }
}

TEST (Sinhc, UsesTheSeriesNearZeroAndMatchesSinhOverZElsewhere)
{
    const std::complex<double> tiny { 3e-5, -4e-5 };
    // The size of tiny is 5e-5, so the next series term, z^4 / 120, is about 5e-20 and may be left
    // out. The bound of 1e-18 is finer than the spacing of doubles near 1, so the real parts have
    // to agree to the last bit.
    EXPECT_NEAR (std::abs (sinhc (tiny) - (1.0 + tiny * tiny / 6.0)), 0.0, 1e-18);
    // Here sinh (z) / z would be 0 / 0.
    EXPECT_EQ (sinhc (0.0), std::complex<double> (1.0));

    for (auto z : { std::complex<double> { 0.3, 1.2 }, { -2.0, 0.5 }, { 1e-3, 0.0 } })
        EXPECT_NEAR (std::abs (sinhc (z) - std::sinh (z) / z), 0.0, 1e-15);
}
