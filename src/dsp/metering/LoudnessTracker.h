#pragma once

#include "dsp/metering/KWeightingFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// K-weighted energies of the dry input, of the processed signal and of the processed signal against
// the dry input lined up with it: what gain compensation needs to match output and input loudness.
// The audio thread sums them per 100 ms step, smooths them over about 0.4 s and then 1.5 s, and
// publishes them through a sequence lock that any thread reads without blocking the audio thread.
class LoudnessTracker
{
public:
    enum State { nothingMeasured = 0, collecting = 1, ready = 2 };
    enum Value { inputEnergy, processedEnergy, crossEnergy, alignedEnergy, numValues };
    enum class Tap { input, processed };

    using Values = std::array<double, numValues>;

    struct Statistics
    {
        int state = nothingMeasured;
        juce::uint32 generation = 0;
        Values values {};
    };

    // A reader gives up after this many attempts that met the writer busy.
    static constexpr int maxReadAttempts = 64;

    //==============================================================================
    // Prepare time. glideSeconds: the time constant of the filters' coefficient glide; changes are
    // discarded for five of them.
    void setup (double sampleRate, int blockSize, int numChannels, double glideSeconds);
    // Prepare time, after setup: forgets everything measured and publishes "nothing measured".
    void clearStatistics (juce::uint32 currentGeneration) noexcept;

    //==============================================================================
    // Audio thread, per block: beginBlock, measure (input), the stage chain, measure (processed),
    // then accumulate of the dry block delayed to line up with the processed one.
    void beginBlock (int numSamples, juce::uint32 currentGeneration) noexcept;
    void measure (const juce::AudioBuffer<double>& block, Tap tap) noexcept;
    void accumulate (const juce::AudioBuffer<double>& alignedBlock) noexcept;
    // Starts a new warm-up; statistics measured before stay readable, marked as collecting.
    void resetStatistics() noexcept;

    //==============================================================================
    // Any thread: a consistent copy of the published statistics; false when every attempt met the
    // writer busy.
    bool read (Statistics& result) const noexcept;

    int getStepLength() const noexcept { return stepLength; }
    int getSettleSteps() const noexcept { return settleSteps; }

private:
    using FilterSet = std::array<KWeightingFilter, 2>;

    void clearFilters() noexcept;
    void accumulateCaptured (const juce::AudioBuffer<double>& alignedBlock, int numSamples, int numChannels) noexcept;
    void countUncaptured (const juce::AudioBuffer<double>& alignedBlock, int numSamples, int numChannels) noexcept;
    void addToStep (int numSamples) noexcept;
    void completeStep() noexcept;
    // Warm-up, then smoothing; true when the averages are ready to publish.
    bool learnStep (const Values& step) noexcept;
    void publish (int state, const Values& values) noexcept;

    double sampleRate = 44100.0;
    int channels = 2;
    int capacity = 0;
    int stepLength = 4410;
    double shortCoeff = 0.0, longCoeff = 0.0;
    int settleSteps = 1;

    FilterSet inputFilter, processedFilter, alignedFilter;
    juce::AudioBuffer<double> inputCapture, processedCapture;

    int pending = 0;
    bool captureOk = false;
    juce::uint32 generation = 0;

    int stepFill = 0;
    Values sums {};
    bool stepIncomplete = false;
    bool resetRequest = false;
    int skipSteps = 1;

    bool warmingUp = true;
    Values warmupSums {};
    int warmupCount = 0;
    Values shortAvg {}, longAvg {};
    bool isReady = false;
    Statistics lastPublished;

    // Written only by the audio thread; the sequence is odd while a set is being written.
    struct Shared
    {
        std::atomic<juce::uint32> sequence { 0 };
        std::atomic<int> state { nothingMeasured };
        std::atomic<juce::uint32> generation { 0 };
        std::array<std::atomic<double>, numValues> values {};
    };
    Shared shared;
};
