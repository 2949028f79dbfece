/*
 * Derives the opposite channel offsets for dual mono and pushes them into the filter sections.
 * update works out the on/off state, the scale and the band and saturation factors; when it
 * returns true, applyTo must follow so the sections match. Both rely on the stored scale, which is
 * zero while off, so the same path also clears the offsets.
 */
#include "dsp/drift/DualMonoOffsets.h"

#include <cmath>

bool DualMonoOffsets::update (int channels, float dualMonoSwitch, float modeInUse, double depthFactor) noexcept
{
    const bool wanted = channels > 1 && dualMonoSwitch > 0.5f && static_cast<int> (modeInUse) == 0;
    const int newState = wanted ? on : off;
    // A new depth factor alone changes nothing; it is picked up at the next state change or after
    // reset.
    if (newState == state)
        return false;

    state = newState;
    // Must be set before the band factors below, since offset() multiplies by it.
    scale = wanted ? depthFactor : 0.0;

    filter1Band = opposite (offset (filter1BellEntry));
    filter2Band = opposite (offset (filter2BellEntry));

    const double driveDecibels = wanted ? driveOffsetDecibels * depthFactor : 0.0;
    saturationDrive = { std::pow (10.0, driveDecibels / 20.0), std::pow (10.0, -driveDecibels / 20.0) };
    // Makeup undoes only half the drive in decibels: at depth factor 1, drives of about 1.00577
    // and 0.99426 get makeups of about 0.99713 and 1.00288.
    saturationMakeup = { 1.0 / std::sqrt (saturationDrive[0]), 1.0 / std::sqrt (saturationDrive[1]) };
    return true;
}

void DualMonoOffsets::applyTo (const Sections& sections, float filter1BellGain, float filter2BellGain) const
{
    sections.highPassA.setFreqOffset (static_cast<float> (offset (highPassEntry)));
    sections.lowPassA.setFreqOffset (static_cast<float> (offset (lowPassEntry)));

    sections.highPassB.setOffset (offset (highPassEntry));
    sections.lowPassB.setOffset (offset (lowPassEntry));
    sections.filter1Shelf.setOffset (offset (filter1FrequencyEntry));
    sections.filter2Shelf.setOffset (offset (filter2FrequencyEntry));

    // Each bell shares its frequency entry with the shelf of the same filter, so the two shift
    // together.
    sections.filter1Bell.setFreqOffset (static_cast<float> (offset (filter1FrequencyEntry)));
    sections.filter2Bell.setFreqOffset (static_cast<float> (offset (filter2FrequencyEntry)));
    applyBellGainOffsets (sections.filter1Bell, filter1BellEntry, filter1BellGain);
    applyBellGainOffsets (sections.filter2Bell, filter2BellEntry, filter2BellGain);
}

DualMonoOffsets::GainOffsets DualMonoOffsets::bellGainOffsets (Entry entry, float bellGain) const noexcept
{
    const double p = offset (entry);
    // The negated comparison also catches a NaN gain.
    if (p == 0.0 || ! (bellGain > 0.0f))
        return {};

    // A gain of 2 with p = 0.005 gives about +0.00347 and -0.00346; a gain of 1 gives zero for
    // both.
    return { static_cast<float> (std::pow ((double) bellGain, p) - 1.0), static_cast<float> (std::pow ((double) bellGain, -p) - 1.0) };
}

void DualMonoOffsets::applyBellGainOffsets (DualBiquadFilter& bell, Entry entry, float bellGain) const
{
    const auto offsets = bellGainOffsets (entry, bellGain);
    bell.setGainOffsets (offsets.channel0, offsets.channel1);
}
