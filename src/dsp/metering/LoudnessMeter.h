#pragma once

#include "dsp/filters/SecondOrderIIRFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

// Short-term loudness of the processed output in LUFS (ITU-R BS.1770 K-weighting, channel weights,
// mean square over a sliding 6 s window moved in sub-blocks of 1/20 s at common rates). The audio
// thread feeds it; any thread reads the latest value.
class LoudnessMeter
{
public:
    static constexpr float nothingMeasured = -300.0f;

    LoudnessMeter();

    // Prepare time: sizes the working buffer, re-fits the filters and restarts the window.
    void prepare (const juce::dsp::ProcessSpec& spec);
    // Audio thread. A block longer than the working buffer is taken in slices.
    void process (const juce::AudioBuffer<double>& block) noexcept;

    // Any thread.
    float getShortTermLoudness() const noexcept { return shortTermLoudness.load(); }

private:
    static int subBlocksPerSecond (double sampleRate) noexcept;
    void processSlice (const juce::AudioBuffer<double>& block, int start, int length) noexcept;
    void completeSubBlock() noexcept;

    juce::AudioBuffer<double> workingBuffer;
    SecondOrderIIRFilter preFilter, rlbFilter;
    int numChannels = 0;
    int ringLength = 1, subBlockLength = 1, windowLength = 1;
    int currentSlot = 0, accumulated = 0;
    // Per channel, the sums of the squared K-weighted samples of the last sub-blocks.
    std::vector<std::vector<double>> ring;
    std::vector<double> meanSquares;
    std::vector<double> channelWeights;
    std::atomic<float> shortTermLoudness { nothingMeasured };
};
