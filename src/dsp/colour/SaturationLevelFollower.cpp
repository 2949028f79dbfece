/*
 * Turns the loudness of each incoming sample into a drive gain and its reciprocal makeup gain.
 * advance smooths the mean square on every call and adds one precomputed step to each gain; only
 * when the countdown is 0 does it have updateTargets derive new targets and steps. reset and
 * restore share one path that leaves the countdown at 0, so the next advance starts a fresh ramp.
 */
#include "dsp/colour/SaturationLevelFollower.h"

#include "dsp/filters/SectionHelpers.h"

#include <cmath>

namespace
{
constexpr int samplesPerUpdate = 16;
constexpr double stepFraction = 1.0 / samplesPerUpdate;
constexpr double fullLevelMeanSquare = 0.063095734448019325; // 10^-1.2, -12 dB
constexpr double zeroLevelMeanSquare = 0.001;                // -30 dB
constexpr double meanSquareLimit = 1.0e6;
constexpr double silentEnvelope = 1.0e-6;
constexpr double naturalLogOf10 = 2.302585092994046;
constexpr double largestDriveDecibels = 0.3;

// The loudness as a 0..1 level: -30 dB mean square and below is 0, -12 dB and above is 1.
double levelOf (double meanSquare) noexcept
{
    if (meanSquare >= fullLevelMeanSquare)
        return 1.0;
    // A mean square of 0.01 is -20 dB and gives (-20 + 30) / 18, about 0.56. The returns around
    // this line meet it at both ends and keep 0 away from log10.
    if (meanSquare > zeroLevelMeanSquare)
        return (10.0 * std::log10 (meanSquare) + 30.0) / 18.0;
    return 0.0;
}
} // namespace

void SaturationLevelFollower::prepare (double sampleRate) noexcept
{
    meanSquareCoefficient = std::exp (-1.0 / (0.02 * sampleRate));
    // The envelope moves once per 16 samples, so the per-sample coefficient is raised to the 16th
    // power to keep the time constant.
    attackCoefficient = std::pow (std::exp (-1.0 / (0.15 * sampleRate)), samplesPerUpdate);
    releaseCoefficient = std::pow (std::exp (-1.0 / (0.5 * sampleRate)), samplesPerUpdate);
    reset();
}

void SaturationLevelFollower::reset() noexcept
{
    restore ({});
}

void SaturationLevelFollower::advance (double meanSquare) noexcept
{
    smoothedMeanSquare = flushedState (meanSquare + meanSquareCoefficient * (smoothedMeanSquare - meanSquare));
    // A non-number left in the recursion would spoil every later value.
    if (! (smoothedMeanSquare < meanSquareLimit)) // also catches a non-number
        smoothedMeanSquare = 0.0;

    if (countdown == 0)
        updateTargets();

    --countdown;
    drive += driveStep;
    makeup += makeupStep;
}

void SaturationLevelFollower::updateTargets() noexcept
{
    // The ramp lands exactly on the previous targets.
    drive = driveTarget;
    makeup = makeupTarget;

    const auto level = levelOf (smoothedMeanSquare);
    envelope = level + (level > envelope ? attackCoefficient : releaseCoefficient) * (envelope - level);

    // The release only approaches 0, so a tiny remainder is cut off to bring the gains back to
    // exactly 1.
    if (envelope < silentEnvelope)
    {
        envelope = 0.0;
        driveTarget = 1.0;
    }
    else
    {
        // This is 10^(dB / 20): envelope 1 gives 0.3 dB, about 1.035, and 0.5 gives about 1.017.
        driveTarget = std::exp (envelope * naturalLogOf10 * largestDriveDecibels / 20.0);
    }

    makeupTarget = envelope > 0.0 ? 1.0 / driveTarget : 1.0;
    driveStep = (driveTarget - drive) * stepFraction;
    makeupStep = (makeupTarget - makeup) * stepFraction;
    // The calling advance takes the first of the 16 steps itself, so the count reaches 0 after the
    // last one.
    countdown = samplesPerUpdate;
}

SaturationLevelFollower::Snapshot SaturationLevelFollower::getSnapshot() const noexcept
{
    return { smoothedMeanSquare, envelope, drive, makeup, driveTarget, makeupTarget };
}

void SaturationLevelFollower::restore (const Snapshot& snapshot) noexcept
{
    smoothedMeanSquare = snapshot.meanSquare;
    envelope = snapshot.envelope;
    drive = snapshot.drive;
    makeup = snapshot.makeup;
    driveTarget = snapshot.driveTarget;
    makeupTarget = snapshot.makeupTarget;
    driveStep = 0.0;
    makeupStep = 0.0;
    countdown = 0;
}
