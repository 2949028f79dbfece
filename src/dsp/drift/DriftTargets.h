#pragma once

#include "dsp/core/GainStage.h"
#include "dsp/drift/DriftModulator.h"
#include "dsp/filters/DualBiquadFilter.h"
#include "dsp/filters/SvfHighPass.h"
#include "dsp/filters/SvfLowPass.h"

#include <atomic>

// What each drift unit moves when it takes a new factor: a filter frequency (redesigned at once) or
// the Filter2 gain (jumping, without a glide), set to its parameter value times the factor. Holds
// references to the engine's sections and the processor's parameter mirrors; audio thread only.
struct DriftTargets
{
    void operator() (DriftModulator::Unit unit, double factor) const noexcept;

    DualBiquadFilter& lowPassA;
    SvfLowPass& lowPassB;
    SvfHighPass& filter2Shelf;
    GainStage& filter2Gain;
    DualBiquadFilter& highPassA;
    SvfHighPass& highPassB;
    SvfLowPass& filter1Shelf;

    const std::atomic<float>& dilp;
    const std::atomic<float>& dihp;
    const std::atomic<float>& lpfreq;
    const std::atomic<float>& hpfreq;
    const std::atomic<float>& hpgain;
};

// A drifting section whose frequency parameter glides: before sample i of [first, first + count)
// runs, the section takes the frequency factor × values[i] when that differs from its own (rounded
// to single precision first when asked). values[i] is the watcher's value for buffer sample i.
template <typename Section>
void driftAutomatedDesign (Section& section, juce::AudioBuffer<double>& buffer, int first, int count,
                           const double* values, double factor, bool singlePrecision) noexcept
{
    using Frequency = decltype (section.getFrequency());

    for (int i = first; i < first + count; ++i)
    {
        const auto drifted = factor * values[i];
        const auto frequency = static_cast<Frequency> (singlePrecision ? (double) (float) drifted : drifted);

        if (frequency != section.getFrequency())
            section.setFrequency (frequency);

        section.process (buffer, i, 1);
    }
}
