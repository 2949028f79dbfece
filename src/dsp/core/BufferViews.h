#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// Views onto existing sample memory, made without allocating (JUCE keeps up to 32 channel
// pointers inside the buffer object), so stage bodies can take an AudioBuffer on the audio thread.

inline juce::AudioBuffer<double> viewOf (juce::AudioBuffer<double>& buffer, int numChannels, int startSample, int numSamples) noexcept
{
    return { buffer.getArrayOfWritePointers(), numChannels, startSample, numSamples };
}

inline juce::AudioBuffer<double> viewOf (juce::dsp::AudioBlock<double> block) noexcept
{
    std::array<double*, 2> channels {};
    const int numChannels = std::min ((int) block.getNumChannels(), (int) channels.size());
    for (int ch = 0; ch < numChannels; ++ch)
        channels[(size_t) ch] = block.getChannelPointer ((size_t) ch);
    return { channels.data(), numChannels, (int) block.getNumSamples() };
}

inline juce::dsp::AudioBlock<double> blockOf (juce::AudioBuffer<double>& buffer, int numChannels, int startSample, int numSamples) noexcept
{
    return juce::dsp::AudioBlock<double> (buffer).getSubsetChannelBlock (0, (size_t) numChannels)
                                                 .getSubBlock ((size_t) startSample, (size_t) numSamples);
}
