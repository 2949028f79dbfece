#pragma once

#include "dsp/colour/StageProfileRecord.h"
#include "dsp/engine/ContinuitySnapshot.h"
#include "dsp/engine/EngineConfig.h"
#include "dsp/engine/EngineOwner.h"
#include "dsp/engine/InputHistory.h"
#include "dsp/engine/ParameterMirrors.h"
#include "dsp/metering/ActivityPeak.h"
#include "dsp/metering/GridMeterProcessor.h"
#include "presetbank/PresetRecords.h"
#include "presetbank/PresetTarget.h"
#include "processor/ABSlotStore.h"
#include "processor/BlockFifo.h"
#include "processor/EngineHandoverFade.h"
#include "processor/GainCompensationRecords.h"
#include "processor/HostBypassParameter.h"
#include "processor/OfflineTransportTracker.h"
#include "processor/ParameterLaws.h"
#include "processor/ZUVGainReductionExtension.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Engine;

// The one object per plug-in instance that the host talks to: buses, parameters and their mirrors,
// the current engine, and the audio entry. Threads: the host's audio thread (processBlock*), the
// message thread (timer 10, editor), and whatever thread the host constructs, prepares and saves on.
class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer,
                        public juce::VST3ClientExtensions,
                        public EngineOwner,
                        public PresetTarget
{
public:
    using Engine = ::Engine;

    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 3.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    // One program, named: hosts and validators take an unnamed program for a fault.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback (int timerID) override;

    // True when JUCE's LV2 build step loads the plug-in only to describe it (its window included):
    // such a run must leave the user's settings and preset bank alone.
    static bool isDescribeOnlyRun();

    // True while audio blocks are arriving: a block started within max(250 ms, 3 block lengths).
    // Lock-free, any thread.
    bool isAudioRunning() const noexcept;

    // Whether the audio is bypassed: by the "bypass" parameter, or by the host's own switch where the
    // host keeps one apart from the parameters (LV2). Lock-free, any thread.
    bool isBypassed() const noexcept;
    bool isHostBypassed() const noexcept { return hostBypass->isOn(); }
    // The rule behind it, in wrapping 32-bit milliseconds.
    static bool isAudioRunningAt (juce::uint32 now, juce::uint32 lastBlockStart, int blockDurationMs) noexcept;

    // Audio-thread and prepare-time reset of the engine's running state.
    void resetEngineState (bool full, bool withFade, bool clearDryDelay);
    // The 2 ms fade from the dry signal after a reset, starting once the engine's latency has passed.
    void armResetFade (Engine& engine) noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept override { return valueTreeState; }
    const juce::StringArray& getParameterIdList() const noexcept { return parameterIdList; }
    // What a text typed for a float parameter reads as by the parameter's own text form, before
    // the range limits it and before a value that is not finite is replaced: the window tells the
    // user about a number out of range. NaN for an id without such a form. Any thread.
    double readTypedValue (const juce::String& id, const juce::String& text) const;
    const juce::NormalisableRange<float>* findParameterRange (const juce::String& id) const override;
    // The framework's name of the plug-in format ("VST3", "LV2", "Standalone", ...) and of the
    // operating system, both fixed at construction.
    const juce::String& getWrapperTypeName() const noexcept { return wrapperTypeName; }
    const juce::String& getSystemName() const noexcept { return systemName; }
    ParameterMirrors& getMirrors() noexcept override { return mirrors; }
    const InputHistory& getInputHistory() const noexcept override { return inputHistory; }
    Engine& getCurrentEngine() noexcept { return *currentEngine; }
    GridMeterProcessor& getMeterProcessor() noexcept override { return meterProcessor; }

    // Hold-to-bypass of single controls (message thread): "lpfreq", "hpfreq", "dilp", "dihp",
    // "sechpfreq", "mix" and "classAB" have a flag; every other id reads as enabled.
    void setStageEnabledFlag (const juce::String& id, bool on);
    bool getStageEnabledFlag (const juce::String& id) const;

    // True while the user drags Main Out; the editor may read and clear it.
    bool takeMainOutGestureFlag() noexcept { return mainOutGesture.exchange (false); }

    // Parameters whose change does not change the signal that gain compensation compares.
    static bool isGccNeutralParameter (const juce::String& id);

    juce::uint32 getGccStatisticsGeneration() const noexcept override { return gccStatisticsGeneration.load(); }
    juce::uint32 getParameterGeneration() const noexcept { return parameterGeneration.load(); }

    // The limiter's smoothed gain reduction in dB, from the published engine (any thread).
    float readLimiterGainReduction() noexcept;
    // The saturation and analog stages' highest activity (0..1) since the last take, leaving 0; the
    // audio thread raises them. Any one reader thread (the editor's meter panel).
    float takeSaturationActivityPeak() noexcept { return saturationActivityPeak.take(); }
    float takeAnalogActivityPeak() noexcept { return analogActivityPeak.take(); }
    // The reduction in dB the timer last reported to hosts (any thread).
    float getReportedGainReduction() const noexcept { return reportedGainReduction.load(); }
    // The hidden "GR" parameter's proportion for a reduction in dB (limited to 0..35): the share of
    // the level lost, as VST3 hosts get it, or else a perceptual scale.
    static float gainReductionProportion (float decibels, bool asLostShare) noexcept;

    // VST3 hosts reach the gain-reduction extension through the controller query.
    juce::VST3ClientExtensions* getVST3ClientExtensions() noexcept { return gainReductionExtension.get(); }
    int32_t queryIEditController (const Steinberg::TUID iid, void** obj) override;

    //==============================================================================
    // Gain compensation (GCC): one click sets Main Out so that the output is as loud as the input.
    // Message thread.
    LoudnessStats readLoudnessStats();
    // The Main Out level in dB that matches the loudness; false when there is none.
    bool solveGccGainDb (const LoudnessStats& stats, float& decibels) const;
    // Writes Main Out like a user gesture; requireArmed consumes the armed request first.
    bool applyGccGain (const LoudnessStats& stats, bool requireArmed);
    // The GCC button: applies ready statistics, or arms a request while they are collecting.
    bool triggerGcc();
    GccDisplay getGccDisplay();
    bool isGccArmed() const noexcept { return gccArmed.load(); }
    // True while GCC itself writes Main Out, so the editor's Drive/Main Out link lets it pass.
    bool isGccWriting() const noexcept { return gccWriting.load(); }
    float getLastSolvedGccDb() const noexcept { return lastSolvedDb.load(); }
    static constexpr float noSolvedLevel = -1.0e9f;
    // Tests replace the millisecond clock that times an armed request; empty means the real one.
    void setGccClock (std::function<double()> millisecondsNow) { gccClock = std::move (millisecondsNow); }

    // The sample rate of the last prepareToPlay, 0 before the first (any thread).
    double getPreparedSampleRate() const noexcept override { return preparedSampleRate.load(); }

    // Clamps the "dilp" mirror to what the current sample rate allows (20, 22 or 40 kHz) and
    // returns that limit.
    float updateLowPassLimit() override;
    float getLowPassLimit() const noexcept override { return lowPassLimit.load(); }
    // What the editor's LPF knob may show, from getLowPassMinimum() to getLowPassLimit(), and the
    // HPF knob's range: the ranges of "dilp" and "dihp".
    float getLowPassMinimum() const;
    juce::Range<float> getHighPassRange() const;

    // Editor side of the Drive/Main Out link: pair 0 links Drive with Main Out, 1 Drive MS with Main Out MS.
    void setGainLink (int pair, bool on) noexcept;

    // Eco mode 0 (full oversampling), 1 (half) or 2 (none); any other value asks for 1. persist
    // makes it the default of new instances. Message thread. A prepared processor changes engines
    // on the next tick of its timer, in the background (or at once when rendering offline).
    void setEcoMode (int mode, bool persist);
    int getRequestedEcoMode() const noexcept { return requestedEcoMode.load(); }
    int getRunningEcoMode() const noexcept { return runningEcoMode.load(); }
    // The engine switch, as the timer and the audio thread see it (EngineSwitchState).
    int getEngineSwitchState() const noexcept { return engineSwitchState.load(); }
    int getEngineSwitchFailureCount() const noexcept { return failureCount.load(); }
    // The timer's engine-switch step: supervision, clean-up and the synchronous path. Message thread.
    void superviseEngineSwitch();
    // While unprepared, tells the host the latency of the requested eco mode. Message thread.
    void updateLatency();
    // Counts every preset application and state restore that reset the engine.
    int getResetGeneration() const noexcept { return resetGeneration.load(); }

    //==============================================================================
    // The preset lock guards the current preset, the baseline, the go-back record, the pending slot
    // seed and every write of ours to the state tree. Lock order: the preset lock, then the
    // value-tree state's own lock, then the engine-switch lock; never the other way round.
    juce::CriticalSection& getPresetLock() noexcept { return presetLock; }

    // Current-preset bookkeeping; each takes the preset lock.
    void setCurrentPresetFile (const juce::File& file, const juce::String& name);
    void setCurrentPreset (const juce::File& file, const juce::String& name, juce::int64 lastWriteMs) override;
    // Path, name and time as an A/B switch or a go back restores them; the missing pair stays.
    void setCurrentPresetIdentity (const PresetIdentity& identity);
    juce::String getCurrentPresetName();
    juce::File getCurrentPresetPath();
    juce::int64 getCurrentPresetTime();
    PresetIdentity getCurrentPresetIdentity() override;
    void forgetCurrentPresetFile();
    // Records a loaded file that has gone, with the name and time it had (0: no time recorded).
    void setMissingPresetPath (const juce::File& file, const juce::String& name, juce::int64 lastWriteMs = 0);
    // That file, while the current name is still the one it had.
    juce::File getMissingPresetPath() override;
    WalkNeighbours getWalkNeighbours() override;
    void setWalkNeighbours (const WalkNeighbours& neighbours) override;
    std::map<juce::String, float> getBaselineValues();
    // Counts preset loads and session restores; a replacement read before either is refused.
    int getBaselineGeneration();
    void replaceBaselineIfUnchanged (const std::map<juce::String, float>& values, int generation);
    void clearStateBeforeLoad();
    // Drops the go-back record when its file, or the current file, is file or lies inside it.
    void dropStateBeforeLoadFor (const juce::File& file);
    // Makes the A/B identities and the go-back record follow a renamed or moved file or folder, and
    // the missing file and the walk's neighbours a folder they lie in.
    void rewritePresetPaths (const juce::File& oldFile, const juce::File& newFile);

    //==============================================================================
    // Presets applied to and captured from the parameters. Message thread.
    static bool isNonPresetParameter (const juce::String& id);
    // 1 (MID) or 2 (SIDE) when a stereo input runs in that mode, else 0.
    int getRole() const;
    PresetData capturePreset (const juce::String& name, const juce::String& note, bool noRole) const;
    // The A/B snapshot: the preset parameters without "bypass", no extras.
    PresetData captureCurrentState() const;
    // Sets every preset parameter the record holds, each so that its value comes back bit-exact.
    void setParameterValues (const PresetData& preset);
    // Loads a preset: parameters it lacks return to their defaults, except "bypass" and "midside".
    void applyPreset (const PresetData& preset, const juce::String& name) override;
    // Sets only the channel mode that a preset was saved in.
    void applyPresetMode (const PresetData& preset);
    void refreshAfterPresetLoad();
    void rememberStateBeforeLoad() override;
    // Undoes the last preset load; false when there is nothing to go back to.
    bool restoreStateBeforeLoad();
    // Loads the bank's Default once per instance (the editor calls it under AAX): it becomes the
    // current preset, file and all, as a load from the bank makes it.
    void loadStartupDefaultOnce();

    // The start-up message the editor shows once (taken and cleared under the preset lock), with the
    // word about a damaged settings file that waits for a window, which the first window to ask takes.
    juce::String takePendingEditorMessage();

    //==============================================================================
    // The A/B slots (message thread).
    ABSlotStore& getABSlotStore() noexcept { return abSlots; }
    std::map<juce::String, float> captureSlotValues() const { return abSlots.captureParameterValues(); }
    // After a state change: keeps a B that holds a setting of its own, else seeds both slots.
    void reseedSlotsIfChanged (const juce::String& name, const std::map<juce::String, float>& newValues,
                               const std::map<juce::String, float>& compareValues);
    // True when some slot value differs from its compare value by more than 1e-5 of max(|v|, 1).
    static bool slotValuesDiffer (const std::map<juce::String, float>& slotValues,
                                  const std::map<juce::String, float>& compareValues);

    //==============================================================================
    // The state tree as the editor uses it; each takes the preset lock.
    // True while the state is a new instance's own: no session was restored into it and it carries
    // no sign of an earlier editor (no width, no "VERSION" child).
    bool isFreshInstanceState();
    // The width an older session kept as an "EXTRA" child, as text; empty when there is none.
    juce::String getStoredEditorWidth();
    // "value" of the first child of the given type and id (ignoring case), else "InvalidTree".
    juce::var readStateProperty (const juce::String& id, const juce::String& type);
    // Stores value as "value" of every child of the given type and id (ignoring case), or appends
    // one; the tree's listeners hear of the change.
    void writeStateProperty (const juce::var& value, const juce::String& id, const juce::String& type);
    // The window width kept as the state's root property "qv_q19_width" (0 when there is none). A
    // write of the width it already holds changes nothing and notifies no one.
    int readEditorWidthProperty();
    void writeEditorWidthProperty (int width);
    // The window width of the last restored session, 0 when it had none (any thread).
    int getRestoredEditorWidth() const noexcept { return restoredEditorWidth.load(); }

    //==============================================================================
    // What the editor keeps in the processor between its windows. Message thread.
    // The sample rate the editor last adapted to (44100 until it first does).
    int getEditorSampleRate() const noexcept { return editorSampleRate; }
    void setEditorSampleRate (int rate) noexcept { editorSampleRate = rate; }
    // The version text the state carried before the editor stamped its own.
    void setStampedVersion (const juce::String& version) { stampedVersion = version; }
    juce::String getStampedVersion() const { return stampedVersion; }
    // Whether the bank browser last showed its favourites; not part of the session state.
    bool browserFavouritesView = false;

    // Raised when state the host cannot see as a parameter changed (a resize, the eco mode); the
    // control surface takes it and tells the host. Any thread.
    void raiseHostStateChanged() noexcept { hostStateChanged.store (true); }
    bool takeHostStateChanged() noexcept { return hostStateChanged.exchange (false); }

    static constexpr int processorTimerId = 10;

private:
    // Runs the slot re-seed of a restore made off the message thread, on the message thread. The
    // host may delete the processor on another thread meanwhile: the re-seed runs whole under the
    // preset lock, and stop() (first thing in the destructor) waits for a running one and bars more.
    class SlotSeeder final : public juce::AsyncUpdater
    {
    public:
        explicit SlotSeeder (PluginProcessor& p) : owner (p) {}
        ~SlotSeeder() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;
        void stop();

    private:
        PluginProcessor& owner;
        bool stopped = false; // guarded by the preset lock
    };

    // Disarms GCC when "outvol" moves or a gesture on it starts, unless GCC itself writes it, and
    // keeps the Main Out gesture flag. Runs on whichever thread moves "outvol".
    class GCCTargetWatcher final : public juce::AudioProcessorParameter::Listener
    {
    public:
        explicit GCCTargetWatcher (PluginProcessor& p) : owner (p) {}
        void parameterValueChanged (int, float) override;
        void parameterGestureChanged (int, bool starting) override;

    private:
        PluginProcessor& owner;
    };

    // A whole new state disarms GCC and forgets the last solved level. Runs on whichever thread
    // replaces the state.
    class GCCStateWatcher final : public juce::ValueTree::Listener
    {
    public:
        explicit GCCStateWatcher (PluginProcessor& p) : owner (p) {}
        void valueTreeRedirected (juce::ValueTree&) override;

    private:
        PluginProcessor& owner;
    };

    static BusesProperties stereoInOut();

    template <typename Sample>
    void processBlockInternal (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi, bool bypassed);

    void trackOfflineTransport (int numSamples, bool bypassed);

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                           const juce::String& name, const ParameterMirror* mirror,
                           ValueToText valueToText, TextToValue textToValue);
    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                            const juce::String& name, const ParameterMirror* mirror,
                            float start, float end, float interval, float skew,
                            ValueToText valueToText, TextToValue textToValue, int versionHint);
    void addLawParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                          const juce::String& name, const ParameterMirror* mirror,
                          juce::NormalisableRange<float> range, ValueToText valueToText, TextToValue textToValue);

    void ensureDefaultPreset();
    void requestEngineReset();
    void putSwitchesOnTheirStates();
    void reseedAfterRestore (const juce::String& name, std::map<juce::String, float> seedValues,
                             std::map<juce::String, float> compareValues);
    void restoreCurrentPreset (const juce::ValueTree& state);
    bool restoreState (const void* data, int sizeInBytes);

    // Steps owned by GCC, gain-reduction reporting and the engine switch, reduced to what exists of
    // those parts so far.
    void disarmGccForNewState();
    void pollGcc();
    double gccNowMs() const;
    void addGccWatchers();
    void removeGccWatchers();
    void publishGainReductionFromTimer();
    void pushGainReductionToHost (int numSamples) noexcept override;

    // What only the engine reads (EngineOwner).
    StageEnabledFlags& getStageEnabledFlags() noexcept override { return stageEnabledFlags; }
    GainLinkFlags& getGainLinkFlags() noexcept override { return gainLinkFlags; }
    const std::atomic<bool>& getHostBypassFlag() const noexcept override { return hostBypass->getFlag(); }
    void disarmGcc() noexcept override { gccArmed.store (false); }
    ActivityPeak& getSaturationActivityPeak() noexcept override { return saturationActivityPeak; }
    ActivityPeak& getAnalogActivityPeak() noexcept override { return analogActivityPeak; }
    double getHostSampleRate() const noexcept override { return getSampleRate(); }
    juce::AudioPlayHead* getHostPlayHead() const noexcept override { return getPlayHead(); }
    static int latencyForEcoMode (int ecoMode, double sampleRate);
    void installStageProfile();

    //==============================================================================
    // The engine switch (EngineSwitching.cpp).
    class SwitchThread final : public juce::Thread
    {
    public:
        explicit SwitchThread (PluginProcessor& p) : juce::Thread ("Q19 engine switch"), owner (p) {}
        void run() override { owner.runEngineSwitchJob(); }

    private:
        PluginProcessor& owner;
    };

    // What the switch thread prepares the new engine with; written under the switch lock before the
    // thread starts, read-only while it runs.
    struct SwitchConfiguration
    {
        EngineConfig config;
        double sampleRate = 0.0;
        int blockSize = 0;
        int historyChannels = 0;
        int historyLength = 0;
        double dualMonoFactor = 1.0;
        bool analogStageSkipped = false;
    };

    template <typename Sample>
    void serveEngineSwitch (const juce::AudioBuffer<Sample>& buffer, bool bypassed) noexcept;
    juce::Optional<juce::AudioPlayHead::PositionInfo> hostPosition() const;
    void captureInputHistory (int numChannels, bool bypassed, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;
    void installPendingEngine() noexcept;
    void drainOneBlock (Engine& engine) noexcept;
    // Every parameter's current value into an engine that is not yet published or was just installed.
    void replayParameters (Engine& engine) noexcept;
    void runWarmRerun (bool bypassed, int numChannels) noexcept;
    void requestEngineSwitch (int mode);
    void runEngineSwitchJob();
    bool buildPendingEngine();
    bool waitForState (int state);
    bool catchUp();
    bool giveUpSwitch();
    bool switchEngineSynchronously();
    void stopEngineSwitch();
    void finishEngineSwitch();
    void freeRetiredEngines();
    void retireFadedEngine();
    void standInForAudioThread();
    bool switchNeedsNewEngine (int mode) const;
    bool compareAndSwapSwitchState (int expected, int desired) noexcept;
    float limiterReductionForHost() noexcept;
    static void sendGainReduction (juce::RangedAudioParameter& parameter, float proportion);

    //==============================================================================
    int preparedBlockSize = 0;

    // Hold-to-bypass of single controls; message thread writes, audio thread reads.
    StageEnabledFlags stageEnabledFlags;
    // What the LV2 wrapper takes for the bypass parameter (see getBypassParameter).
    const std::unique_ptr<HostBypassParameter> hostBypass = std::make_unique<HostBypassParameter>();

    juce::StringArray parameterIdList;
    // The text-to-value readers of the float parameters, by id; filled with the layout, then only read.
    std::map<juce::String, TextToValue> typedValueReaders;
    ParameterMirrors mirrors;

    juce::String wrapperTypeName;
    const juce::String systemName { juce::SystemStats::getOperatingSystemName() };
    juce::AudioProcessorValueTreeState valueTreeState;

    ABSlotStore abSlots { *this };

    juce::CriticalSection presetLock;
    // Guarded by presetLock.
    PresetIdentity currentPreset;
    PresetIdentity missingPreset;
    // Set and read by the browser on the message thread; a session restore, on whichever thread the
    // host uses, clears it with the current preset it belonged to.
    WalkNeighbours walkNeighbours;
    std::map<juce::String, float> baseline;
    int baselineGeneration = 0;
    GoBackRecord stateBeforeLoad;
    juce::String pendingEditorMessage;
    juce::String pendingSeedName;
    std::map<juce::String, float> pendingSeedValues, pendingCompareValues;
    bool seedPending = false;
    bool sessionRestored = false; // a host's session chunk was accepted, on whichever thread

    SlotSeeder slotSeeder { *this };
    bool startupDefaultDone = false; // message thread (or the constructor)
    // Written by a restore on whichever thread the host uses, read by the editor's timer.
    std::atomic<int> restoredEditorWidth { 0 };

    // The editor's own (message thread).
    int editorSampleRate = 44100;
    juce::String stampedVersion;
    // Raised by the editor's window, taken by its control surface (any thread).
    std::atomic<bool> hostStateChanged { false };

    // Largest "dilp" the mirror may hold; message thread writes, audio thread reads.
    std::atomic<float> lowPassLimit { 20000.0f };
    // Drive/Main Out links set by the editor (message thread), read by the engine per host block.
    GainLinkFlags gainLinkFlags;

    juce::dsp::ProcessSpec lastProcessSpec { 44100.0, 512, 2 };
    int integerSampleRate = 44100;
    // The rate of the last prepareToPlay (0 before it): written on the host's prepare thread, read
    // by the timer, the engine and the editor.
    std::atomic<double> preparedSampleRate { 0.0 };

    // Counted on any thread that changes a parameter; read by GCC and the engine switch.
    std::atomic<juce::uint32> gccStatisticsGeneration { 0 };
    std::atomic<juce::uint32> parameterGeneration { 0 };
    std::atomic<bool> gccArmed { false };
    // Set while a user gesture on Main Out runs (GCC's target watcher, any thread); the message
    // thread reads it, the editor may clear it.
    std::atomic<bool> mainOutGesture { false };
    // Set while GCC itself writes "outvol" (message thread), read by the target watcher.
    std::atomic<bool> gccWriting { false };
    // The last solved Main Out level in dB; the state watcher forgets it on any thread.
    std::atomic<float> lastSolvedDb { noSolvedLevel };
    // When the request was armed, and the clock it is timed by (message thread).
    double armTimeMs = 0.0;
    std::function<double()> gccClock;
    GCCTargetWatcher gccTargetWatcher { *this };
    GCCStateWatcher gccStateWatcher { *this };

    // Eco mode: requested by the user or the session (message thread, host restore thread),
    // running in the current engine (audio thread at install, message thread otherwise).
    std::atomic<int> requestedEcoMode { 0 };
    std::atomic<int> runningEcoMode { 0 };
    // The latency last computed for the requested mode while unprepared (message thread).
    struct LatencyCache
    {
        int mode = -1;
        int latency = 0;
        double rate = 0.0;
    };
    LatencyCache unpreparedLatency;
    std::atomic<bool> switchingEnabled { false };
    std::atomic<bool> switchRequested { false }; // offline and repeated-overflow path
    std::atomic<int> resetGeneration { 0 };
    std::atomic<int> engineLatency { 0 };

    InputHistory inputHistory; // audio thread, sized under the callback lock
    bool rePreparing = false; // message thread, under the callback lock
    // A reset happened while a switch ran: the installed engine fades in (audio thread sets, the
    // switch request clears).
    std::atomic<bool> fadeOnInstall { false };
    std::atomic<int> resetRequest { 0 }; // any thread sets, audio thread takes
    OfflineTransportTracker offlineTransport; // audio thread
    std::atomic<bool> warmRerunRequest { false };

    // Timing of the last block, written by the audio thread, read by isAudioRunning on any thread.
    std::atomic<juce::uint32> lastProcessTime { 0 };
    std::atomic<int> blockDurationMs { 0 };

    // The limiter's reduction as hosts see it: the value for the host's own display (message thread
    // writes, the VST3 controller's thread reads), and under VST3 the hidden parameter the audio
    // thread moves every period of samples.
    std::atomic<float> reportedGainReduction { 0.0f };
    std::unique_ptr<juce::VST3ClientExtensions> gainReductionExtension { makeGainReductionExtension (reportedGainReduction) };
    juce::RangedAudioParameter* gainReductionParameter = nullptr;
    int gainReductionSampleCounter = 0;
    int gainReductionPeriod = 2400;

    // Declared before the engine, which measures into them, so that they outlive the engine.
    GridMeterProcessor meterProcessor;
    ActivityPeak saturationActivityPeak, analogActivityPeak;

    // The analog stage's component values, checked once and copied into every engine prepared.
    StageProfileRecord stageProfile;
    bool stageProfileValid = false;

    std::unique_ptr<Engine> currentEngine;
    // The engine other threads may reach, with the count of those holding it (any thread).
    std::atomic<Engine*> publishedEngine { nullptr };
    std::atomic<int> engineReaders { 0 };
    // The handshake between the switch thread, the audio thread and the timer (EngineSwitchState);
    // the middle states move only by compare-and-swap, so each step is taken by one thread.
    std::atomic<int> engineSwitchState { 0 };
    std::atomic<bool> abortSwitch { false };      // timer and stop set, switch thread reads
    std::atomic<bool> audioInHandover { false };  // audio thread (or the timer standing in)
    SwitchConfiguration switchConfig;
    bool recordValid = false;                     // switch lock, read by the switch thread
    bool switchOverflowed = false;                // switch thread writes before its final state
    bool switchBuildFailed = false;               // switch thread writes before its final state
    CapturedContinuity capturedContinuity;        // written at capture, read by the switch thread in state 4
    juce::uint32 parameterGenerationAtStart = 0;  // switch thread, read at install
    int resetGenerationAtStart = 0;
    // The engine being built and warmed (switch thread, then the installing thread), and the one the
    // last install replaced (freed on the message thread).
    std::unique_ptr<Engine> pendingEngine, retiredEngine;
    // The replaced engine while its output fades out under the new one's (the audio thread uses it
    // through the fade until that ends); held and then freed on the message thread.
    EngineHandoverFade handoverFade;
    std::unique_ptr<Engine> fadingEngine;                // switch lock
    juce::AudioBuffer<double> capturedHistory;
    int capturedLength = 0, capturedChannels = 0;
    bool capturedBypassed = false;
    juce::Optional<juce::AudioPlayHead::PositionInfo> capturedPosition;
    BlockFifo blockFifo;
    std::atomic<int> failureCount { 0 };          // overflowed attempts since the last good switch
    std::vector<std::unique_ptr<Engine>> retiredEngines; // switch lock
    std::atomic<bool> destroying { false };
    juce::CriticalSection switchLock;             // start, stop, clean-up and supervision; never audio
    SwitchThread switchThread { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
