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
    struct ChannelCoefficients
    {
        double a1 = 0.0, a2 = 0.0, a3 = 0.0, m0 = 0.0, m1 = 0.0, m2 = 0.0;
    };

    ChannelCoefficients designAt (double frequencyHz) const;
    void redesign() override;

    std::array<ChannelCoefficients, 2> coef;
    std::vector<double> ic1, ic2;
};
