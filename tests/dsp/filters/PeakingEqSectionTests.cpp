/*
 * Checks the peaking bell in two stages. The first evaluates the static design, which takes centre
 * and bandwidth in radians per sample and a linear gain, and compares it with the analog bell over
 * a grid of rates, centres, gains and Qs. The second works on a prepared section: settings go in
 * through setParameters or takeDesignOf, and the tests read back both the coefficients and the
 * published values, which have to describe the same bell. The section must be prepared first,
 * because the rate turns its frequencies into angles.
 */
#include "dsp/FilterTestSupport.h"

#include "dsp/filters/PeakingEqSection.h"

#include <gtest/gtest.h>

using namespace FilterTestSupport;

namespace
{
struct BellCase
{
    // Gain is linear, so 0.1 is a cut of 20 dB. Q is the centre divided by the bandwidth.
    double rate, frequency, gain, q;
    // Allowed errors in dB: the first for the half-gain point above the centre, the second for the
    // whole curve.
    double upperEdgeToleranceDb, prototypeToleranceDb;
};

void PrintTo (const BellCase& c, std::ostream* os)
{
    *os << c.frequency << " Hz, G " << c.gain << ", Q " << c.q << " at " << c.rate << " Hz";
}

// The bandwidth is fitted at the lower edge; the upper edge and the whole curve move away from the
// prototype as the centre nears Nyquist, hence tolerances that grow with frequency / rate.
std::vector<BellCase> bellCases()
{
    std::vector<BellCase> cases;
    for (auto rate : testRates)
    {
        for (auto f0 : { 40.0, 1000.0, 5000.0, 12000.0 })
        {
            // At 44100 Hz the centres 1000, 5000 and 12000 Hz give 0.023, 0.113 and 0.272, one in
            // each tolerance class. At 96000 Hz, 12000 Hz gives 0.125 and just falls into the
            // widest one.
            const auto ratio = f0 / rate;
            const auto edgeTolerance = ratio <= 0.025 ? 0.02 : ratio <= 0.12 ? 0.35 : 1.0;
            const auto prototypeTolerance = ratio <= 0.025 ? 0.07 : ratio <= 0.12 ? 0.65 : 1.1;
            for (auto [gain, q] : { std::pair { 2.8, 3.095 }, { 0.1, 0.85 }, { 1.5, 0.85 }, { 2.0, 1.0 } })
                cases.push_back ({ rate, f0, gain, q, edgeTolerance, prototypeTolerance });
        }
    }
    return cases;
}

// The two edges lie f0 / q apart and their product is f0 squared, so they are symmetric on a
// logarithmic axis. For 1000 Hz and Q 1 they are 1618 Hz and 618 Hz.
double upperEdge (double f0, double q) { return f0 * (std::sqrt (1.0 + 1.0 / (4.0 * q * q)) + 1.0 / (2.0 * q)); }
double lowerEdge (double f0, double q) { return f0 * (std::sqrt (1.0 + 1.0 / (4.0 * q * q)) - 1.0 / (2.0 * q)); }
} // namespace

class BellDesign : public testing::TestWithParam<BellCase> {};

TEST_P (BellDesign, HasItsGainAtTheCentreAndTheRootOfItAtTheBandEdges)
{
    const auto [rate, f0, gain, q, edgeTolerance, prototypeTolerance] = GetParam();
    const auto omega0 = omegaOf (f0, rate);
    // The design takes a bandwidth and not Q, hence the division.
    const auto design = PeakingEqSection::design (omega0, omega0 / q, gain);

    EXPECT_NEAR (decibels (evaluate (design, omega0)), decibels (gain), 1e-9);
    // Half the gain in dB is the square root of the linear gain. The bound is tight because the
    // fit is made at this edge.
    EXPECT_NEAR (decibels (evaluate (design, omegaOf (lowerEdge (f0, q), rate))), decibels (gain) / 2.0, 1e-6);
    // Near Nyquist the upper edge cannot be compared. At 44100 Hz, 12000 Hz with Q 0.85 has it at
    // about 20980 Hz, above the limit of 19845 Hz, while Q 1 gives about 19416 Hz and is still
    // checked.
    if (upperEdge (f0, q) < 0.45 * rate)
    {
        EXPECT_NEAR (decibels (evaluate (design, omegaOf (upperEdge (f0, q), rate))), decibels (gain) / 2.0, edgeTolerance);
    }

    EXPECT_NEAR (decibels (evaluate (design, 0.0)), 0.0, 1e-6);
    // Covers the band evenly in 199 steps, up to 0.995 pi.
    for (int i = 1; i < 200; ++i)
    {
        const auto omega = pi * i / 200.0;
        EXPECT_NEAR (decibels (evaluate (design, omega)), decibels (analogBell (omega, omega0, omega0 / q, gain)), prototypeTolerance) << omega;
    }
}

INSTANTIATE_TEST_SUITE_P (ProcessingRates, BellDesign, testing::ValuesIn (bellCases()));

TEST (BellDesign, Gain2At1kHzGives6dBAtTheCentreAnd3dBAtTheEdges)
{
    const auto omega0 = omegaOf (1000, 44100);
    // A bandwidth equal to the centre means Q 1, which is the value the edge functions get below.
    const auto design = PeakingEqSection::design (omega0, omega0, 2.0);
    EXPECT_NEAR (decibels (evaluate (design, omega0)), 6.0206, 1e-4);
    EXPECT_NEAR (decibels (evaluate (design, omegaOf (lowerEdge (1000, 1), 44100))), 3.0103, 0.005);
    EXPECT_NEAR (decibels (evaluate (design, omegaOf (upperEdge (1000, 1), 44100))), 3.0103, 0.005);
}

// Inside this range the design has to return exactly 1 and zeros, so the input passes unchanged.
// The gains used differ from unity by less than 1e-5 dB.
TEST (BellDesign, GainWithinAMillionthOfUnityIsTheIdentity)
{
    for (auto gain : { 1.0, 1.0 + 9e-7, 1.0 - 9e-7 })
    {
        const auto design = PeakingEqSection::design (0.1, 0.05, gain);
        EXPECT_EQ (design.b0, 1.0);
        EXPECT_EQ (design.b1, 0.0);
        EXPECT_EQ (design.b2, 0.0);
        EXPECT_EQ (design.a1, 0.0);
        EXPECT_EQ (design.a2, 0.0);
    }
}

//==============================================================================
class PeakingEqSectionSettings : public testing::Test
{
protected:
    // Runs before each test, so a test starts with a fresh section that knows its rate but has no
    // settings from another test.
    void SetUp() override { section.prepare ({ rate, 512, 2 }); }

    static constexpr double rate = 96000.0;
    PeakingEqSection section;
};

TEST_F (PeakingEqSectionSettings, LimitFrequencyQAndGainToTheBellsRange)
{
    struct Case
    {
        double frequency, q, gain, expectedFrequency, expectedQ, expectedGain;
    };

    // One case lies below the limits, one above and one inside. The frequency limits scale with
    // the rate: at 96000 Hz they are 3.90625 Hz and about 45176 Hz. Q stays within 0.1 to 40 and
    // gain within 0.01 to 5, which is -40 dB to about 14 dB.
    for (const auto& c : { Case { 1.0, 0.01, 0.001, rate / 24576.0, 0.1, 0.01 },
                           Case { 60000.0, 100.0, 9.0, rate / 2.125, 40.0, 5.0 },
                           Case { 1000.0, 2.0, 1.5, 1000.0, 2.0, 1.5 } })
    {
        section.setParameters (c.frequency, c.q, c.gain);
        const auto published = section.getPublishedValues();
        const auto omega0 = omegaOf (c.expectedFrequency, rate);
        EXPECT_DOUBLE_EQ (published.omega0, omega0);
        EXPECT_DOUBLE_EQ (published.bandwidth, omega0 / c.expectedQ);
        EXPECT_EQ (published.gain, c.expectedGain);
        EXPECT_DOUBLE_EQ (published.rootGain, std::sqrt (c.expectedGain));

        const auto design = section.getCoefficients();
        // The limited values have to reach the filter too, not just the published set.
        EXPECT_NEAR (decibels (evaluate (design, omega0)), decibels (c.expectedGain), 1e-9);
    }
}

TEST_F (PeakingEqSectionSettings, PublishTheBellInUseForReadersOnOtherThreads)
{
    section.setParameters (2500.0, 1.2, 0.3);
    const auto p = section.getPublishedValues();
    EXPECT_EQ (p.referenceGain, 1.0);

    // The published set, read with its sign convention (a0, -a1, -a2), is the bell itself.
    const TransferFunction bell { { p.b0, p.b1, p.b2 }, { p.a0, -p.minusA1, -p.minusA2 } };
    EXPECT_NEAR (decibels (evaluate (bell, p.omega0)), decibels (0.3), 1e-9);
    // A gain of 0.3 is about -10.5 dB, so the edge is expected near -5.2 dB.
    EXPECT_NEAR (decibels (evaluate (bell, omegaOf (lowerEdge (2500.0, 1.2), rate))), decibels (0.3) / 2.0, 1e-6);
    EXPECT_NEAR (decibels (evaluate (bell, 0.0)), 0.0, 1e-6);
}

// The second channel of a bell without dual-mono offsets takes the first channel's design instead
// of designing it again; it must still publish the bell it runs, also after running another one.
TEST_F (PeakingEqSectionSettings, TakingAnotherSectionsDesignPublishesTheBellOfItsSettings)
{
    struct Case
    {
        double frequency, q, gain;
    };

    PeakingEqSection taking;
    // The taking section gets the same rate as the source, since a design is held in angles: 1000
    // Hz is 0.0654 radians per sample at 96000 Hz and another angle at another rate.
    taking.prepare ({ rate, 512, 2 });
    taking.setParameters (500.0, 3.0, 0.2); // a different bell in use before

    // The last case repeats the one before it, so taking a design whose settings have not changed
    // has to leave a correct published set as well.
    for (const auto& c : { Case { 1000.0, 2.0, 1.6 }, Case { 3000.0, 0.7, 0.4 }, Case { 3000.0, 0.7, 0.4 } })
    {
        section.setParameters (c.frequency, c.q, c.gain);
        taking.takeDesignOf (section);

        const auto p = taking.getPublishedValues();
        const auto omega0 = omegaOf (c.frequency, rate);
        EXPECT_DOUBLE_EQ (p.omega0, omega0);
        EXPECT_DOUBLE_EQ (p.bandwidth, omega0 / c.q);
        EXPECT_EQ (p.gain, c.gain);
        const TransferFunction bell { { p.b0, p.b1, p.b2 }, { p.a0, -p.minusA1, -p.minusA2 } };
        EXPECT_NEAR (decibels (evaluate (bell, omega0)), decibels (c.gain), 1e-9) << c.frequency;
        // Published values and running coefficients are checked separately, because one could be
        // updated without the other.
        EXPECT_NEAR (decibels (evaluate (taking.getCoefficients(), omega0)), decibels (c.gain), 1e-9) << c.frequency;
    }
}
