#pragma once

#include "dsp/oversampling/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

// Carries a base-rate block up to the oversampled rate and back down with a whole-sample latency.
// The oversampling filters' fractional latency is made up by a short delay at the high rate, eco
// mode 1 can be padded to report the same latency as eco mode 0, and the first block after a
// prepare or reset pre-rolls the filters with the block's first sample so the signal starts
// without a transient. Prepared while no audio runs; upsample and downsample allocate nothing.
class OversamplerStage
{
public:
    // 1, 2 or 4 for a base rate and an eco mode (0 full, 1 half, 2 none).
    static int factorFor (double sampleRate, int mode) noexcept;
    // The latency, in base-rate samples, that a stage prepared for this rate and mode reports.
    static int latencyFor (double sampleRate, int mode, bool noPad);

    void prepare (double sampleRate, int blockSize, int numChannels, int mode, bool noPad);
    void reset() noexcept;

    // Returns the block at the oversampled rate, or the input itself when the factor is 1. The
    // input holds at most the prepared block size and channel count.
    juce::dsp::AudioBlock<double> upsample (juce::dsp::AudioBlock<double> input) noexcept;
    // Brings the oversampled block last returned by upsample (processed in place) down into the
    // output, then adds the eco-mode padding.
    void downsample (juce::dsp::AudioBlock<double> output) noexcept;
    // The eco-mode padding alone, for a path that reaches the base rate without downsampling.
    void delayToMatch (juce::dsp::AudioBlock<double> block) noexcept;

    // When off, the first block after a prepare or reset starts from silent filters.
    void setPrimingEnabled (bool shouldPrime) noexcept { primingEnabled = shouldPrime; }

    int getFactor() const noexcept { return factor; }
    int getNumChannels() const noexcept { return numChannels; }
    int getBlockSize() const noexcept { return blockSize; }
    // Whole base-rate samples, the eco-mode padding included.
    int getLatency() const noexcept { return latency; }
    int getExtraLatency() const noexcept { return extraLatency; }
    // The oversampling filters' own latency in base-rate samples (fractional).
    double getRawLatency() const noexcept { return rawLatency; }
    double getOversampledRate() const noexcept { return oversampledRate; }
    int getMode() const noexcept { return mode; }

private:
    static constexpr int primingLength = 256;

    static std::unique_ptr<HalfBandOversampler> makeOversampling (int numChannels, int factor);
    static int wholeSamples (double samples) noexcept;
    static int automaticFactor (double sampleRate) noexcept;

    void prime (const juce::dsp::AudioBlock<double>& input) noexcept;
    void delayFraction (juce::dsp::AudioBlock<double> block) noexcept;

    std::unique_ptr<HalfBandOversampler> oversampling;
    int factor = 1;
    int numChannels = 2;
    int blockSize = 512;
    int latency = 0;
    int fractionalDelayLength = 0;
    double rawLatency = 0.0;
    double oversampledRate = 44100.0;
    juce::AudioBuffer<double> fractionalDelayStorage;
    juce::AudioBuffer<double> primingChunk;
    int mode = 0;
    int extraLatency = 0;
    juce::AudioBuffer<double> extraLatencyStorage;
    bool firstBlock = true;
    bool primePending = true;
    bool primingEnabled = true;
};
