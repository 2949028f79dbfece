#pragma once

#include "dsp/EngineConfig.h"
#include "dsp/GainStage.h"
#include "dsp/LatencyDelay.h"
#include "dsp/OversamplerStage.h"
#include "dsp/ParameterWatcher.h"
#include "dsp/StageRamp.h"
#include "processor/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <climits>

// The whole audio path of one plug-in instance. The processor owns the current engine; a
// replacement can be built and prepared on another thread and swapped in whole. The engine owns no
// parameter values: it reads the processor's mirrors on the audio thread, through references bound
// at construction.
class PluginProcessor::Engine
{
public:
    explicit Engine (PluginProcessor& owner);
    ~Engine();

    //==============================================================================
    // Sizes every buffer and stage for the base rate and largest block. Never concurrent with process.
    void prepare (double sampleRate, int blockSize, const EngineConfig& config);
    // Second step, after the caller has replayed every parameter into the engine.
    void postPrepare (double sampleRate, int blockSize, const EngineConfig& config);
    // Resets the running state of every stage without changing sizes or rates.
    void reconfigure (bool full, bool clearDryDelay);

    // Any thread: asks the audio thread to reset at its next sub-block.
    void requestReset() noexcept { resetRequest.exchange (1); }

    //==============================================================================
    // Any thread: stores what a parameter change needs recomputed, then raises its dirty flag.
    void setParameter (const juce::String& id, float value);
    // Audio thread (and prepare): takes each raised flag and applies it.
    void reconfigureIfDirty();

    //==============================================================================
    // Audio thread: processes the host block in place, bypassed or not.
    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi, bool bypassed) noexcept;

    // The length of the next sub-block when n samples remain.
    int subBlockLength (int remaining) const noexcept;
    juce::AudioPlayHead::PositionInfo offsetPosition (const juce::AudioPlayHead::PositionInfo& source) const;

    // Called once per processed chunk at the oversampled rate.
    void refreshWatchers (int numSamples) noexcept;

    //==============================================================================
    int getLatencyInSamples() const noexcept { return latency; }
    const juce::dsp::ProcessSpec& getProcessSpec() const noexcept { return spec; }
    const juce::dsp::ProcessSpec& getOversampledSpec() const noexcept { return oversampledSpec; }
    int getOversamplingFactor() const noexcept { return oversamplingFactor; }
    bool isLowRate() const noexcept { return lowRate; }
    double getProcessingRate() const noexcept { return spec.sampleRate; }
    // The limiter's smoothed gain reduction in dB; read under the processor's engine reader count.
    double getGainReductionDecibels() const noexcept { return gainReductionSmoother.getCurrentValue(); }

    // The fade after a reset or an engine install: the dry signal (or silence) for `delay` samples,
    // then a ramp of `length` samples to the processed signal.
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

    //==============================================================================
    enum RampIndex
    {
        phaseRamp, modeRamp, limiterRamp, isolRamp, mixMsRamp, deltaRamp, lpfRamp, hpfRamp,
        filter1Ramp, filter2Ramp, airRamp, satPositionRamp, filterRevRamp, numRamps
    };

    enum WatcherIndex
    {
        dilpWatcher, dihpWatcher, lpfreqWatcher, lpgainWatcher, hpfreqWatcher, hpgainWatcher,
        sechpfreqWatcher, sechpgainWatcher, classABWatcher, mixWatcher, limiterThresholdWatcher,
        limiterReleaseWatcher, numWatchers
    };

    const StageRamp& getRamp (RampIndex index) const noexcept { return ramps[(size_t) index]; }
    float getModeInUse() const noexcept { return modeInUse; }
    bool isGainHeld() const noexcept { return gainHold; }
    double getWetMixProportion() const noexcept { return wetMixProportion; }
    float getStoredMixValue() const noexcept { return mixValue.load(); }
    float getStoredDilpValue() const noexcept { return dilpValue.load(); }
    float getFirstSaturationAmount() const noexcept { return firstSaturationAmount.load(); }
    float getSecondSaturationAmount() const noexcept { return secondSaturationAmount.load(); }
    float getClassAValue() const noexcept { return classAValue.load(); }
    GainStage& getDriveGain() noexcept { return driveGain; }
    GainStage& getMainOutGain() noexcept { return mainOutGain; }
    GainStage& getDriveMsGain() noexcept { return driveMsGain; }
    GainStage& getMainOutMsGain() noexcept { return mainOutMsGain; }
    GainStage& getFilter1Gain() noexcept { return filter1Gain; }
    GainStage& getFilter2Gain() noexcept { return filter2Gain; }
    GainStage& getAirGain() noexcept { return airGain; }

    // Values set by parameter changes that a stage must recompute, each raised after its value.
    enum DirtyFlag
    {
        lpfDirty, hpfDirty, filter1DesignDirty, filter1GainDirty, filter2DesignDirty, filter2GainDirty,
        airDirty, satDirty, classADirty, mixDirty, limiterThresholdDirty, limiterReleaseDirty, numDirtyFlags
    };
    bool isDirty (DirtyFlag flag) const noexcept { return dirtyFlags[(size_t) flag].load() != 0; }

private:
    // The mirror cells the engine reads, bound once so the audio thread never looks an id up.
    struct Mirrors
    {
        explicit Mirrors (ParameterMirrors& m);

        const ParameterMirror &dilp, &dihp, &classAB, &outvol, &lpgain, &lpfreq, &hpgain, &hpfreq, &midside,
            &lshbtn, &hshbtn, &lspeakRev, &hspeakRev, &bypass, &sechpbtn, &sechpfreq, &sechpgain, &mix, &phase,
            &isobtn, &trim, &revbtn, &satorder, &lpbtn, &hpbtn, &trimraw, &outvolms, &mixms, &bellbtn1, &bellbtn2,
            &dualmonobtn, &dualbtn, &limiterOn, &limiterThreshold, &limiterRelease;
    };

    // The processor's hold-to-bypass flags, by control.
    enum StageFlag { lpfreqFlag, hpfreqFlag, dilpFlag, dihpFlag, sechpfreqFlag, mixFlag, classABFlag };

    template <typename Sample>
    void processUnsplit (juce::AudioBuffer<Sample>& buffer) noexcept;
    template <typename Sample>
    void processBypassed (juce::AudioBuffer<Sample>& buffer) noexcept;
    template <typename Sample>
    void renderView (juce::AudioBuffer<Sample>& view) noexcept;
    template <typename Sample>
    void delayDryPath (juce::AudioBuffer<Sample>& view) noexcept;

    void renderBlock (juce::AudioBuffer<double>& buffer) noexcept;
    void processBlock (juce::AudioBuffer<double>& buffer) noexcept;
    bool applyPhase (juce::AudioBuffer<double>& buffer, int numSamples) noexcept;
    void serveResetRequest (bool phaseActive) noexcept;
    void updateMode (bool phaseActive) noexcept;
    void mixWithDry (juce::AudioBuffer<double>& buffer, bool phaseActive) noexcept;
    void processStages (juce::AudioBuffer<double>& buffer) noexcept;
    void applyDrive (juce::AudioBuffer<double>& block) noexcept;
    void processFilterSection (juce::AudioBuffer<double>& view, int numBaseSamples, int offset) noexcept;
    void processEqStages (juce::AudioBuffer<double>& view, int numBaseSamples, int offset) noexcept;
    void runSaturation (juce::AudioBuffer<double>& view) noexcept;
    void processOutputSection (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& second, int offset) noexcept;
    void applyMainOutMidSide (juce::AudioBuffer<double>& main) noexcept;
    void applyMix (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& second) noexcept;
    void processLimiter (juce::AudioBuffer<double>& view) noexcept;
    void listenToDelta (juce::AudioBuffer<double>& main) noexcept;
    void prepareLatencyDelays (double sampleRate, int blockSize, int numChannels);

    // Runs a stage body under its ramp (already advanced for this block): skipped at 0, in place at
    // 1, else mixed sample by sample with its input. Returns how many samples the body processed.
    template <typename StageBody>
    int runCrossfadedStage (juce::AudioBuffer<double>& buffer, const StageRamp& ramp, StageBody&& body) noexcept;

    void applyWatcherValue (int index) noexcept;
    void setWetMixProportion (float mixAmount) noexcept;
    void resetStageRamps() noexcept;
    void snapGainsToParameters() noexcept;
    void setGainHold (bool shouldHold) noexcept;
    void raise (DirtyFlag flag) noexcept { dirtyFlags[(size_t) flag].exchange (1); }
    bool stageEnabled (StageFlag flag) const noexcept { return stageEnabledFlags[(size_t) flag].load(); }
    void sizeWorkBuffers (int blockSize);

    static bool isOn (const ParameterMirror& mirror) noexcept { return mirror.load() != 0.0f; }

    //==============================================================================
    PluginProcessor& owner;
    const Mirrors mirrors;
    std::array<std::atomic<bool>, 7>& stageEnabledFlags;
    std::array<std::atomic<int>, 2>& gainLinkFlags;

    EngineConfig config;
    juce::int32 latency = 0;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    juce::int32 maxSubBlock = 0;
    juce::int32 subBlockOffset = 0;
    juce::int32 subBlockCap = INT_MAX;

    juce::AudioBuffer<double> conversionBuffer;
    juce::AudioBuffer<double> dryBuffer;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> bypassSmoother { 0.0 };

    std::array<StageRamp, numRamps> ramps;
    // Latched types and revisions: Filter1 bell, Filter1 revision, Filter2 bell, Filter2 revision, Sat position.
    std::array<bool, 5> latches {};
    float modeInUse = 0.0f;

    juce::AudioBuffer<double> crossfadeScratch;
    juce::AudioBuffer<double> filterCrossfadeScratch;
    juce::AudioBuffer<double> deltaBuffer;
    juce::int32 processingLengthLimit = INT_MAX;

    GainStage mainOutGain, driveGain, driveMsGain, mainOutMsGain, filter1Gain, filter2Gain, airGain;

    juce::dsp::DryWetMixer<double> mixer;
    double wetMixProportion = 1.0;
    juce::AudioBuffer<double> alignedInput;
    std::array<juce::AudioBuffer<double>, 2> baseScratch;

    OversamplerStage mainOversampler;
    int oversamplingFactor = 4;
    juce::dsp::ProcessSpec oversampledSpec { 176400.0, 2048, 2 };
    juce::AudioBuffer<double> catchUpBuffer;
    juce::int32 catchUpOffset = 0;
    OversamplerStage secondOversampler;
    juce::AudioBuffer<double> secondPathTap;
    juce::AudioBuffer<double> secondPathBase;
    juce::AudioBuffer<double> plainCopy;
    bool oversamplerResetPending = false;

    LatencyDelay processedPathDelay { 500 };
    LatencyDelay dryPathDelay { 500 };
    juce::AudioBuffer<double> midBuffer;
    juce::AudioBuffer<double> sideBuffer;

    // Written on any thread by setParameter, taken on the audio thread.
    std::array<std::atomic<juce::uint8>, numDirtyFlags> dirtyFlags {};
    std::atomic<float> dilpValue { 20000.0f };
    std::atomic<float> firstSaturationAmount { 0.0f };
    std::atomic<float> secondSaturationAmount { 0.0f };
    std::atomic<float> classAValue { 0.04f };
    std::atomic<float> mixValue { 1.0f };

    std::array<ParameterWatcher, numWatchers> watchers;
    std::array<bool, numWatchers> watcherMoving {};
    std::atomic<int> resetRequest { 0 }; // any thread sets, audio thread takes
    bool gainHold = false;
    std::array<float, numWatchers> heldWatcherInputs {};
    bool heldWatcherInputsValid = false;

    struct DesignCache
    {
        float frequency = -1.0f;
        float gain = -1.0f;
        bool valid = false;
    };
    DesignCache filter1DesignCache, filter2DesignCache;

    bool lowRate = false;
    float lastLimiterThreshold = -1e9f;
    float lastLimiterRelease = -1e9f;

    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> gainReductionSmoother { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Engine)
};
