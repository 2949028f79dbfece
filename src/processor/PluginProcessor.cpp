/*
 * Ties the host to the signal engine. All process calls meet in processBlockInternal, which serves
 * pending resets and engine switches before the current engine runs. Parameter changes come in
 * through parameterChanged, which stores them in a mirror and forwards them through
 * publishedEngine; engineReaders counts the threads using that pointer. prepareToPlay rebuilds the
 * engine under the callback lock and then resends the parameter values. A 50 ms timer looks after
 * engine switches and the gain-reduction reading, which VST3 hosts get from the audio side
 * instead.
 */
#include "processor/PluginProcessor.h"

#include "dsp/engine/Engine.h"
#include "dsp/oversampling/OversamplerStage.h"
#include "editor/PluginEditor.h"
#include "presetbank/GlobalSettings.h"
#include "processor/EngineSwitchState.h"

#include <cmath>

// True while JUCE's LV2 build helper loads the plug-in to write its description. The constructor
// then skips the global settings and presets. The answer is worked out once per process.
bool PluginProcessor::isDescribeOnlyRun()
{
    static const bool describing = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName()
                                == "juce_lv2_helper";
    return describing;
}

namespace
{
// The value's type is taken from the atomic inside the container and not deduced from the
// argument, so a plain 0 or true converts to whatever the cells hold.
template <typename Atomic>
void storeAll (Atomic& cells, typename Atomic::value_type::value_type value)
{
    for (auto& cell : cells)
        cell.store (value);
}
} // namespace

// Evaluated before the base class is constructed, so it must not depend on any state of the
// object.
juce::AudioProcessor::BusesProperties PluginProcessor::stereoInOut()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// By the time the body runs, the layout and its parameters exist. The engine is built and given
// its profile before it is published, and published before the listeners are attached, so a change
// that arrives through a listener finds an engine to go to.
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (stereoInOut()),
      valueTreeState (*this, nullptr, ProductStrings::stateType, createParameterLayout())
{
    storeAll (stageEnabledFlags, true);
    storeAll (gainLinkFlags, 0);
    currentEngine = std::make_unique<Engine> (*this);
    installStageProfile();

    if (! isDescribeOnlyRun())
        initialiseGlobalSettingsOnce();
    requestedEcoMode.store (ProcessSettings::defaultEcoMode.load());
    publishedEngine.store (currentEngine.get());

    // Gain reduction is written by the processor itself; listening to it would send each reading
    // back into parameterChanged as if it were a control.
    for (const auto& id : parameterIdList)
        if (id != ParamIDs::gainReduction && valueTreeState.getParameter (id) != nullptr)
            valueTreeState.addParameterListener (id, this);
    addGccWatchers();

    // Comes after the listeners, so whatever the presets change in the parameters also reaches the
    // mirrors and the engine.
    if (! isDescribeOnlyRun())
    {
        ensureDefaultPreset();
        if (wrapperType != wrapperType_AAX)
            loadStartupDefaultOnce();
    }

    // No sample rate is known yet, so the latency is given for 44.1 kHz; prepareToPlay replaces it
    // with the engine's own figure.
    setLatencySamples (latencyForEcoMode (requestedEcoMode.load(), 44100.0));

    lastProcessSpec.sampleRate = getSampleRate();
    integerSampleRate = (int) getSampleRate();

    setProcessingPrecision (doublePrecision);
    // Started last, so the callback finds a fully built object.
    startTimer (processorTimerId, 50);
}

// Takes things down in the reverse sense: first whatever starts new work (the seeder and the
// timer), then a running engine switch, then the retired engines, then the listeners, and the
// current engine last.
PluginProcessor::~PluginProcessor()
{
    slotSeeder.stop();
    stopTimer (processorTimerId);
    destroying.store (true);
    stopEngineSwitch();
    {
        const juce::ScopedLock heldSwitchLock (switchLock);
        freeRetiredEngines();
    }
    meterProcessor.stopTimer (GridMeterProcessor::timerId);

    // Covers the whole id list, including the gain reduction that was never listened to; JUCE
    // ignores the removal of a listener that is not there.
    for (const auto& id : parameterIdList)
        valueTreeState.removeParameterListener (id, this);
    removeGccWatchers();

    // Cleared before the engine is destroyed, so a later reader finds null and not a dangling
    // pointer.
    publishedEngine.store (nullptr);
    currentEngine.reset();
}

//==============================================================================
const juce::String PluginProcessor::getName() const
{
    return ProductStrings::productName;
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const bool monoOrStereo = output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    // Mono to mono and stereo to stereo are accepted; mono in with stereo out is refused.
    return monoOrStereo && layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    // JUCE's LV2 wrapper writes the host's "enabled" port into the bypass parameter before every
    // block, which would undo every change of "bypass" by the window or the host's own control. The
    // wrapper finds the parameter only here and hosts never see which one it is, so it gets one of
    // its own; the list of parameters, their ports and the stored state stay as they are.
    if (wrapperType == wrapperType_LV2)
        return hostBypass.get();
    return valueTreeState.getParameter (ParamIDs::bypass);
}

bool PluginProcessor::isBypassed() const noexcept
{
    return mirrors[ParamIDs::bypass].load() > 0.5f || isHostBypassed();
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

void PluginProcessor::reset()
{
    // Only leaves a request for the next block, so the engine is reset where it is processed and
    // never in the middle of a block. Several calls between two blocks count as one.
    resetRequest.exchange (1);
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // With rePreparing set, a running switch, an input history of unchanged size, the fades, the
    // offline transport and a waiting reset request are left alone, and the host is not told a
    // latency. Otherwise all of these start afresh.
    if (! rePreparing)
        stopEngineSwitch();

    {
        // JUCE's wrappers hold the same lock around processBlock, so no block can run on a
        // half-prepared engine.
        const juce::ScopedLock heldCallbackLock (getCallbackLock());

        preparedSampleRate.store (sampleRate);
        preparedBlockSize = maximumExpectedSamplesPerBlock;

        // The samples in 50 ms, 2400 at 48 kHz; at least 1, so a rate of zero cannot give an empty
        // period.
        gainReductionPeriod = std::max (1, (int) std::nearbyint (sampleRate * 0.05));
        gainReductionSampleCounter = 0;
        if (wrapperType == wrapperType_VST3)
            gainReductionParameter = valueTreeState.getParameter (ParamIDs::gainReduction);

        EngineConfig config;
        config.mode = (juce::uint32) requestedEcoMode.load();
        config.fullPrepare = true;
        config.mainInputChannels = (juce::uint32) (getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0);
        config.totalInputChannels = getTotalNumInputChannels();
        config.totalOutputChannels = getTotalNumOutputChannels();

        const int historyChannels = std::max ({ 1, getTotalNumInputChannels(), getTotalNumOutputChannels() });
        const int historyLength = InputHistory::lengthForRate (sampleRate);
        const bool sameSize = historyChannels == inputHistory.getBuffer().getNumChannels()
                              && historyLength == inputHistory.getLength();
        // A history that is resized or belongs to a new run is cleared, and a waiting warm rerun
        // is withdrawn with it.
        if (! (rePreparing && sameSize))
        {
            inputHistory.setSize (historyChannels, historyLength);
            inputHistory.clear();
            warmRerunRequest.store (false);
        }
        handoverFade.prepare (sampleRate, historyChannels);

        if (stageProfileValid)
            currentEngine->getAnalogStage().setProfile (stageProfile);
        currentEngine->prepare (sampleRate, maximumExpectedSamplesPerBlock, config);

        // Listeners report changes only, so a parameter nobody has moved would not reach the
        // freshly prepared engine. The values go in after prepare and before postPrepare.
        for (const auto& id : parameterIdList)
            if (auto* value = valueTreeState.getRawParameterValue (id))
                parameterChanged (id, value->load());

        currentEngine->postPrepare (sampleRate, maximumExpectedSamplesPerBlock, config);
        lastProcessSpec = currentEngine->getProcessSpec();

        engineLatency.store (currentEngine->getLatencyInSamples());
        runningEcoMode.store ((int) config.mode);
        switchingEnabled.store (true);

        if (! rePreparing)
        {
            resetEngineState (false, true, true);
            // Must follow resetEngineState, which arms the fade with fromSilence off.
            currentEngine->startupFade.fromSilence = true;
            offlineTransport.reset();
            resetRequest.store (0);
        }
    }

    // Done outside the callback lock, because setLatencySamples can notify the host.
    if (! rePreparing)
        setLatencySamples (engineLatency.load());
}

void PluginProcessor::releaseResources()
{
    stopEngineSwitch();
    // Stays off until the next prepareToPlay turns it on again.
    switchingEnabled.store (false);
}

void PluginProcessor::resetEngineState (bool full, bool withFade, bool clearDryDelay)
{
    // The fade armed below belongs to the present engine alone, so a switch in progress is told
    // through this flag.
    if (engineSwitchState.load() != EngineSwitchState::idle)
        fadeOnInstall.store (true);

    warmRerunRequest.store (false);
    inputHistory.clear();

    currentEngine->reconfigure (full, clearDryDelay);

    if (withFade)
        armResetFade (*currentEngine);
}

void PluginProcessor::armResetFade (Engine& engine) noexcept
{
    // Falls back to the engine's own rate while the host has not set one. The fade lasts 2 ms, 96
    // samples at 48 kHz, and its delay is the engine's latency in samples.
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : engine.getProcessingRate();
    engine.startupFade.active = true;
    engine.startupFade.fromSilence = false;
    engine.startupFade.elapsed = 0;
    engine.startupFade.delay = std::max (0, engine.getLatencyInSamples());
    engine.startupFade.length = std::max (1, (int) std::lround (rate * 0.002));
}

//==============================================================================
void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, false);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, false);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, true);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockInternal (buffer, midi, true);
}

// The order counts: resets and a switch come first, since they can change the engine's state or
// the engine that will handle this block, then the input is recorded, and only then is it
// processed in place.
template <typename Sample>
void PluginProcessor::processBlockInternal (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const int numSamples = buffer.getNumSamples();
    const double sampleRate = getSampleRate();

    // Rounded up: 512 samples at 48 kHz are 10.67 ms and give 11. isAudioRunning uses it to judge
    // how long a silence between blocks is normal.
    blockDurationMs.store (sampleRate > 0.0 ? (int) std::ceil (numSamples * 1000.0 / sampleRate) : 0);
    lastProcessTime.store (juce::Time::getMillisecondCounter());

    // The exchange takes the request exactly once; one that arrives later waits for the next
    // block. No fade is armed while bypassed, and the dry delay is kept.
    if (resetRequest.exchange (0) != 0)
        resetEngineState (true, ! bypassed, false);

    trackOfflineTransport (numSamples, bypassed);

    if (engineSwitchState.load() != EngineSwitchState::idle)
        serveEngineSwitch (buffer, bypassed);

    // The plain load spares a write to the shared flag in the usual case where nothing is waiting.
    if (warmRerunRequest.load() && warmRerunRequest.exchange (false))
        runWarmRerun (bypassed, buffer.getNumChannels());

    // Recorded here because the engine overwrites the buffer with its output.
    inputHistory.record (buffer);

    // Asked once, so processOutgoing and mixInto stay paired even if the fade's state changes
    // during the block.
    const bool fading = handoverFade.isActive();
    if (fading)
        handoverFade.processOutgoing (buffer, midi, bypassed);

    currentEngine->process (buffer, midi, bypassed);

    if (fading)
        handoverFade.mixInto (buffer);
}

void PluginProcessor::trackOfflineTransport (int numSamples, bool bypassed)
{
    OfflineTransportTracker::Block block;
    block.nonRealtime = isNonRealtime();
    block.numSamples = numSamples;

    // Without a play head or a position, the block keeps the tracker's default values. Playing is
    // reported only for offline rendering.
    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto position = hostPlayHead->getPosition())
        {
            block.playing = block.nonRealtime && position->getIsPlaying();
            if (const auto time = position->getTimeInSamples())
                block.timeInSamples = *time;
        }
    }

    if (offlineTransport.needsReset (block))
    {
        // Stricter than a reset asked for by the host: the dry delay is cleared too, and the fade
        // starts from silence.
        resetEngineState (true, ! bypassed, true);
        currentEngine->startupFade.fromSilence = true;
    }
}

bool PluginProcessor::isAudioRunning() const noexcept
{
    return isAudioRunningAt (juce::Time::getMillisecondCounter(), lastProcessTime.load(), blockDurationMs.load());
}

bool PluginProcessor::isAudioRunningAt (juce::uint32 now, juce::uint32 lastBlockStart, int blockDuration) noexcept
{
    // Allows three blocks but at least 250 ms: an 11 ms block gives 250, a 186 ms block 558. The
    // unsigned difference stays right when the millisecond counter wraps: 5 minus 0xFFFFFFFB is
    // 10.
    const auto threshold = (juce::uint32) std::max (250, 3 * blockDuration);
    return (juce::uint32) (now - lastBlockStart) < threshold;
}

//==============================================================================
namespace
{
// The controls with a hold-to-bypass flag, in flag order.
const std::array<const juce::String*, 7>& stageFlagIds()
{
    using namespace ParamIDs;
    static const std::array<const juce::String*, 7> ids { &lpfreq, &hpfreq, &dilp, &dihp, &sechpfreq, &mix, &classAB };
    return ids;
}

int stageFlagIndex (const juce::String& id)
{
    const auto& ids = stageFlagIds();
    for (size_t i = 0; i < ids.size(); ++i)
        if (*ids[i] == id)
            return (int) i;
    return -1;
}
} // namespace

// Stores the value in its mirror first, then raises the generation, then tells the engine. The
// nested call for a revision therefore reaches the engine before the revision itself does, but
// with the mirror already updated; it goes one level deep, as the switches have no nested call of
// their own.
void PluginProcessor::parameterChanged (const juce::String& id, float value)
{
    // The parameters never hold such a value; nothing else may hand one to the mirrors and the engine.
    if (! std::isfinite (value))
        return;

    if (! isGccNeutralParameter (id))
        gccStatisticsGeneration.fetch_add (1);

    if (auto* mirror = mirrors.find (id))
    {
        mirror->exchange (value);

        // A value of 40000 at 44.1 kHz is lowered to 20000 in the mirror once updateLowPassLimit
        // has set that ceiling.
        if (id == ParamIDs::dilp && mirror->load() > lowPassLimit.load())
            mirror->exchange (lowPassLimit.load());

        // A revision change redesigns its band: the band's switch is sent again.
        if (id == ParamIDs::lspeakRev)
            parameterChanged (ParamIDs::lshbtn, mirrors[ParamIDs::lshbtn].load());
        else if (id == ParamIDs::hspeakRev)
            parameterChanged (ParamIDs::hshbtn, mirrors[ParamIDs::hshbtn].load());
    }

    // Raised after the mirror is written, so whoever sees the new count also sees the new value.
    parameterGeneration.fetch_add (1);

    // The count has to rise before the pointer is read and fall after the last use. Only then can
    // a thread that swaps the pointer and afterwards sees zero conclude that nobody holds the old
    // engine.
    engineReaders.fetch_add (1);
    if (auto* engine = publishedEngine.load())
        engine->setParameter (id, value);
    engineReaders.fetch_sub (1);
}

void PluginProcessor::setStageEnabledFlag (const juce::String& id, bool on)
{
    if (const int index = stageFlagIndex (id); index >= 0)
    {
        stageEnabledFlags[(size_t) index].exchange (on);

        // The value itself has not changed, so no listener would fire; sending it again makes the
        // engine take notice of the new flag.
        if (id == ParamIDs::mix || id == ParamIDs::classAB)
            parameterChanged (id, mirrors[id].load());
    }

    // Agrees with isGccNeutralParameter, which lists the mix as neutral.
    if (id != ParamIDs::mix)
        gccStatisticsGeneration.fetch_add (1);
}

bool PluginProcessor::getStageEnabledFlag (const juce::String& id) const
{
    const int index = stageFlagIndex (id);
    // An id without a flag counts as enabled.
    return index < 0 || stageEnabledFlags[(size_t) index].load();
}

// Changes to the ids listed here leave gccStatisticsGeneration as it is; a parameter missing from
// the list raises it on each change.
bool PluginProcessor::isGccNeutralParameter (const juce::String& id)
{
    using namespace ParamIDs;
    static const juce::StringArray neutral {
        outvol, isobtn, mixms, outvolmsbtn, involmsbtn, mix, limiterOn, limiterThreshold, limiterRelease, bypass,
        dualbtn, gcc, gainReduction, infoDump, oversample, oversampleType, scEnable, scSource, scFilter, scLevel,
        scAttack, scRelease, scAmount, scDrive, tx,
    };
    return neutral.contains (id);
}

float PluginProcessor::readLimiterGainReduction() noexcept
{
    engineReaders.fetch_add (1);
    const auto* engine = publishedEngine.load();
    const float value = engine != nullptr ? (float) engine->getGainReductionDecibels() : 0.0f;
    engineReaders.fetch_sub (1);
    return value;
}

float PluginProcessor::updateLowPassLimit()
{
    const int rate = (int) getSampleRate();
    // 44.1 kHz gives 20000, exactly 48 kHz gives 22000 and anything above gives 40000; an unset
    // rate of 0 falls in the first group.
    const auto limit = rate < 48000 ? 20000.0f : (rate == 48000 ? 22000.0f : 40000.0f);
    lowPassLimit.store (limit);

    auto& dilp = mirrors[ParamIDs::dilp];
    // Only ever lowers the mirror. After a move to a higher rate it regains a larger value when
    // the parameter is next sent.
    if (dilp.load() > limit)
        dilp.exchange (limit);

    return limit;
}

float PluginProcessor::getLowPassMinimum() const
{
    return valueTreeState.getParameterRange (ParamIDs::dilp).start;
}

juce::Range<float> PluginProcessor::getHighPassRange() const
{
    const auto range = valueTreeState.getParameterRange (ParamIDs::dihp);
    return { range.start, range.end };
}

void PluginProcessor::setGainLink (int pair, bool on) noexcept
{
    // Other pair numbers are ignored, since the cast would turn a negative one into a huge index.
    if (pair == 0 || pair == 1)
        gainLinkFlags[(size_t) pair].exchange (on ? 1 : 0);
}

//==============================================================================
void PluginProcessor::timerCallback (int timerID)
{
    if (timerID != processorTimerId)
        return;

    superviseEngineSwitch();
    pollGcc();
    publishGainReductionFromTimer();
}

//==============================================================================
void PluginProcessor::requestEngineReset()
{
    resetGeneration.fetch_add (1);

    engineReaders.fetch_add (1);
    if (auto* engine = publishedEngine.load())
        engine->requestReset();
    engineReaders.fetch_sub (1);
}

//==============================================================================
namespace
{
// Hosts are shown 0 to 35 dB; a value that is not a number shows no reduction.
float limitForHost (float decibels) noexcept
{
    // NaN fails the comparison and gives 0, as negative values do; 40 gives 35.
    return decibels > 0.0f ? std::min (35.0f, decibels) : 0.0f;
}
} // namespace

float PluginProcessor::limiterReductionForHost() noexcept
{
    if (isBypassed())
        return 0.0f;
    return limitForHost (readLimiterGainReduction());
}

// Two scales for the same reading. For 6 dB the lost share is 1 - 10^-0.3, about 0.50, and the
// perceptual one (6 / 35)^0.43, about 0.47. At the limit of 35 dB the first reaches only about
// 0.98, the second exactly 1.
float PluginProcessor::gainReductionProportion (float decibels, bool asLostShare) noexcept
{
    const float g = limitForHost (decibels);
    if (asLostShare)
        return juce::jlimit (0.0f, 1.0f, 1.0f - std::pow (10.0f, -g / 20.0f));

    static const juce::NormalisableRange<float> perceptual { 0.0f, 1.0f, 0.00001f, 0.43f };
    return perceptual.convertTo0to1 (g / 35.0f);
}

int32_t PluginProcessor::queryIEditController (const Steinberg::TUID iid, void** obj)
{
    if (auto* extension = getVST3ClientExtensions())
        return extension->queryIEditController (iid, obj);
    return juce::VST3ClientExtensions::queryIEditController (iid, obj);
}

void PluginProcessor::sendGainReduction (juce::RangedAudioParameter& parameter, float proportion)
{
    // Snapped first, so the comparison is between grid values. Steps are 0.001 wide and the
    // tolerance is a hundredth of that, so the host is notified only when the reading moves to
    // another step.
    const auto& range = parameter.getNormalisableRange();
    const float snapped = range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (proportion)));
    if (std::abs (snapped - parameter.getValue()) > 0.00001f)
        parameter.setValueNotifyingHost (snapped);
}

void PluginProcessor::publishGainReductionFromTimer()
{
    // Once blocks stop arriving, the last reading would otherwise stay on display.
    reportedGainReduction.store (isAudioRunning() ? limiterReductionForHost() : 0.0f);

    // VST3 hosts get the hidden parameter from the audio thread; the others on a perceptual scale.
    auto* parameter = valueTreeState.getParameter (ParamIDs::gainReduction);
    if (parameter == nullptr || wrapperTypeName.equalsIgnoreCase ("VST3"))
        return;

    sendGainReduction (*parameter, gainReductionProportion (reportedGainReduction.load(), false));
}

void PluginProcessor::pushGainReductionToHost (int numSamples) noexcept
{
    // Null unless prepareToPlay has run under the VST3 wrapper.
    if (gainReductionParameter == nullptr)
        return;

    gainReductionSampleCounter += numSamples;
    if (gainReductionSampleCounter < gainReductionPeriod)
        return;
    // Starts again from zero without carrying the excess, so the period is a minimum: 2400 samples
    // with blocks of 512 means a push after 5 blocks, 2560 samples.
    gainReductionSampleCounter = 0;

    // The share of the level the limiter takes away.
    sendGainReduction (*gainReductionParameter, gainReductionProportion (limiterReductionForHost(), true));
}

void PluginProcessor::installStageProfile()
{
    // A record the analog stage could not run with is refused here too, so no engine is handed one.
    const auto& shipped = getShippedStageProfile();
    StageProfileRecord parsed;
    stageProfileValid = parseStageProfileRecord (shipped.bytes.data(), shipped.bytes.size(), parsed)
                        && AnalogStage::findUnrunnableValue (parsed) == nullptr;
    // Copied only after both checks, so stageProfile never holds a refused record.
    if (stageProfileValid)
        stageProfile = parsed;
}

int PluginProcessor::latencyForEcoMode (int ecoMode, double sampleRate)
{
    return OversamplerStage::latencyFor (sampleRate, ecoMode, false);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's wrappers call this function by name and take ownership of the result.
    return new PluginProcessor();
}
