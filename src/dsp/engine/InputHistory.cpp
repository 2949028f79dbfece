/*
 * Keeps the latest input in a ring whose write position and fill count are shared by all channels,
 * so a reader can find the oldest sample by stepping back fillCount from writePosition.
 */
#include "dsp/engine/InputHistory.h"

#include <cmath>

int InputHistory::lengthForRate (double sampleRate)
{
    // Rounds up: 44100 Hz gives 705.6, so 706 samples.
    return std::max (1, (int) std::ceil (sampleRate * 0.016));
}

bool InputHistory::setSize (int numChannels, int newLength)
{
    if (numChannels == buffer.getNumChannels() && newLength == length)
        return false;

    buffer.setSize (numChannels, newLength);
    length = newLength;
    clear();
    return true;
}

void InputHistory::clear() noexcept
{
    buffer.clear();
    writePosition = 0;
    fillCount = 0;
}

template <typename Sample>
void InputHistory::record (const juce::AudioBuffer<Sample>& block) noexcept
{
    const int n = block.getNumSamples();
    if (n <= 0 || length <= 0 || buffer.getNumSamples() < length)
        return;

    // Only the tail of a long block can survive: with n = 1024 and length = 706, copying starts at
    // sample 318.
    const int count = std::min (n, length);
    const int firstSample = n - count;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* ring = buffer.getWritePointer (ch);
        const Sample* source = ch < block.getNumChannels() ? block.getReadPointer (ch, firstSample) : nullptr;
        int position = writePosition;

        for (int i = 0; i < count; ++i)
        {
            ring[position] = source != nullptr ? (double) source[i] : 0.0;
            if (++position == length)
                position = 0;
        }
    }

    // Moved only after the loop, because every channel starts from the same position.
    writePosition = (writePosition + count) % length;
    fillCount = std::min (fillCount + count, length);
}

template void InputHistory::record<float> (const juce::AudioBuffer<float>&) noexcept;
template void InputHistory::record<double> (const juce::AudioBuffer<double>&) noexcept;
