#include "dsp/dynamics/DynamicsProcessor.h"

#include <algorithm>
#include <cmath>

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
