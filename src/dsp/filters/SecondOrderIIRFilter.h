#pragma once

#include "dsp/filters/MatchedDesigns.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// A biquad given by its coefficients at 48 kHz and re-fitted to any other rate through the analog
// prototype they stand for (low, band and high gains over a second-order denominator, pre-warped at
// the same corner). Direct form II per channel; outputs within +-1e-8 become 0.
class SecondOrderIIRFilter
{
public:
    using Coefficients = MatchedDesigns::BiquadCoefficients;

    explicit SecondOrderIIRFilter (const Coefficients& designedAt48k) noexcept;

    // Prepare time: coefficients for the rate (48 kHz keeps the given ones), zeroed states.
    void prepare (double sampleRate, int numChannels);
    // Audio thread: filters the first min(prepared, block) channels in place.
    void process (const juce::dsp::AudioBlock<double>& block) noexcept;

    const Coefficients& getCoefficients() const noexcept { return inUse; }

private:
    const Coefficients designed;
    Coefficients inUse;
    double q = 0.0, highGain = 0.0, bandGain = 0.0, lowGain = 0.0;
    double prewarpAngle = 0.0;
    int numChannels = 0;
    std::vector<double> w1, w2;
};
