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
    template <typename Value>
    struct Coefficients
    {
        Value g {}, k {}, a {}, wHp {}, wPrev {}, wBp {};
    };
    using ChannelCoefficients = Coefficients<double>;

    // One sample through the section; Value is one channel (double) or both (DoublePair).
    template <typename Value>
    static Value tick (Value x, const Coefficients<Value>& c, Value& integrator1, Value& integrator2, Value& previousHp) noexcept
    {
        const auto hp = (x - (c.g + c.k) * integrator1 - integrator2) * c.a;
        const auto bp = c.g * hp + integrator1;
        // One of the two second terms is always zero: wBp outside shelf-band mode, wPrev in it.
        const auto y = c.wHp * hp + c.wBp * bp + c.wPrev * previousHp;
        previousHp = hp;
        integrator2 = integrator2 + 2.0 * c.g * bp;
        integrator1 = bp + c.g * hp;
        return y;
    }

    ChannelCoefficients designShelfBandAt (double frequencyHz, double designGain) const;
    ChannelCoefficients designHighPassAt (double frequencyHz) const;
    void redesign() override;

    const bool tilt;
    MatchedDesigns::TiltPoint tiltPoint = MatchedDesigns::tiltPointAt (sampleRate);
    std::array<double, 2> designGain { 1.0, 1.0 };
    std::array<ChannelCoefficients, 2> coef;
    std::vector<double> s1, s2, hpPrev;
};
