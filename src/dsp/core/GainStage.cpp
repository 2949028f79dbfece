/*
 * Multiplies a buffer by a gain that moves smoothly to its latest target. Each block takes the
 * target from an atomic, then either ramps straight across the block or, with a parameter
 * attached, steps sample by sample through normalised positions and maps them back to gains. Reset
 * requests wait in another atomic until the next gliding block serves them. link compares the
 * targets of two gains with those of its previous call and can make one follow the other, which
 * replaces the follower's own glide until the leader's path ends.
 */
#include "dsp/core/GainStage.h"

#include "dsp/core/GlideStep.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// Held in an atomic int whose initial value, 1, is gainSnap, so a first gliding block starts at
// its target.
enum GainResetRequest { noGainReset = 0, gainSnap = 1, gainSnapWithCrossfade = 2 };

constexpr float floorDecibels = -100.0f;

// 10^(dB / 20) in single precision; 0 at or below the floor.
double decibelsToGain (double decibels) noexcept
{
    return juce::Decibels::decibelsToGain ((float) decibels, floorDecibels);
}

// 20 log10 (gain) in single precision; the floor at or below it.
float gainToDecibels (float gain) noexcept
{
    return juce::Decibels::gainToDecibels (gain, floorDecibels);
}
} // namespace

void GainStage::attachParameter (double rate, juce::RangedAudioParameter* parameterToFollow)
{
    // A step covers 1/(0.005 rate) of the remaining distance, within limits that would cross the
    // whole range in 80 ms at the fastest and 1 s at the slowest. At 44100 Hz the crossfade lasts
    // floor(220.5) = 220 samples.
    glideRate = followRate = 1.0 / (0.005 * rate);
    maximumStep = followMaximumStep = 1.0 / (0.08 * rate);
    minimumStep = followMinimumStep = 1.0 / rate;
    crossfadeLength = crossfadePosition = std::max ((int) std::floor (0.005 * rate), 1);
    following = false;
    partner = nullptr;
    parameter = parameterToFollow;
    resetRequest.store (gainSnap);
}

void GainStage::setTarget (float value) noexcept
{
    if (std::isfinite (value))
        targetValue.store (value);
}

void GainStage::snapTo (float v) noexcept
{
    if (! std::isfinite (v))
        return;

    // With previous, target and in-use values equal, the block ramp finds nothing to ramp, even
    // during a hold. The request goes last, so a block that takes it finds the new target.
    previousValue.store (v);
    targetValue.store (v);
    valueInUse = v;
    resetRequest.store (gainSnap);
}

void GainStage::requestCrossfadeReset() noexcept
{
    // The exchange succeeds only when nothing is pending, so a waiting plain snap is not turned
    // into a crossfade.
    int expected = noGainReset;
    resetRequest.compare_exchange_strong (expected, gainSnapWithCrossfade);
}

void GainStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    if (parameter != nullptr)
        processGlide (buffer);
    else
        processBlockRamp (buffer);
}

void GainStage::processGlide (juce::AudioBuffer<double>& buffer) noexcept
{
    // Reads and clears the request in one step; a request also lets a new target through a hold.
    const int request = resetRequest.exchange (noGainReset);
    if (! hold || request != noGainReset)
        valueInUse = targetValue.load();

    const double d = valueInUse;
    glideTarget = normalised (valueInUse);
    serveResetRequest (request, glideTarget);
    previousValue.store (valueInUse);

    // At rest the whole buffer takes one gain, with no per-sample work.
    if (glideCurrent == glideTarget && crossfadePosition >= crossfadeLength && ! following)
    {
        lastGain = d;
        buffer.applyGain (d);
        return;
    }

    const int numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double h = crossfaded (following ? nextFollowGain (d) : nextGlideGain (d));
        lastGain = h;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= h;
    }
}

// A plain snap leaves the glide at rest, so the block then sets the last gain itself.
void GainStage::serveResetRequest (int request, double position) noexcept
{
    if (request == noGainReset)
        return;

    following = false;
    partner = nullptr;
    glideCurrent = position;
    // lastGain still holds the gain of the last sample already played, so the crossfade starts
    // without a jump.
    crossfadeStart = lastGain;
    crossfadePosition = request == gainSnapWithCrossfade ? 0 : crossfadeLength;
}

// Tracks the leader's glide in the leader's normalised space and covers the same fraction of
// this gain's own decibel distance as the leader has covered of its own.
double GainStage::nextFollowGain (double restingGain) noexcept
{
    // Steps its own copy of the leader's glide, so the order in which the two gains are processed
    // does not matter.
    followCurrent = glideStep (followCurrent, followTarget, followRate, followMaximumStep, followMinimumStep);

    if (followCurrent == followTarget)
    {
        ownCurrentDb = ownTargetDb;
        following = false;
        partner = nullptr;
        return restingGain;
    }

    const double leaderDb = decibelsAlong (*partnerParameter, followCurrent);
    const double leaderDistance = partnerTargetDb - partnerStartDb;
    // A leader going from -20 to -10 dB and now at -15 is halfway, so a gain going from -12 to -6
    // is put at -9. A leader with almost no distance would divide by zero, so the target is taken
    // at once.
    ownCurrentDb = std::abs (leaderDistance) < 1e-12
                       ? ownTargetDb
                       : ownStartDb + (leaderDb - partnerStartDb) / leaderDistance * (ownTargetDb - ownStartDb);

    // Also true when the start is not a number.
    const bool ownGainMoves = ownStartDb != ownTargetDb;
    return ownGainMoves ? decibelsToGain (ownCurrentDb) : restingGain;
}

double GainStage::nextGlideGain (double restingGain) noexcept
{
    if (glideCurrent != glideTarget)
    {
        glideCurrent = glideStep (glideCurrent, glideTarget, glideRate, maximumStep, minimumStep);
        if (glideCurrent != glideTarget)
            return gainAt (glideCurrent);
    }

    // On landing, the exact target gain is returned rather than one that went through the
    // normalised range and back.
    return restingGain;
}

double GainStage::crossfaded (double gain) noexcept
{
    if (crossfadePosition < crossfadeLength)
    {
        // Counting first gives the new gain a weight of 1/length on the first sample and makes the
        // last one exactly the new gain.
        ++crossfadePosition;
        if (crossfadePosition < crossfadeLength)
            return crossfadeStart + ((double) crossfadePosition / (double) crossfadeLength) * (gain - crossfadeStart);
    }

    return gain;
}

void GainStage::processBlockRamp (juce::AudioBuffer<double>& buffer) noexcept
{
    if (! hold)
        valueInUse = targetValue.load();

    const double p = previousValue.load();
    const double q = valueInUse;
    previousValue.store (valueInUse);

    if (p == q)
    {
        buffer.applyGain (q);
        return;
    }

    // Silence needs no ramp, and the previous value is already stored, so the next block starts
    // from the right gain.
    if (buffer.hasBeenCleared())
        return;

    const int n = buffer.getNumSamples();
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        // The ramp stops one step short of q, where the next block begins: from 0 to 1 over 4
        // samples gives 0, 0.25, 0.5, 0.75.
        for (int k = 0; k < n; ++k)
            samples[k] *= p + k * (q - p) / n;
    }
}

void GainStage::link (GainStage& a, GainStage& b, bool force) noexcept
{
    if (a.parameter == nullptr || b.parameter == nullptr)
        return;

    const float va = a.targetValue.load();
    const float vb = b.targetValue.load();
    // A first call counts as a change but only records the values, since bothPrimed is still
    // false.
    const bool changedA = ! (a.linkPrimed && sameValue (va, a.lastLinkedValue));
    const bool changedB = ! (b.linkPrimed && sameValue (vb, b.lastLinkedValue));
    const bool bothPrimed = a.linkPrimed && b.linkPrimed;

    a.lastLinkedValue = va;
    b.lastLinkedValue = vb;
    a.linkPrimed = b.linkPrimed = true;

    if (a.hold || b.hold || ! bothPrimed || ! (changedA || changedB))
        return;

    // A new target ends the old coupling first; otherwise isBusy would refuse the new one below.
    if (a.partner == &b)
        a.endFollow();
    if (b.partner == &a)
        b.endFollow();

    if (! (changedA && changedB) && ! force)
        return;

    if (a.isBusy() || b.isBusy())
        return;

    const double na = a.normalised (va);
    const double nb = b.normalised (vb);
    // Distance each gain still has to glide, in its own normalised range.
    const double ga = std::abs (na - a.glideCurrent);
    const double gb = std::abs (nb - b.glideCurrent);
    if (ga == 0.0 && gb == 0.0)
        return;

    // The gain with the smaller move follows; on a tie b follows.
    if (ga < gb)
        a.follow (b, vb, nb, va, na);
    else
        b.follow (a, va, na, vb, nb);
}

void GainStage::follow (const GainStage& leader, float leaderValue, double leaderPosition,
                        float ownValue, double ownPosition) noexcept
{
    partner = &leader;
    partnerParameter = leader.parameter;
    followCurrent = leader.glideCurrent;
    followTarget = leaderPosition;
    partnerStartDb = leader.decibelsAt (leader.glideCurrent);
    partnerTargetDb = gainToDecibels (leaderValue);
    ownTargetDb = gainToDecibels (ownValue);

    // A gain already resting at its target takes the target's decibels directly, so rounding
    // through the range cannot make it seem to move.
    const bool restingThere = glideCurrent == glideTarget && ownPosition == glideCurrent;
    ownStartDb = ownCurrentDb = restingThere ? ownTargetDb : decibelsAt (glideCurrent);

    // The gain's own glide is parked at the target, so it has nothing left to do when following
    // ends.
    glideCurrent = glideTarget = ownPosition;
    following = true;
}

bool GainStage::isBusy() const noexcept
{
    return following || crossfadePosition < crossfadeLength || resetRequest.load() != noGainReset;
}

// Leaves the gain where the coupling had taken it; the next block glides on from there.
void GainStage::endFollow() noexcept
{
    if (! following)
        return;

    following = false;
    partner = nullptr;
    // Both ends are set to the position reached; the next block loads the real target.
    glideCurrent = glideTarget = normalised ((float) decibelsToGain (ownCurrentDb));
}

double GainStage::decibelsAt (double position) const noexcept
{
    // A plain gain has no normalised space.
    jassert (parameter != nullptr);
    return parameter != nullptr ? decibelsAlong (*parameter, position) : (double) floorDecibels;
}

double GainStage::decibelsAlong (const juce::RangedAudioParameter& law, double position) noexcept
{
    const float gain = law.getNormalisableRange().convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, position));
    return gainToDecibels (gain);
}

bool GainStage::sameValue (double a, double b) noexcept
{
    // Comparing bits tells 0.0 from -0.0; a non-number never equals even itself, so it always
    // counts as changed.
    std::uint64_t bitsA, bitsB;
    std::memcpy (&bitsA, &a, sizeof (a));
    std::memcpy (&bitsB, &b, sizeof (b));
    return bitsA == bitsB && ! std::isnan (a);
}

double GainStage::normalised (float value) const noexcept
{
    // Needs a parameter: callers run only on the gliding path or after link has checked for one.
    return parameter->getNormalisableRange().convertTo0to1 (value);
}

double GainStage::gainAt (double position) const noexcept
{
    return parameter->getNormalisableRange().convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, position));
}

