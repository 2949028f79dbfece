/*
 * Turns a detected level into a gain: the squared detector input passes through the detector, the
 * result becomes decibels, a static curve gives the reduction, and the reduction becomes a factor
 * on the signal. The computation exists for one sample, for two processors on one sample and for
 * two processors over a run. In each form the detectors advance in sample order, even when the
 * level is too low to need a gain, and the last reduction stays in gainReduction. The shortcut for
 * low levels depends on quietSquare, which update derives from the threshold and the knee.
 */
#include "dsp/dynamics/DynamicsProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace
{
// Both processors' gain computer settings, the left one's first.
struct GainComputerLanes
{
    double threshold[2], quietSquare[2];
    float slope[2], halfSlope[2], halfKnee[2], knee[2];
};

// The kernels take a GainComputerLanes, so the include follows the struct, inside the same unnamed
// namespace. processPairRun chooses between the results in avx and baseline.
#define Q19_VECTOR_KERNELS "dsp/dynamics/DecibelKernels.h"
#include "dsp/core/BothVectorWidths.h"
#undef Q19_VECTOR_KERNELS
} // namespace

void DynamicsProcessor::prepare (double rate) noexcept
{
    // Only the detector depends on the rate; quietSquare is a level and stays valid.
    detector.prepare (rate);
}

// quietSquare is the lower knee edge as a squared amplitude, hence the division by 10 and not 20:
// threshold -20 and knee 6 give 10^-2.3, about 0.00501.
void DynamicsProcessor::update() noexcept
{
    detector.setTimes (attack, release);
    // A margin far wider than the single-precision rounding of the level's distance to the knee.
    quietSquare = std::pow (10.0, (threshold - knee / 2.0) / 10.0) * (1.0 - 1e-6);
}

// With threshold 0, ratio 4 and knee 6 the slope is -0.75: a level of 0 dB gives 9 * -0.375 / 6 =
// -0.5625 dB, 3 dB gives -2.25 from either formula, so the curve has no step there, and 12 dB
// gives -9.
float DynamicsProcessor::reductionFor (double levelDecibels) const noexcept
{
    const auto diff = (float) (levelDecibels - threshold);
    const auto slope = (float) (1.0 / ratio - 1.0);
    const auto halfKnee = (float) (knee / 2.0);

    if (diff <= -halfKnee)
        return 0.0f;
    // A knee of 0 never reaches this division: a diff of 0 or less has already returned, and a
    // larger one fails the test.
    if (diff <= halfKnee)
        return (diff + halfKnee) * (diff + halfKnee) * (slope / 2.0f) / (float) knee;
    return diff * slope;
}

double DynamicsProcessor::process (double detectorInput, double signal) noexcept
{
    const double square = detector.follow (detectorInput * detectorInput);
    if (square < quietSquare)
    {
        // Below the knee: no reduction, and no logarithm needed to know it.
        gainReduction = 0.0f;
        return signal;
    }

    gainReduction = reductionFor (squareToDecibels (square));
    // A product and not a plain 0, as in processPair, so a negative sample gives -0.0 in both.
    if (gainReduction <= -100.0f)
        return 0.0 * signal;
    return signal * (double) std::pow (10.0f, gainReduction / 20.0f);
}

DoublePair DynamicsProcessor::processPair (DynamicsProcessor& left, DynamicsProcessor& right, DoublePair detectorInput,
                                           DoublePair signal) noexcept
{
    const auto square = DoublePair::of (left.detector.follow (detectorInput[0] * detectorInput[0]),
                                        right.detector.follow (detectorInput[1] * detectorInput[1]));
    const bool leftQuiet = square[0] < left.quietSquare;
    const bool rightQuiet = square[1] < right.quietSquare;
    // One loud lane is enough to need the logarithm and the power, so the shortcut takes both
    // lanes being quiet.
    if (leftQuiet && rightQuiet)
    {
        left.gainReduction = right.gainReduction = 0.0f;
        return signal;
    }

    const auto levels = squareToDecibels (square);
    // A quiet lane gets exactly 0 here, as process would give it, although its level was computed
    // along with the other.
    left.gainReduction = leftQuiet ? 0.0f : left.reductionFor (levels[0]);
    right.gainReduction = rightQuiet ? 0.0f : right.reductionFor (levels[1]);

    // 10^(g / 20) as e^((g / 20) ln 10), rounded to single precision as the library's powf.
    constexpr double ln10 = 2.30258509299404568402;
    const auto powers = pairMath::exp (ln10 * DoublePair::of ((double) (left.gainReduction / 20.0f), (double) (right.gainReduction / 20.0f)));
    const auto gainOf = [] (float reduction, double power) { return reduction <= -100.0f ? 0.0 : (double) (float) power; };
    return signal * DoublePair::of (gainOf (left.gainReduction, powers[0]), gainOf (right.gainReduction, powers[1]));
}

void DynamicsProcessor::processPairRun (DynamicsProcessor& left, DynamicsProcessor& right, double* leftSamples,
                                        double* rightSamples, float* leftReductions, float* rightReductions, int numSamples,
                                        bool useAvx) noexcept
{
    // Both lanes of a sample side by side; a piece is a whole number of four-lane vectors.
    constexpr int pieceLength = 64;
    constexpr int lanesPerPiece = 2 * pieceLength;
    DynamicsProcessor* const processors[2] { &left, &right };

    GainComputerLanes settings;
    for (int lane = 0; lane < 2; ++lane)
    {
        const auto& processor = *processors[lane];
        settings.threshold[lane] = processor.threshold;
        settings.quietSquare[lane] = processor.quietSquare;
        // The same expressions and float roundings as in reductionFor; a different order of
        // operations could break the bit-exact match with processPair.
        settings.slope[lane] = (float) (1.0 / processor.ratio - 1.0);
        settings.halfSlope[lane] = settings.slope[lane] / 2.0f;
        settings.halfKnee[lane] = (float) (processor.knee / 2.0);
        settings.knee[lane] = (float) processor.knee;
    }

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min (pieceLength, numSamples - start);
        // Rounded up to a multiple of four: 5 samples make 10 lanes and run as 12, while a full
        // piece of 64 makes exactly 128 and fits the arrays.
        const int lanes = (2 * length + 3) / 4 * 4;
        double* const samples[2] { leftSamples + start, rightSamples + start };
        alignas (32) double values[lanesPerPiece], levels[lanesPerPiece];
        float reductions[lanesPerPiece];

        // Each detector step needs the state left by the one before, so this pass stays scalar.
        for (int i = 0; i < length; ++i)
            for (int lane = 0; lane < 2; ++lane)
            {
                const auto x = samples[lane][i];
                values[2 * i + lane] = processors[lane]->detector.follow (x * x);
            }
        // The padding lanes get a defined input; their results are never copied out.
        for (int k = 2 * length; k < lanes; ++k)
            values[k] = 0.0;

        (useAvx ? avx::reductionsAndGains : baseline::reductionsAndGains) (values, levels, reductions, values, lanes, settings);

        // values held the squares before the kernel call and holds the gains now.
        for (int i = 0; i < length; ++i)
        {
            samples[0][i] *= values[2 * i];
            samples[1][i] *= values[2 * i + 1];
            leftReductions[start + i] = reductions[2 * i];
            rightReductions[start + i] = reductions[2 * i + 1];
        }
    }

    // An empty run keeps the earlier reductions and avoids reading index -1.
    if (numSamples > 0)
    {
        left.gainReduction = leftReductions[numSamples - 1];
        right.gainReduction = rightReductions[numSamples - 1];
    }
}
