#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

// A sine with one amplitude per channel, handed out block by block with its phase carried on, so a
// meter sees one continuous tone whatever the block sizes.
class ToneSource
{
public:
    ToneSource (double frequencyHz, double sampleRate, std::vector<double> amplitudesPerChannel)
        : step (2.0 * juce::MathConstants<double>::pi * frequencyHz / sampleRate),
          rate (sampleRate),
          amplitudes (std::move (amplitudesPerChannel))
    {
    }

    void setAmplitudes (std::vector<double> newAmplitudes) { amplitudes = std::move (newAmplitudes); }

    // The next numSamples of the tone; the buffer is reused, so keep no copy across calls.
    juce::AudioBuffer<double>& next (int numSamples)
    {
        block.setSize ((int) amplitudes.size(), numSamples, false, false, true);
        for (int i = 0; i < numSamples; ++i)
        {
            const double s = std::sin (step * (double) (position + i));
            for (int c = 0; c < block.getNumChannels(); ++c)
                block.setSample (c, i, amplitudes[(size_t) c] * s);
        }
        position += numSamples;
        return block;
    }

    // Hands `seconds` of the tone to consume (block) in blocks of blockSize.
    template <typename Consume>
    void play (double seconds, int blockSize, Consume&& consume)
    {
        for (auto remaining = (juce::int64) std::llround (seconds * rate); remaining > 0; remaining -= blockSize)
            consume (next ((int) std::min<juce::int64> (remaining, blockSize)));
    }

private:
    double step;
    double rate;
    std::vector<double> amplitudes;
    juce::int64 position = 0;
    juce::AudioBuffer<double> block;
};
