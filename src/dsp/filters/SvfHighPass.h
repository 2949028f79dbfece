#pragma once

#include "dsp/filters/SvfSection.h"

#include <array>
#include <vector>

// Matched high-pass as a topology-preserving state-variable filter. With tilt it carries the
// first-order correction that keeps a high shelf close to its prototype near the top of the band.
// At low rates (shelf-band mode) it outputs instead the band of a high shelf fitted for the
// shelf's own gain, which the caller scales by that gain and adds to the input.
class SvfHighPass : public SvfSection
{
public:
    explicit SvfHighPass (bool withTilt);

    // Sizes the state for the channel count, clears it and designs.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // The shelf gains each channel's band is fitted for (shelf-band mode only); redesigns on change.
    // Settings that are not finite are ignored.
    void setDesignGains (double gain0, double gain1);
    void setFrequencyAndDesignGains (double frequencyHz, double gain0, double gain1);

    // Channels beyond the prepared count are left untouched.
    void process (juce::AudioBuffer<double>& buffer, int startSample, int numSamples) noexcept;

private:
    struct ChannelCoefficients
    {
        double g = 0.0, k = 0.0, a = 0.0, wHp = 0.0, wPrev = 0.0, wBp = 0.0;
    };

    ChannelCoefficients designShelfBandAt (double frequencyHz, double designGain) const;
    ChannelCoefficients designHighPassAt (double frequencyHz) const;
    void redesign() override;

    const bool tilt;
    MatchedDesigns::TiltPoint tiltPoint = MatchedDesigns::tiltPointAt (sampleRate);
    std::array<double, 2> designGain { 1.0, 1.0 };
    std::array<ChannelCoefficients, 2> coef;
    std::vector<double> s1, s2, hpPrev;
};
