/*
 * Blends a replaced engine's output into its successor's over a fixed number of samples that may
 * span several blocks. For each block, processOutgoing runs the old engine on a copy of the input,
 * then mixInto blends the result and advances the position. The two calls must come in pairs,
 * between start and the end of the fade, because they share samplesInBlock and position.
 */
#include "processor/EngineHandoverFade.h"

#include "dsp/engine/Engine.h"

#include <cmath>

void EngineHandoverFade::prepare (double sampleRate, int numChannels)
{
    stop();
    // At 48000 Hz this gives 960 samples; the minimum of 1 keeps the division in mixInto valid.
    length = std::max (1, (int) std::floor (0.02 * sampleRate));
    outgoingOutput.setSize (std::max (2, numChannels), length);
}

void EngineHandoverFade::start (Engine& engine) noexcept
{
    outgoing = &engine;
    outgoing->retiring = true;
    position = 0;
    samplesInBlock = 0;
    active.store (true);
}

void EngineHandoverFade::stop() noexcept
{
    outgoing = nullptr;
    // Cleared after the pointer is dropped, so whoever sees the fade inactive can release the
    // engine.
    active.store (false);
}

template <typename Sample>
void EngineHandoverFade::processOutgoing (const juce::AudioBuffer<Sample>& input, juce::MidiBuffer& midi, bool bypassed) noexcept
{
    const int channels = std::min (input.getNumChannels(), outgoingOutput.getNumChannels());
    // With a length of 960 and blocks of 512, the first block fades 512 samples and the second the
    // remaining 448.
    samplesInBlock = std::min (input.getNumSamples(), length - position);

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* source = input.getReadPointer (ch);
        auto* destination = outgoingOutput.getWritePointer (ch);
        for (int i = 0; i < samplesInBlock; ++i)
            destination[i] = (double) source[i];
    }

    // Refers to outgoingOutput's own memory, so the old engine replaces the copied input with its
    // output there, ready for mixInto.
    juce::AudioBuffer<double> block (outgoingOutput.getArrayOfWritePointers(), channels, 0, samplesInBlock);
    outgoing->process (block, midi, bypassed);
}

template <typename Sample>
void EngineHandoverFade::mixInto (juce::AudioBuffer<Sample>& buffer) noexcept
{
    const int channels = std::min (buffer.getNumChannels(), outgoingOutput.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        const auto* old = outgoingOutput.getReadPointer (ch);
        for (int i = 0; i < samplesInBlock; ++i)
        {
            // The new engine's share rises from 1/960 to exactly 1 on the last sample of a
            // 960-sample fade, so the samples after it continue unmixed without a step.
            const double w = (double) (position + i + 1) / length;
            samples[i] = (Sample) (old[i] + ((double) samples[i] - old[i]) * w);
        }
    }

    position += samplesInBlock;
    if (position >= length)
        stop();
}

template void EngineHandoverFade::processOutgoing<float> (const juce::AudioBuffer<float>&, juce::MidiBuffer&, bool) noexcept;
template void EngineHandoverFade::processOutgoing<double> (const juce::AudioBuffer<double>&, juce::MidiBuffer&, bool) noexcept;
template void EngineHandoverFade::mixInto<float> (juce::AudioBuffer<float>&) noexcept;
template void EngineHandoverFade::mixInto<double> (juce::AudioBuffer<double>&) noexcept;
