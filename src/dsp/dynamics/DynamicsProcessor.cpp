#include "dsp/dynamics/DynamicsProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
#define Q19_VECTOR_KERNELS "dsp/dynamics/DecibelKernels.h"
#include "dsp/core/BothVectorWidths.h"
#undef Q19_VECTOR_KERNELS
} // namespace

void DynamicsProcessor::prepare (double rate) noexcept
{
    detector.prepare (rate);
}

void DynamicsProcessor::update() noexcept
{
    detector.setTimes (attack, release);
    // A margin far wider than the single-precision rounding of the level's distance to the knee.
    quietSquare = std::pow (10.0, (threshold - knee / 2.0) / 10.0) * (1.0 - 1e-6);
}

float DynamicsProcessor::reductionFor (double levelDecibels) const noexcept
{
    const auto diff = (float) (levelDecibels - threshold);
    const auto slope = (float) (1.0 / ratio - 1.0);
    const auto halfKnee = (float) (knee / 2.0);

    if (diff <= -halfKnee)
        return 0.0f;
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
    if (leftQuiet && rightQuiet)
    {
        left.gainReduction = right.gainReduction = 0.0f;
        return signal;
    }

    const auto levels = squareToDecibels (square);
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

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min (pieceLength, numSamples - start);
        const int lanes = (2 * length + 3) / 4 * 4;
        double* const samples[2] { leftSamples + start, rightSamples + start };
        float* const reductions[2] { leftReductions + start, rightReductions + start };
        alignas (32) double values[lanesPerPiece];
        bool quiet[lanesPerPiece];

        for (int i = 0; i < length; ++i)
            for (int lane = 0; lane < 2; ++lane)
            {
                auto& processor = *processors[lane];
                const auto x = samples[lane][i];
                const double square = processor.detector.follow (x * x);
                values[2 * i + lane] = square;
                quiet[2 * i + lane] = square < processor.quietSquare;
            }
        for (int k = 2 * length; k < lanes; ++k)
            values[k] = 1.0;

        (useAvx ? avx::squaresToDecibels : baseline::squaresToDecibels) (values, values, lanes);

        // Quiet lanes take no reduction: their gain, e^0, is exactly 1.
        for (int i = 0; i < length; ++i)
            for (int lane = 0; lane < 2; ++lane)
            {
                const int k = 2 * i + lane;
                const auto reduction = quiet[k] ? 0.0f : processors[lane]->reductionFor (values[k]);
                reductions[lane][i] = reduction;
                values[k] = (double) (reduction / 20.0f);
            }

        (useAvx ? avx::powersOfTen : baseline::powersOfTen) (values, values, lanes);

        for (int i = 0; i < length; ++i)
            for (int lane = 0; lane < 2; ++lane)
            {
                const auto reduction = reductions[lane][i];
                samples[lane][i] *= reduction <= -100.0f ? 0.0 : (double) (float) values[2 * i + lane];
            }
    }

    if (numSamples > 0)
    {
        left.gainReduction = leftReductions[numSamples - 1];
        right.gainReduction = rightReductions[numSamples - 1];
    }
}
