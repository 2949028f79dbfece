#include "dsp/DynamicsProcessor.h"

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
