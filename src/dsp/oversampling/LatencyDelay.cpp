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
        auto* ring = storage.getWritePointer (ch);
        auto* samples = buffer.getWritePointer (ch);
        auto& write = writePosition[(size_t) ch];
        auto& read = readPosition[(size_t) ch];
        const int d = wholeDelay[(size_t) ch];

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ring[write] = samples[i];
            write = (write - 1 + capacity) % capacity;
            samples[i] = ring[(d + read) % capacity];
            read = (read - 1 + capacity) % capacity;
        }
    }
}

void LatencyDelay::clear() noexcept
{
    storage.clear();
    writePosition = {};
    readPosition = {};
}
