/*
 * Delays the first two channels of a buffer by whole samples, each through its own ring with its
 * own write position and delay. setDelay turns a request into an index offset that process adds to
 * the write position, so a delay of 2.7 acts as 2. Clearing empties the rings and rewinds the
 * positions but keeps the delays.
 */
#include "dsp/oversampling/LatencyDelay.h"

#include <cmath>

LatencyDelay::LatencyDelay (int maximumDelay)
    : capacity (std::max (4, maximumDelay + 1))
{
    storage.setSize (2, capacity);
    storage.clear();
}

void LatencyDelay::prepare (double newSampleRate, int, int)
{
    sampleRate = newSampleRate;
    capacity = std::max (4, (int) sampleRate);
    storage.setSize (2, capacity);
    clear();
}

void LatencyDelay::setDelay (double samples, int channel)
{
    const double clamped = juce::jlimit (0.0, (double) (capacity - 1), samples);

    for (int ch = 0; ch < 2; ++ch)
    {
        if (channel == -1 || channel == ch)
        {
            delay[(size_t) ch] = clamped;
            wholeDelay[(size_t) ch] = (int) std::floor (clamped);
        }
    }
}

void LatencyDelay::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const int channels = std::min (2, buffer.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
    {
        // The ring is written downward; the sample d places above the one just written is d old.
        auto* ring = storage.getWritePointer (ch);
        auto* samples = buffer.getWritePointer (ch);
        const int d = wholeDelay[(size_t) ch];
        int position = writePosition[(size_t) ch];

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Written before the read, so a delay of 0 returns the sample itself.
            ring[position] = samples[i];
            const int delayed = position + d;
            // With capacity 4, position 3 and d 2, index 5 wraps to 1, written two samples
            // earlier.
            samples[i] = ring[delayed < capacity ? delayed : delayed - capacity];
            position = position > 0 ? position - 1 : capacity - 1;
        }

        writePosition[(size_t) ch] = position;
    }
}

void LatencyDelay::clear() noexcept
{
    storage.clear();
    writePosition = {};
}
