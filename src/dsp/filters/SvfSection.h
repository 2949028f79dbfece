#pragma once

#include "dsp/core/DoublePair.h"
#include "dsp/filters/MatchedDesigns.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

// The settings both state-variable sections share: a frequency that dual mono splits into
// (1 + offset) for channel 0 and (1 - offset) for channel 1, and the low-rate flag that selects
// the design for processing rates without headroom above the audio band. Every change redesigns;
// a frequency that is not finite is ignored, so the section keeps a design it can run.
class SvfSection
{
public:
    SvfSection() = default;
    SvfSection (const SvfSection&) = default;
    SvfSection& operator= (const SvfSection&) = default;
    virtual ~SvfSection() = default;

    void setFrequency (double frequencyHz);
    void setOffset (double offset);
    void setLowRateDesign (bool useLowRateDesign);

    double getFrequency() const noexcept { return frequency; }

protected:
    virtual void redesign() = 0;

    // Also works out what the rate fixes of every design.
    void setSampleRate (double rate);

    double channelFrequency (size_t channel) const noexcept { return frequency * (channel == 0 ? 1.0 + offset : 1.0 - offset); }

    // For the channels that have state, at most the buffer's: channels 0 and 1 together through
    // runPair (left samples, right samples) when both run, any other through run (channel, design
    // index, samples); channels past the second run the second channel's design.
    template <typename RunPair, typename Run>
    static void forEachChannelPaired (juce::AudioBuffer<double>& buffer, size_t stateChannels, int startSample, int numSamples,
                                      RunPair&& runPair, Run&& run) noexcept
    {
        if (numSamples <= 0)
            return;

        const auto channels = std::min (static_cast<size_t> (buffer.getNumChannels()), stateChannels);
        size_t first = 0;
        if (channels >= 2)
        {
            runPair (buffer.getWritePointer (0, startSample), buffer.getWritePointer (1, startSample));
            first = 2;
        }
        for (size_t channel = first; channel < channels; ++channel)
            run (channel, std::min<size_t> (channel, 1), buffer.getWritePointer (static_cast<int> (channel), startSample));
    }

    double sampleRate = 44100.0;
    double frequency = 1000.0;
    double q = 0.7071067811865476;
    double offset = 0.0;
    bool lowRateDesign = false;
    MatchedDesigns::PoleShape shape = MatchedDesigns::poleShapeFor (sampleRate, q);
};
