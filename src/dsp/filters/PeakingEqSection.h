#pragma once

#include "dsp/filters/MatchedDesigns.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>

// Designs the coefficients of one proportional bell: unity far from the centre, the peak gain at
// the centre and the square root of it at the band edges, with the gain at Nyquist taken from the
// analog prototype so the bell keeps its shape near the top of the band.
class PeakingEqSection
{
public:
    // Centre and bandwidth in radians per sample, peak gain linear.
    static MatchedDesigns::BiquadCoefficients design (double omega0, double bandwidth, double gain);

    // What the last design used and gave; readable from any thread.
    struct PublishedValues
    {
        double referenceGain, gain, rootGain, omega0, bandwidth;
        double a0, minusA1, minusA2, b0, b1, b2;
    };

    PeakingEqSection();

    void prepare (const juce::dsp::ProcessSpec& spec);

    // Limits the frequency to rate/24576 .. rate/2.125, Q to 0.1 .. 40 and the gain to 0.01 .. 5,
    // and designs again when one of them changed.
    void setParameters (double frequencyHz, double q, double gain);

    // The settings and design of another section prepared at the same rate, without designing
    // again: what setParameters with that section's inputs would give.
    void takeDesignOf (const PeakingEqSection& other);

    const MatchedDesigns::BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }
    PublishedValues getPublishedValues() const noexcept;

private:
    void updateDesign();
    void publish();

    static constexpr double referenceGain = 1.0;

    double sampleRate = 44100.0;
    double omegaPerHz = juce::MathConstants<double>::twoPi / sampleRate;
    double minFrequency = 20.0;
    double maxFrequency = 20000.0;
    double frequency = 20.0;
    double inverseQ = 0.5;
    double gain = 1.0;
    MatchedDesigns::BiquadCoefficients coefficients;

    struct AtomicValues
    {
        std::atomic<double> referenceGain { 0.0 }, gain { 0.0 }, rootGain { 0.0 }, omega0 { 0.0 }, bandwidth { 0.0 };
        std::atomic<double> a0 { 0.0 }, minusA1 { 0.0 }, minusA2 { 0.0 }, b0 { 0.0 }, b1 { 0.0 }, b2 { 0.0 };
    };
    AtomicValues published;
};
