/*
 * Runs two channels through one biquad each and redesigns both coefficient sets on setting
 * changes. The setters store their values per channel and call redesign, which designs channel 0,
 * copies or separately computes channel 1, and hands both sets to the MSmoother objects. Those
 * sets wait there until the next process call, where the smoothers glide to them while filtering.
 * prepare must come first, since it supplies the sample rate and the smoothing step.
 */
#include "dsp/filters/DualBiquadFilter.h"

#include "dsp/filters/SectionHelpers.h"

#include <algorithm>

DualBiquadFilter::DualBiquadFilter (FilterKind filterKind) : kind (filterKind) {}

void DualBiquadFilter::prepare (const juce::dsp::ProcessSpec& spec, int oversamplingFactor)
{
    sampleRate = spec.sampleRate;
    // The shape depends on both rate and Q, so it has to be refreshed here and in setQ before
    // redesign reads it.
    shape = MatchedDesigns::poleShapeFor (sampleRate, q[0]);

    auto smoothingSpec = spec;
    if (oversamplingFactor > 1)
        smoothingSpec.sampleRate /= static_cast<double> (oversamplingFactor * oversamplingFactor);

    for (auto& b : biquad)
        b.prepare (smoothingSpec);

    if (kind == FilterKind::ProportionalBell)
    {
        for (auto& b : bell)
            b.prepare (spec);
        // Must be set before the redesign below, which otherwise returns early for a bell. Bell
        // setters called earlier only store their values, and this redesign picks them up.
        bellReady = true;
    }

    redesign();
    reset();
}

void DualBiquadFilter::setFrequency (float frequencyHz)
{
    frequency.fill (usableFrequency (frequencyHz));
    redesign();
}

void DualBiquadFilter::setFreqOffset (float offset)
{
    // An offset of 0.01 at 1000 Hz designs channel 0 at 1010 Hz and channel 1 at 990 Hz.
    freqOffset = { offset, -offset };
    redesign();
}

void DualBiquadFilter::setGainOffsets (float offset0, float offset1)
{
    gainOffset = { offset0, offset1 };
    redesign();
}

void DualBiquadFilter::setGain (float linearGain)
{
    gain.fill (linearGain);
    redesign();
}

void DualBiquadFilter::setQ (float newQ)
{
    q.fill (newQ);
    shape = MatchedDesigns::poleShapeFor (sampleRate, q[0]);
    redesign();
}

void DualBiquadFilter::setBell (float frequencyHz, float newQ, float linearGain, float gainOffset0, float gainOffset1)
{
    frequency.fill (usableFrequency (frequencyHz));
    q.fill (newQ); // a bell has no matched poles to reshape
    gain.fill (linearGain);
    gainOffset = { gainOffset0, gainOffset1 };
    redesign();
}

void DualBiquadFilter::setLowRateDesign (bool useLowRateDesign)
{
    if (updateSetting (lowRateDesign, useLowRateDesign))
        redesign();
}

MatchedDesigns::BiquadCoefficients DualBiquadFilter::designChannel (size_t channel)
{
    const float designFrequency = (1.0f + freqOffset[channel]) * frequency[channel];
    const float designGain = (1.0f + gainOffset[channel]) * gain[channel];
    // At 48000 Hz this limit is 22848 Hz. The low-pass gets the unclamped value instead: its
    // design clamps the poles itself, and its two-point fit uses the true frequency for the
    // prototype.
    const float clampedFrequency = std::min (designFrequency, static_cast<float> (0.476 * sampleRate));

    switch (kind)
    {
        case FilterKind::MatchedLowPass:
            return MatchedDesigns::designLowPass (shape, designFrequency, lowRateDesign);
        case FilterKind::MatchedHighPass:
            return MatchedDesigns::designHighPass (shape, clampedFrequency);
        case FilterKind::ProportionalBell:
            bell[channel].setParameters (clampedFrequency, q[channel], designGain);
            return bell[channel].getCoefficients();
    }

    return {};
}

MatchedDesigns::BiquadCoefficients DualBiquadFilter::designSecondChannel (const MatchedDesigns::BiquadCoefficients& first)
{
    // Exact comparison is enough, because the setters fill frequency, Q and gain with one value
    // for both channels. A zero frequency offset is stored as 0 and -0, which compare equal.
    const auto sameInputs = frequency[0] == frequency[1] && q[0] == q[1] && gain[0] == gain[1]
                         && freqOffset[0] == freqOffset[1] && gainOffset[0] == gainOffset[1];
    if (! sameInputs)
        return designChannel (1);

    // The second bell section still takes (and publishes) the design it runs.
    if (kind == FilterKind::ProportionalBell)
        bell[1].takeDesignOf (bell[0]);

    return first;
}

void DualBiquadFilter::redesign()
{
    // A bell designs nothing before its first preparation.
    if (kind == FilterKind::ProportionalBell && ! bellReady)
        return;

    // Without dual-mono offsets both channels share one design.
    const auto first = designChannel (0);
    // Has to follow the design of channel 0, because a bell with equal inputs takes over what
    // bell[0] has just computed.
    const auto second = designSecondChannel (first);

    biquad[0].setCoefficients (first.b0, first.b1, first.b2, 1.0, first.a1, first.a2);
    biquad[1].setCoefficients (second.b0, second.b1, second.b2, 1.0, second.a1, second.a2);
}

void DualBiquadFilter::process (juce::AudioBuffer<double>& buffer) noexcept
{
    process (buffer, 0, buffer.getNumSamples());
}

void DualBiquadFilter::process (juce::AudioBuffer<double>& buffer, int startSample, int numSamples) noexcept
{
    // An empty block leaves a waiting design untouched, so it is still taken by the next block
    // that has samples.
    if (numSamples <= 0)
        return;

    const auto channels = std::min (buffer.getNumChannels(), static_cast<int> (biquad.size()));
    if (channels == 2)
    {
        MSmoother::processPair (biquad[0], biquad[1], buffer.getWritePointer (0, startSample),
                                buffer.getWritePointer (1, startSample), numSamples);
        return;
    }

    // With a mono buffer only biquad[0] runs; biquad[1] keeps its state and its waiting set.
    for (int channel = 0; channel < channels; ++channel)
        biquad[static_cast<size_t> (channel)].process (buffer.getWritePointer (channel, startSample), numSamples);
}

void DualBiquadFilter::reset() noexcept
{
    for (auto& b : biquad)
        b.reset();
}
