#pragma once

#include "dsp/EngineConfig.h"
#include "processor/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <climits>
#include <optional>

// The whole audio path of one plug-in instance. The processor owns the current engine; a
// replacement can be built and prepared on another thread and swapped in whole. The engine owns no
// parameter values: it reads the processor's mirrors on the audio thread.
class PluginProcessor::Engine
{
public:
    explicit Engine (PluginProcessor& owner);
    ~Engine();

    // Sizes every buffer and stage for the base rate and largest block. Never concurrent with process.
    void prepare (double sampleRate, int blockSize, const EngineConfig& config);
    // Second step, after the caller has replayed every parameter into the engine.
    void postPrepare (double sampleRate, int blockSize, const EngineConfig& config);
    // Resets the running state of every stage without changing sizes or rates.
    void reconfigure (bool full, bool clearDryDelay);

    // Any thread: asks the audio thread to reset at its next sub-block.
    void requestReset() noexcept { resetRequest.exchange (1); }

    // Any thread: stores what a parameter change needs recomputed and raises its dirty flag.
    void setParameter (const juce::String& id, float value);
    // Audio thread (and prepare): consumes the dirty flags.
    void reconfigureIfDirty();

    // Audio thread: processes the host block in place.
    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept;

    int getLatencyInSamples() const noexcept { return latency; }
    const juce::dsp::ProcessSpec& getProcessSpec() const noexcept { return spec; }
    const juce::dsp::ProcessSpec& getOversampledSpec() const noexcept { return oversampledSpec; }
    int getOversamplingFactor() const noexcept { return oversamplingFactor; }
    bool isLowRate() const noexcept { return lowRate; }
    double getProcessingRate() const noexcept { return spec.sampleRate; }

    // The fade after a reset or an engine install: silence for `delay` samples, then a ramp.
    struct StartupFade
    {
        bool active = false;
        bool fromSilence = false;
        juce::int32 elapsed = 0;
        juce::int32 delay = 0;
        juce::int32 length = 1;
    };
    StartupFade startupFade;

    // The host position a background pre-roll runs against (a copy, or none).
    class WarmPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override { return position; }
        juce::Optional<PositionInfo> position;
    };

    bool warming = false;
    WarmPlayHead warmPlayHead;

private:
    void sizeWorkBuffers (int blockSize);

    PluginProcessor& owner;
    ParameterMirrors& mirrors;
    std::array<std::atomic<bool>, 7>& stageEnabledFlags;
    std::array<std::atomic<int>, 2>& gainLinkFlags;
    const InputHistory& inputHistory;

    EngineConfig config;
    juce::int32 latency = 0;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    juce::int32 maxSubBlock = 0;
    juce::int32 subBlockOffset = 0;
    juce::int32 subBlockCap = INT_MAX;

    juce::AudioBuffer<double> conversionBuffer;
    juce::AudioBuffer<double> dryBuffer;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> bypassSmoother { 0.0 };

    float modeInUse = 0.0f;
    // Latched types and revisions: Filter1 bell, Filter1 revision, Filter2 bell, Filter2 revision, Sat position.
    std::array<bool, 5> latches {};

    juce::AudioBuffer<double> crossfadeScratch;
    juce::AudioBuffer<double> filterCrossfadeScratch;
    juce::AudioBuffer<double> deltaBuffer;
    juce::int32 processingLengthLimit = INT_MAX;

    juce::dsp::DryWetMixer<double> mixer;
    juce::AudioBuffer<double> alignedInput;
    std::array<juce::AudioBuffer<double>, 2> baseScratch;

    int oversamplingFactor = 4;
    juce::dsp::ProcessSpec oversampledSpec { 176400.0, 2048, 2 };
    juce::AudioBuffer<double> catchUpBuffer;
    juce::AudioBuffer<double> secondPathTap;
    juce::AudioBuffer<double> secondPathBase;
    juce::AudioBuffer<double> plainCopy;
    bool oversamplerResetPending = false;
    juce::AudioBuffer<double> midBuffer;
    juce::AudioBuffer<double> sideBuffer;

    std::atomic<int> resetRequest { 0 };
    bool gainHold = false;
    bool lowRate = false;
    float lastLimiterThreshold = -1e9f;
    float lastLimiterRelease = -1e9f;

    // The limiter's gain reduction in dB, smoothed; read by the processor and the editor.
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> gainReductionSmoother { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Engine)
};
