/*
 * Checks the GCC solver alone, with hand-made energies instead of audio. Each case sets the mix
 * parameter and the mix stage's flag on one shared processor, fills a LoudnessStats and compares
 * the solved level in dB with an expected one. The expected values come from simple ratios, from
 * the quadratic formula, or from the ends of the Main Out range where no usable gain exists.
 */
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The ends of the Main Out range in dB: 10^-1.3 and 10^0.75.
constexpr float lowestDb = -26.0f, highestDb = 15.0f;
constexpr double notANumberEnergy = std::numeric_limits<double>::quiet_NaN();

double decibels (double gain) { return 20.0 * std::log10 (gain); }

// The larger root of the textbook quadratic formula: the gain G at which
// (1 - m)^2 G^2 P + 2 m (1 - m) G X + m^2 D equals I.
double textbookGain (double m, double input, double processed, double cross, double aligned)
{
    const double a = (1.0 - m) * (1.0 - m) * processed, b = 2.0 * m * (1.0 - m) * cross, c = m * m * aligned - input;
    return (-b + std::sqrt (b * b - 4.0 * a * c)) / (2.0 * a);
}

struct SolveCase
{
    const char* what;
    int state;
    float mix;
    bool mixEnabled;
    double input, processed, cross, aligned;
    // When false, the solver must refuse, and expectedDb is not looked at.
    bool solves;
    double expectedDb;
};
} // namespace

TEST (GainCompensationSolve, MatchesOutputLoudnessToInputWithinTheMainOutRange)
{
    const double halfMixGain = textbookGain (0.5, 1.0, 1.0, 0.5, 1.0);
    const double invertedHalfMixGain = textbookGain (0.5, 1.0, 1.0, -0.5, 1.0);
    // Some rows worked out: at 98 % mix the wet share squared is 0.0004, times 10000 is 4, so a
    // gain of 0.5 meets an input of 1. With dry energy 8 at half mix the dry part alone is 2,
    // above the input of 1, so the lowest level is the nearest answer. An input 1000 times the
    // processed energy asks for 30 dB and is held at 15.
    const SolveCase cases[] {
        { "nothing measured", LoudnessStats::nothingMeasured, 0.0f, true, 4.0, 1.0, 0.0, 0.0, false, 0.0 },
        { "fully processed: sqrt (I/P) up", LoudnessStats::ready, 0.0f, true, 4.0, 1.0, 7.0, 9.0, true, decibels (2.0) },
        { "fully processed: sqrt (I/P) down", LoudnessStats::ready, 0.0f, true, 1.0, 4.0, 0.0, 0.0, true, decibels (0.5) },
        { "collecting statistics still solve", LoudnessStats::collecting, 0.0f, true, 1.0, 2.0, 0.0, 0.0, true, decibels (std::sqrt (0.5)) },
        { "half mix uses the cross and dry terms", LoudnessStats::ready, 0.5f, true, 1.0, 1.0, 0.5, 1.0, true, decibels (halfMixGain) },
        { "half mix against an inverted dry signal", LoudnessStats::ready, 0.5f, true, 1.0, 1.0, -0.5, 1.0, true, decibels (invertedHalfMixGain) },
        { "mix at 98 % still solves", LoudnessStats::ready, 0.98f, true, 1.0, 10000.0, 0.0, 0.0, true, decibels (0.5) },
        { "mix at 99 % refuses", LoudnessStats::ready, 0.99f, true, 1.0, 1.0, 1.0, 1.0, false, 0.0 },
        { "mix at 100 % refuses", LoudnessStats::ready, 1.0f, true, 1.0, 1.0, 1.0, 1.0, false, 0.0 },
        { "a held mix control reads as fully processed", LoudnessStats::ready, 1.0f, false, 4.0, 1.0, 0.0, 0.0, true, decibels (2.0) },
        { "no processed energy, input louder: top of range", LoudnessStats::ready, 0.5f, true, 1.0, 0.0, 0.0, 1.0, true, highestDb },
        { "no processed energy, dry louder: bottom of range", LoudnessStats::ready, 0.5f, true, 1.0, 0.0, 0.0, 8.0, true, lowestDb },
        { "dry alone too loud, no real root: bottom", LoudnessStats::ready, 0.5f, true, 1.0, 1.0, 1.0, 8.0, true, lowestDb },
        { "dry alone too loud, negative root: bottom", LoudnessStats::ready, 0.5f, true, 1.0, 1.0, 40.0, 8.0, true, lowestDb },
        { "too quiet to reach: clamped to the top", LoudnessStats::ready, 0.0f, true, 1000.0, 1.0, 0.0, 0.0, true, highestDb },
        { "too loud to reach: clamped to the bottom", LoudnessStats::ready, 0.0f, true, 1.0e-6, 1.0, 0.0, 0.0, true, lowestDb },
        { "not a number: bottom", LoudnessStats::ready, 0.0f, true, notANumberEnergy, 1.0, 0.0, 0.0, true, lowestDb },
    };

    auto processor = makeProcessor();
    auto* mix = processor->getValueTreeState().getParameter ("mix");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        mix->setValueNotifyingHost (mix->convertTo0to1 (c.mix));
        // Set for each case, since the processor is shared and a flag left from the row before
        // would change the result.
        processor->setStageEnabledFlag ("mix", c.mixEnabled);

        LoudnessStats stats;
        stats.state = c.state;
        // The order is fixed: input, processed, cross, aligned dry.
        stats.values = { c.input, c.processed, c.cross, c.aligned };

        // Far outside the Main Out range, so a solver that reports success without writing a level
        // fails the comparison.
        float solved = 12345.0f;
        ASSERT_EQ (processor->solveGccGainDb (stats, solved), c.solves);
        if (c.solves)
        {
            EXPECT_NEAR (solved, c.expectedDb, 1e-3);
        }
    }
}
