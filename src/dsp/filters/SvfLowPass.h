#pragma once

#include "dsp/filters/SvfSection.h"

#include <array>
#include <vector>

// Matched low-pass as a trapezoidal state-variable filter: it takes each new design at once and
// stays stable when redesigned every sample. At low rates it runs the two-point design.
class SvfLowPass : public SvfSection
{
public:
    // Sizes the state for the channel count, clears it and designs.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // Channels beyond the prepared count are left untouched.
    void process (juce::AudioBuffer<double>& buffer, int startSample, int numSamples) noexcept;

private:
    template <typename Value>
    struct Coefficients
    {
        Value a1 {}, a2 {}, a3 {}, m0 {}, m1 {}, m2 {};
    };
    using ChannelCoefficients = Coefficients<double>;

    // One sample through the section; Value is one channel (double) or both (DoublePair).
    template <typename Value>
    static Value tick (Value x, const Coefficients<Value>& c, Value& s1, Value& s2) noexcept
    {
        const auto u = x - s2;
        const auto band = c.a1 * s1 + c.a2 * u;
        const auto low = s2 + c.a2 * s1 + c.a3 * u;
        s1 = 2.0 * band - s1;
        s2 = 2.0 * low - s2;
        return c.m0 * x + c.m1 * band + c.m2 * low;
    }

    ChannelCoefficients designAt (double frequencyHz) const;
    void redesign() override;

    std::array<ChannelCoefficients, 2> coef;
    std::vector<double> ic1, ic2;
};
