/*
 * Stores the settings shared by the state-variable sections and calls the derived section's
 * redesign.
 */
#include "dsp/filters/SvfSection.h"

#include "dsp/filters/SectionHelpers.h"

#include <cmath>

void SvfSection::setFrequency (double frequencyHz)
{
    if (! std::isfinite (frequencyHz))
        return;

    frequency = frequencyHz;
    redesign();
}

void SvfSection::setSampleRate (double rate)
{
    sampleRate = rate;
    // Does not redesign: the caller does that once everything else that depends on the rate is
    // set.
    shape = MatchedDesigns::poleShapeFor (sampleRate, q);
}

void SvfSection::setOffset (double newOffset)
{
    if (updateSetting (offset, newOffset))
        redesign();
}

void SvfSection::setLowRateDesign (bool useLowRateDesign)
{
    if (updateSetting (lowRateDesign, useLowRateDesign))
        redesign();
}
