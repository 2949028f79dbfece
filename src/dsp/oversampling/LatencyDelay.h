#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// A whole-sample delay line for the first two channels of a base-rate buffer, used to line the dry
// signal and the loudness path up with the oversampled (delayed) processed signal. Audio thread;
// prepared while no audio runs.
class LatencyDelay
{
public:
    explicit LatencyDelay (int maximumDelay);

    // Capacity becomes one second of audio at the rate; everything is cleared.
    void prepare (double sampleRate, int blockSize, int numChannels);
    // Channel -1 sets both channels. Clamped to 0 ... capacity - 1 and used as whole samples.
    void setDelay (double samples, int channel = -1);
    // Delays channels 0 and 1 in place; further channels pass unchanged.
    void process (juce::AudioBuffer<double>& buffer) noexcept;
    void clear() noexcept;

    int getDelay (int channel) const noexcept { return wholeDelay[(size_t) channel]; }

private:
    double sampleRate = 44100.0;
    juce::AudioBuffer<double> storage;
    std::array<int, 2> writePosition {};
    std::array<double, 2> delay {};
    std::array<int, 2> wholeDelay {};
    int capacity;
};
