/*
 * Turns times and rate into the coefficients that follow reads, recomputing both whenever either
 * changes.
 */
#include "dsp/dynamics/LevelDetector.h"

#include <juce_core/juce_core.h>

#include <cmath>

void LevelDetector::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    update();
    clear();
}

void LevelDetector::setTimes (double attackMs, double releaseMs) noexcept
{
    attack = attackMs;
    release = releaseMs;
    update();
}

void LevelDetector::update() noexcept
{
    coefficientBase = -juce::MathConstants<double>::twoPi * 1000.0 / rate;
    attackCoefficient = coefficientFor (attack);
    releaseCoefficient = coefficientFor (release);
}

double LevelDetector::coefficientFor (double ms) const noexcept
{
    // At 44100 Hz, 100 ms gives e^(-0.142476 / 100), about 0.99858; a coefficient of 0 makes
    // follow return its input.
    return ms < 0.001 ? 0.0 : std::exp (coefficientBase / ms);
}
