#pragma once

#include "dsp/filters/MSmoother.h"
#include "dsp/filters/PeakingEqSection.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

enum class FilterKind
{
    ProportionalBell = 6,
    MatchedLowPass = 9,
    MatchedHighPass = 10
};

// Two channels of coefficient-gliding biquads: channel 0 and channel 1 may run slightly different
// designs (frequency and gain offsets), and every redesign glides in without a click.
class DualBiquadFilter
{
public:
    explicit DualBiquadFilter (FilterKind kind);

    // The smoothing rate is the rate divided by the square of an oversampling factor above 1, so
    // the glide lasts about as long at every rate.
    void prepare (const juce::dsp::ProcessSpec& spec, int oversamplingFactor);

    // 0 Hz or below is used as 5 Hz.
    void setFrequency (float frequencyHz);
    // Channel 0 at (1 + offset), channel 1 at (1 - offset) times the frequency.
    void setFreqOffset (float offset);
    // Per channel design gain (1 + offset) times the gain.
    void setGainOffsets (float offset0, float offset1);
    void setGain (float linearGain);
    void setQ (float q);
    // All bell settings at once, with one redesign (the same result as the single setters).
    void setBell (float frequencyHz, float q, float linearGain, float gainOffset0, float gainOffset1);
    // Low-pass only: the two-point design for low processing rates.
    void setLowRateDesign (bool useLowRateDesign);

    // Channels 0 and 1 only; further channels are left untouched.
    void process (juce::AudioBuffer<double>& buffer) noexcept;
    void process (juce::AudioBuffer<double>& buffer, int startSample, int numSamples) noexcept;

    // Clears the states; the next coefficient set takes effect at once.
    void reset() noexcept;

    float getFrequency() const noexcept { return frequency[0]; }
    // The per-sample glide rate of the coefficient sets.
    double getSmoothingStep() const noexcept { return biquad[0].getSmoothingStep(); }

private:
    void redesign();
    MatchedDesigns::BiquadCoefficients designChannel (size_t channel);
    MatchedDesigns::BiquadCoefficients designSecondChannel (const MatchedDesigns::BiquadCoefficients& first);

    static float usableFrequency (float frequencyHz) noexcept { return frequencyHz <= 0.0f ? 5.0f : frequencyHz; }

    const FilterKind kind;
    double sampleRate = 44100.0;
    std::array<float, 2> frequency { 100.0f, 100.0f };
    std::array<float, 2> q { 0.707f, 0.707f };
    MatchedDesigns::PoleShape shape = MatchedDesigns::poleShapeFor (sampleRate, q[0]); // both channels share Q
    std::array<float, 2> gain { 1.0f, 1.0f };
    std::array<float, 2> freqOffset {};
    std::array<float, 2> gainOffset {};
    std::array<MSmoother, 2> biquad;
    std::array<PeakingEqSection, 2> bell;
    bool bellReady = false;
    bool lowRateDesign = false;
};
