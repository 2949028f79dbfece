#pragma once

#include "dsp/dynamics/DynamicsProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>

// The output limiter: on each channel a 4:1 compressor with a 6 dB knee 2 dB below the threshold
// (0.75 ms attack, 200 ms release) into a 5000:1 limiter at the threshold with a 2 dB knee, an
// instant attack and the user's release. Its read-out, the gain reduction in dB, rises at once to
// the largest reduction of a block and falls linearly, over at most 1 s, toward later blocks'
// maxima. Audio thread, except prepare; other threads read the read-out as published per block.
class OutputLimiter
{
public:
    // At the oversampled rate: the stages' fixed settings, detectors and read-out at 0. The
    // threshold and the release are set afterwards.
    void prepare (double sampleRate) noexcept;
    // Detectors and read-out back to 0.
    void clear() noexcept;

    // "Limiter Threshold" in dB: the compressor 2 dB below it, the limiter at it.
    void setThreshold (float decibels) noexcept;
    // "Limiter Rls" value x: the limiter releases over x pi ms, a time constant of x / 2 ms.
    void setRelease (float value) noexcept;

    // Limits channel 0, and channel 1 when there are exactly two, in place. beforeSample (i) runs
    // first for every sample and may change the threshold or the release.
    template <typename BeforeSample>
    void process (juce::AudioBuffer<double>& block, BeforeSample&& beforeSample) noexcept
    {
        const juce::ScopedNoDenormals noDenormals;
        auto* const* channels = block.getArrayOfWritePointers();
        float peak = 0.0f;
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            beforeSample (i);
            readout.getNextValue();
            peak = std::max (peak, processFrame (channels, block.getNumChannels(), i));
        }
        showReduction (peak);
        publishReadout();
    }

    // With the settings fixed for the block, a stereo block runs in passes (limitInPasses).
    void process (juce::AudioBuffer<double>& block) noexcept
    {
        if (block.getNumChannels() != 2)
            return process (block, [] (int) {});

        const juce::ScopedNoDenormals noDenormals;
        showReduction (limitInPasses (block.getWritePointer (0), block.getWritePointer (1), block.getNumSamples()));
        publishReadout();
    }

    // For samples the limiter does not process (switched off): the read-out falls toward 0.
    void advanceWhileOff (int numSamples) noexcept;

    // The read-out as of the last processed block; any thread.
    double getGainReductionDecibels() const noexcept { return publishedReadout.get(); }

    enum Stage { compressorLeft, compressorRight, limiterLeft, limiterRight };
    const DynamicsProcessor& getStage (Stage stage) const noexcept { return stages[(size_t) stage]; }
    DynamicsProcessor& getStage (Stage stage) noexcept { return stages[(size_t) stage]; }

private:
    // The frame's reduction in dB (0 or more): both stages of a channel summed, averaged over two.
    float processFrame (double* const* channels, int numChannels, int i) noexcept;
    void limitSample (double& x, Stage compressor, Stage limiter) noexcept;
    // processFrame on a stereo run, a piece at a time: both compressors over the piece, then both
    // limiters (DynamicsProcessor::processPairRun). Each stage keeps its detector in sample order,
    // so the results are processFrame's; the steps of one sample then wait on nothing but its input
    // and that detector, and the processor overlaps the samples. Returns the run's largest frame
    // reduction.
    float limitInPasses (double* left, double* right, int numSamples) noexcept;
    float reductionOf (Stage stage) const noexcept;
    void showReduction (float peak) noexcept;
    void publishReadout() noexcept;

    std::array<DynamicsProcessor, 4> stages;
    bool useAvx = false; // the stereo runs' decibel conversions in AVX vectors (set at prepare)
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> readout { 0.0 };
    // The read-out's current value, stored by the audio thread (or prepare) once per block and
    // loaded by the timer, the editor and the VST3 controller (an atomic that copies its value).
    juce::Atomic<double> publishedReadout { 0.0 };
};
