#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Oversampling by 2 or 4 with cascaded half-band FIR stages: the same equiripple designs, latency
// and output as juce::dsp::Oversampling<double> with filterHalfBandFIREquiripple at maximum
// quality and no integer-latency delay, computed polyphase. Each stage works on the even taps
// alone (a half-band's other taps are zero but the centre, whose branch is a plain delay), sums
// them in JUCE's order so the result is the same to the last bit, and runs several outputs at
// once in vector registers (AVX where the processor has it). Built and initialised while no audio
// runs; processing allocates nothing.
class HalfBandOversampler
{
public:
    // Which vector instructions the stages use: AVX where the processor has it, or the SSE2 that
    // every x86-64 processor has (the output is the same).
    enum class Instructions { fastest, baseline };

    // numStages 1 oversamples by 2, numStages 2 by 4.
    HalfBandOversampler (size_t numChannels, size_t numStages, Instructions = Instructions::fastest);

    void initProcessing (size_t maximumNumberOfSamplesBeforeOversampling);
    void reset() noexcept;

    // The stages' latency in base-rate samples (fractional), as JUCE reports it.
    double getLatencyInSamples() const noexcept { return latency; }
    size_t getOversamplingFactor() const noexcept { return (size_t) 1 << stages.size(); }

    // Returns the oversampled block, which holds the input's channels and stays valid until the
    // next call. The input holds at most the initialised number of samples and channels.
    juce::dsp::AudioBlock<double> processSamplesUp (const juce::dsp::AudioBlock<const double>& input) noexcept;
    // Brings the block last returned by processSamplesUp (processed in place) down into output.
    void processSamplesDown (juce::dsp::AudioBlock<double>& output) noexcept;

private:
    // The nonzero outer taps of a half-band design, first tap first: tap j sits 2 (n - j) + 1
    // places from the centre, whose tap is 1/2.
    struct HalfBand
    {
        std::vector<double> outerTaps;
        int order = 0;

        int numOuterTaps() const noexcept { return (int) outerTaps.size(); }
        // How far apart, in samples of one phase, the two inputs of the first tap pair lie.
        int span() const noexcept { return 2 * numOuterTaps() - 1; }
    };

    static HalfBand design (double normalisedTransitionWidth, double stopbandDecibels);

    // One factor of 2. Upward, the work rows hold the history and the block at the lower rate and
    // output holds the result at the higher rate; downward, evenWork and oddWork hold the two
    // phases of the higher rate.
    struct Stage
    {
        HalfBand up, down;
        std::vector<double> upTaps; // up's outer taps doubled: the zero stuffing halves the gain
        juce::AudioBuffer<double> work, output, evenWork, oddWork;
    };

    void upsample (Stage&, const double* input, int channel, int numSamples) const noexcept;
    void downsample (Stage&, const double* input, double* output, int channel, int numSamples) const noexcept;

    std::vector<Stage> stages;
    size_t numChannels;
    double latency = 0.0;
    int maximumBlockSize = 0;
    bool useAvx = false;
};
