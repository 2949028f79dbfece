#pragma once

#include "dsp/colour/AnalogStage.h"
#include "dsp/colour/SaturationStage.h"
#include "dsp/colour/T517.h"
#include "dsp/core/BufferViews.h"
#include "dsp/core/DSPContext.h"
#include "dsp/core/GainStage.h"
#include "dsp/core/ParameterWatcher.h"
#include "dsp/core/StageRamp.h"
#include "dsp/drift/DriftModulator.h"
#include "dsp/drift/DriftTargets.h"
#include "dsp/drift/DualMonoOffsets.h"
#include "dsp/dynamics/OutputLimiter.h"
#include "dsp/engine/ContinuitySnapshot.h"
#include "dsp/engine/EngineConfig.h"
#include "dsp/engine/EngineOwner.h"
#include "dsp/filters/DualBiquadFilter.h"
#include "dsp/filters/SvfHighPass.h"
#include "dsp/filters/SvfLowPass.h"
#include "dsp/metering/LoudnessTracker.h"
#include "dsp/oversampling/LatencyDelay.h"
#include "dsp/oversampling/OversamplerStage.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <climits>
#include <cmath>

// The whole audio path of one plug-in instance. The processor owns the current engine; a
// replacement can be built and prepared on another thread and swapped in whole. The engine owns no
// parameter values: it reads the processor's mirrors on the audio thread, through references bound
// at construction.
class Engine
{
public:
    explicit Engine (EngineOwner& owner);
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
    // The limiter's gain reduction read-out in dB; read under the processor's engine reader count.
    double getGainReductionDecibels() const noexcept { return limiter.getGainReductionDecibels(); }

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
    // Set while a replaced engine's output fades out under its successor's: it leaves the meters and
    // the host's gain-reduction read-out to the successor.
    bool retiring = false;
    WarmPlayHead warmPlayHead;
    // Set while captured or re-run input is processed: a bypass in that input then leaves the
    // saturation follower as it is.
    bool warmRerunActive = false;

    //==============================================================================
    // Warming a replacement engine and carrying slow states across (EngineWarm.cpp). Each runs on
    // the thread that owns the engine at the time: the switch thread for an engine not yet
    // installed, else the audio thread (or the timer standing in for it while no audio flows).

    // Copies the limiter detectors and the saturation follower into the continuity snapshot.
    void saveStageSnapshots() noexcept;
    // Sets every limiter detector the snapshot holds.
    void restoreStageSnapshots() noexcept;
    // Sets the saturation follower from the snapshot, with its gains at rest.
    void restoreSaturationSnapshot() noexcept;
    ContinuitySnapshot& getContinuitySnapshot() noexcept { return continuity; }

    // saveStageSnapshots, then the snapshot with both TX units' states and the drift clock.
    CapturedContinuity captureContinuity() noexcept;
    // Writes a captured continuity into this engine; the drift clock restarts at `driftClock`.
    void adoptContinuity (const CapturedContinuity& captured, juce::int64 driftClock) noexcept;

    // Runs count samples of source from start through the engine, faded in over fadeLength
    // samples; the play position is moved by positionOffset. The output is discarded.
    void warmProcess (const juce::AudioBuffer<double>& source, int start, int count, int channels,
                      int fadeLength, int positionOffset, bool bypassed) noexcept;
    // Runs the processor's input history through the engine again, ending at the present.
    void warmRerun (bool bypassed, int channels) noexcept;

    // Both TX units at their amounts at once, so an engine switched in does not fade them in.
    void settleTxAmounts() noexcept;

    const EngineConfig& getConfig() const noexcept { return config; }
    double getDualMonoFactor() const noexcept { return drift.getDepthFactor(); }
    void setDualMonoFactor (double factor) noexcept { drift.setDepthFactor (factor); }
    bool isAnalogStageSkipped() const noexcept { return analogStageSkipped; }
    juce::int64 getDriftClock() const noexcept { return drift.getNextPosition(); }
    void setDriftClock (juce::int64 position) noexcept { drift.setClock (position); }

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

    // The types and revisions in use, which change only while their band is faded out.
    enum Latch { filter1BellLatch, filter1InvLatch, filter2BellLatch, filter2InvLatch, satPositionLatch, numLatches };

    const StageRamp& getRamp (RampIndex index) const noexcept { return ramps[(size_t) index]; }
    bool getLatch (Latch latch) const noexcept { return latches[(size_t) latch]; }
    const DriftModulator& getDrift() const noexcept { return drift; }
    const LoudnessTracker& getLoudnessTracker() const noexcept { return loudnessTracker; }
    const DualMonoOffsets& getDualMono() const noexcept { return dualMono; }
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
    AnalogStage& getAnalogStage() noexcept { return analogStage; }
    // Takes the analog stage out of the chain, which it is otherwise always part of. A switch to a
    // new engine is to carry the flag over.
    void setAnalogStageSkipped (bool shouldSkip) noexcept { analogStageSkipped = shouldSkip; }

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
    template <typename SampleAt>
    void warmInChunks (int count, int channels, int fadeLength, int positionOffset, bool bypassed,
                       SampleAt&& sampleAt) noexcept;
    void processBlock (juce::AudioBuffer<double>& buffer) noexcept;
    bool applyPhase (juce::AudioBuffer<double>& buffer, int numSamples) noexcept;
    void serveResetRequest (bool phaseActive) noexcept;
    void updateMode (bool phaseActive) noexcept;
    void mixWithDry (juce::AudioBuffer<double>& buffer, bool phaseActive) noexcept;
    void processStages (juce::AudioBuffer<double>& buffer) noexcept;
    void applyDrive (juce::AudioBuffer<double>& block) noexcept;
    void processFilterSection (juce::AudioBuffer<double>& view, int numBaseSamples, int offset) noexcept;
    void processEqualiserSection (juce::AudioBuffer<double>& view, int numBaseSamples, int offset) noexcept;
    void processEqStages (juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept;
    void runSaturation (juce::AudioBuffer<double>& view) noexcept;
    void processSaturation (juce::AudioBuffer<double>& block) noexcept;
    void setSaturationAmount (float control) noexcept;
    void runClassAStage (juce::AudioBuffer<double>& buffer) noexcept;
    void processOutputSection (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& second, int offset) noexcept;
    void applyMainOutMidSide (juce::AudioBuffer<double>& main) noexcept;
    void applyMix (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& second) noexcept;
    void processLimiter (juce::AudioBuffer<double>& view, bool on, int offset) noexcept;
    void applyLimiterWatchers (int sample) noexcept;
    void setLimiterThreshold (float decibels) noexcept;
    void setLimiterRelease (float value) noexcept;
    void runAnalogStage (juce::AudioBuffer<double>& view) noexcept;
    void listenToDelta (juce::AudioBuffer<double>& main) noexcept;
    void prepareLatencyDelays (double sampleRate, int blockSize, int numChannels);
    void prepareFilterSections (int blockSize);
    void resetFilterSections() noexcept;

    // Runs a stage body under its ramp (already advanced for this block): skipped at 0, in place at
    // 1, else mixed sample by sample with its input. Returns how many samples the body processed.
    // out[k] := from[k] + (to[k] - from[k]) w, w the ramp's weight of sample k; out may be either input.
    static void blendByRamp (double* out, const double* from, const double* to, const StageRamp& ramp, int n) noexcept
    {
        for (int k = 0; k < n; ++k)
        {
            const double w = ramp.valueAt (ramp.blockStart + k + 1);
            out[k] = w <= 0.0 ? from[k] : (w >= 1.0 ? to[k] : from[k] + (to[k] - from[k]) * w);
        }
    }

    template <typename StageBody>
    int runCrossfadedStage (juce::AudioBuffer<double>& buffer, const StageRamp& ramp, StageBody&& body) noexcept;

    // The filter pair and the equaliser bands (EngineEqualiser.cpp).
    struct EqBand;
    EqBand filter1Band() noexcept;
    EqBand filter2Band() noexcept;
    void processFilterPair (juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept;
    void runRevision (bool revisionB, juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept;
    void crossfadeRevisions (juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept;
    template <typename Section>
    void runDriftingFilter (Section& section, DriftModulator::Unit unit, WatcherIndex watcher,
                            juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset, bool singlePrecision) noexcept;
    void updateBandRamp (const EqBand& band, int numSamples) noexcept;
    void updateBand (const EqBand& band) noexcept;
    void updateFilter1Band() noexcept;
    void updateFilter2Band() noexcept;
    void designBell (const EqBand& band, float frequency, float gainValue, bool inverted) noexcept;
    void processBell (const EqBand& band, juce::AudioBuffer<double>& buffer) noexcept;
    void processFilter1Shelf (juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept;
    void processFilter2Shelf (juce::AudioBuffer<double>& buffer, int numBaseSamples, int offset) noexcept;
    void shapeFilter2Band (juce::AudioBuffer<double>& band, int first, int count) noexcept;
    void scaleFilter2Band (juce::AudioBuffer<double>& band, int numBaseSamples, int offset) noexcept;
    void processAirBand (juce::AudioBuffer<double>& buffer) noexcept;
    void shapeAirBand (juce::AudioBuffer<double>& band) noexcept;
    juce::AudioBuffer<double> bandCopyOf (juce::AudioBuffer<double>& scratch, const juce::AudioBuffer<double>& input) noexcept;
    void addBand (juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& band,
                  const std::array<double, 2>& channelFactors, bool inverted) noexcept;

    // Drift and dual mono (EngineDrift.cpp).
    DriftTargets driftTargets() noexcept;
    DualMonoOffsets::Sections dualMonoSections() noexcept;
    void resetDriftState() noexcept;
    void advancePlayPosition (int numSamples) noexcept;
    void tickDrift (DriftModulator::Unit unit, juce::int64 tick) noexcept;
    void tickAllDrift (int offset, int length) noexcept;
    void updateDualMono() noexcept;

    void applyWatcherValue (int index) noexcept;
    void setWetMixProportion (float mixAmount) noexcept;
    void resetStageRamps() noexcept;
    void snapGainsToParameters() noexcept;
    void setGainHold (bool shouldHold) noexcept;
    void raise (DirtyFlag flag) noexcept { dirtyFlags[(size_t) flag].exchange (1); }
    bool stageEnabled (StageFlag flag) const noexcept { return stageEnabledFlags[(size_t) flag].load(); }
    void sizeWorkBuffers (int blockSize);

    static bool isOn (const ParameterMirror& mirror) noexcept { return mirror.load() != 0.0f; }
    // The user's "bypass" or the host's own switch: either takes the processed signal out.
    bool isBypassOn() const noexcept { return isOn (mirrors.bypass) || hostBypassFlag.load(); }
    // Whether this engine's blocks reach the meters and the host's gain-reduction read-out.
    bool reportsToOwner() const noexcept { return ! warming && ! retiring; }
    // The AIR gain of a "sechpgain" value in dB, in single precision; 0 at or below -100 dB.
    static float airGainFor (float decibels) noexcept { return decibels > -100.0f ? std::pow (10.0f, 0.05f * decibels) : 0.0f; }

    //==============================================================================
    EngineOwner& owner;
    const Mirrors mirrors;
    EngineOwner::StageEnabledFlags& stageEnabledFlags;
    EngineOwner::GainLinkFlags& gainLinkFlags;
    const std::atomic<bool>& hostBypassFlag;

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
    std::array<bool, numLatches> latches {};
    float modeInUse = 0.0f;

    juce::AudioBuffer<double> crossfadeScratch;
    juce::AudioBuffer<double> filterCrossfadeScratch;
    juce::AudioBuffer<double> deltaBuffer;
    juce::int32 processingLengthLimit = INT_MAX;

    DriftModulator drift;
    DualMonoOffsets dualMono;
    DSPContext dspContext;

    DualBiquadFilter lowPassA { FilterKind::MatchedLowPass };
    DualBiquadFilter highPassA { FilterKind::MatchedHighPass };
    LoudnessTracker loudnessTracker;

    GainStage mainOutGain, driveGain, driveMsGain, mainOutMsGain, filter1Gain, filter2Gain, airGain;

    juce::AudioBuffer<double> filter1GainScratch;
    SvfLowPass filter1Shelf;
    juce::AudioBuffer<double> filter2GainScratch;
    SvfHighPass filter2Shelf { true };
    juce::AudioBuffer<double> airGainScratch;
    SvfHighPass airShelf { true };
    SvfLowPass lowPassB;
    SvfHighPass highPassB { false };
    T_517 txStage1 { dspContext };

    juce::dsp::DryWetMixer<double> mixer;
    double wetMixProportion = 1.0;
    juce::AudioBuffer<double> alignedInput;
    T_517 txStage2 { dspContext };
    SaturationStage saturation { txStage2, owner.getSaturationActivityPeak() };
    std::array<juce::AudioBuffer<double>, 2> baseScratch;

    OversamplerStage mainOversampler;
    int oversamplingFactor = 4;
    juce::dsp::ProcessSpec oversampledSpec { 176400.0, 2048, 2 };
    juce::AudioBuffer<double> catchUpBuffer;
    int catchUpChannels = 1;
    juce::int32 catchUpOffset = 0;
    ContinuitySnapshot continuity;
    OversamplerStage secondOversampler;
    juce::AudioBuffer<double> secondPathTap;
    juce::AudioBuffer<double> secondPathBase;
    juce::AudioBuffer<double> plainCopy;
    bool oversamplerResetPending = false;
    AnalogStage analogStage;
    bool analogStageSkipped = false;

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

    DualBiquadFilter filter1Bell { FilterKind::ProportionalBell };
    DualBiquadFilter filter2Bell { FilterKind::ProportionalBell };
    // The bell gains the proportional law gave last, which the dual-mono gain offsets start from.
    float filter1BellGain = 1.0f;
    float filter2BellGain = 1.0f;

    std::array<ParameterWatcher, numWatchers> watchers;
    std::array<bool, numWatchers> watcherMoving {};
    std::atomic<int> resetRequest { 0 }; // any thread sets, audio thread takes
    bool gainHold = false;
    std::array<float, numWatchers> heldWatcherInputs {};
    bool heldWatcherInputsValid = false;

    // The last per-sample bell design; the default means that nothing has been designed yet.
    struct DesignCache
    {
        float frequency = -1.0f;
        float gain = -1.0f;
        bool inverted = false;

        bool matches (float f, float g, bool inv) const noexcept { return frequency == f && gain == g && inverted == inv; }
    };
    DesignCache filter1BellCache, filter2BellCache;

    bool lowRate = false;
    float lastLimiterThreshold = -1e9f;
    float lastLimiterRelease = -1e9f;
    OutputLimiter limiter;


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Engine)
};

//==============================================================================
template <typename StageBody>
int Engine::runCrossfadedStage (juce::AudioBuffer<double>& buffer, const StageRamp& ramp,
                                                 StageBody&& body) noexcept
{
    const int n = buffer.getNumSamples();
    const double w0 = ramp.valueAt (ramp.blockStart);
    const double w1 = ramp.valueAt (ramp.blockStart + ramp.blockLength);

    if (w0 >= 1.0 && w1 >= 1.0)
    {
        body (buffer);
        return n;
    }

    if (w0 <= 0.0 && w1 <= 0.0)
        return 0;

    // A fading-out stage runs only on the samples whose weight is still above 0.
    int wet = n;
    if (ramp.to <= 0.0)
        wet = std::max (0, std::min ({ ramp.blockLength, ramp.length - ramp.blockStart - 1, n }));

    const int channels = buffer.getNumChannels();
    crossfadeScratch.setSize (std::max (channels, crossfadeScratch.getNumChannels()),
                              std::max (n, crossfadeScratch.getNumSamples()), true, false, true);
    for (int ch = 0; ch < channels; ++ch)
        crossfadeScratch.copyFrom (ch, 0, buffer, ch, 0, n);

    if (wet > 0)
    {
        const auto savedLimit = processingLengthLimit;
        processingLengthLimit = std::min (wet, (int) savedLimit);
        auto processed = viewOf (buffer, channels, 0, wet);
        body (processed);
        processingLengthLimit = savedLimit;
    }

    for (int ch = 0; ch < channels; ++ch)
        blendByRamp (buffer.getWritePointer (ch), crossfadeScratch.getReadPointer (ch), buffer.getReadPointer (ch), ramp, n);

    return wet;
}
