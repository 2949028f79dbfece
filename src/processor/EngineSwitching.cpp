#include "processor/PluginProcessor.h"

#include "dsp/engine/Engine.h"
#include "dsp/oversampling/OversamplerStage.h"
#include "presetbank/GlobalSettings.h"
#include "processor/EngineSwitchState.h"

#include <chrono>
#include <thread>

// A change of eco mode needs an engine prepared with another oversampling factor, and preparing
// takes far longer than an audio block. So the switch thread builds and prepares the replacement,
// warms it on the recent input and on every block that arrives meanwhile, and the audio thread
// swaps it in between two blocks. The timer supervises, stands in for the audio thread while no
// audio flows, frees replaced engines, and switches synchronously when rendering offline or after
// repeated overflows.

namespace State = EngineSwitchState;

namespace
{
// The shortest wait the system offers: the switch thread follows the audio thread closely.
void pauseBriefly()
{
    std::this_thread::sleep_for (std::chrono::microseconds (1));
}

constexpr int overflowsBeforeSynchronousSwitch = 3;
} // namespace

bool PluginProcessor::compareAndSwapSwitchState (int expected, int desired) noexcept
{
    return engineSwitchState.compare_exchange_strong (expected, desired);
}

//==============================================================================
void PluginProcessor::setEcoMode (int mode, bool persist)
{
    if (mode != 0 && mode != 2)
        mode = 1;

    if (persist)
    {
        ProcessSettings::defaultEcoMode.store (mode);
        writeGlobalSetting (SettingsKeys::eco, mode);
    }

    requestedEcoMode.exchange (mode);

    if (switchingEnabled.load() && runningEcoMode.load() != mode)
        switchRequested.store (true);
}

void PluginProcessor::updateLatency()
{
    if (switchingEnabled.load())
        return;

    const double prepared = preparedSampleRate.load();
    const double rate = prepared > 0.0 ? prepared : 44100.0;
    const int mode = requestedEcoMode.load();
    if (mode != unpreparedLatency.mode || rate != unpreparedLatency.rate)
        unpreparedLatency = { mode, latencyForEcoMode (mode, rate), rate };

    setLatencySamples (unpreparedLatency.latency);
}

bool PluginProcessor::switchNeedsNewEngine (int mode) const
{
    const double rate = preparedSampleRate.load();
    return OversamplerStage::factorFor (rate, mode) != OversamplerStage::factorFor (rate, runningEcoMode.load())
           || latencyForEcoMode (mode, rate) != engineLatency.load();
}

//==============================================================================
void PluginProcessor::superviseEngineSwitch()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateLatency();

    if (isNonRealtime() || failureCount.load() >= overflowsBeforeSynchronousSwitch)
    {
        stopEngineSwitch();
        failureCount.store (0);
        if (switchingEnabled.load() && runningEcoMode.load() != requestedEcoMode.load())
            switchRequested.store (true);
        if (switchEngineSynchronously())
            setLatencySamples (engineLatency.load());
        return;
    }

    const juce::ScopedLock heldSwitchLock (switchLock);
    retireFadedEngine();
    freeRetiredEngines();

    int state = engineSwitchState.load();
    if (state == State::done || state == State::failed)
    {
        if (state == State::done)
            failureCount.store (0);
        else if (switchOverflowed)
            failureCount.fetch_add (1);

        // A replacement that could not be built leaves the mode the running engine has.
        if (state == State::failed && switchBuildFailed)
            requestedEcoMode.store (runningEcoMode.load());

        finishEngineSwitch();
        state = State::idle;
    }

    if (state != State::idle)
    {
        if ((int) switchConfig.config.mode != requestedEcoMode.load())
            abortSwitch.store (true);
        if ((state == State::ready || state == State::drained) && ! isAudioRunning())
            standInForAudioThread();
        return;
    }

    if (! switchingEnabled.load() || preparedSampleRate.load() <= 0.0 || preparedBlockSize <= 0)
        return;

    setLatencySamples (engineLatency.load());

    const int requested = requestedEcoMode.load();
    if (runningEcoMode.load() == requested)
        return;

    if (switchNeedsNewEngine (requested))
        requestEngineSwitch (requested);
    else
        runningEcoMode.store (requested);
}

void PluginProcessor::standInForAudioThread()
{
    // Only while the host cannot start a block meanwhile.
    const juce::ScopedTryLock heldCallbackLock (getCallbackLock());
    if (! heldCallbackLock.isLocked())
        return;

    audioInHandover.store (true);
    if (compareAndSwapSwitchState (State::ready, State::capturing))
    {
        captureInputHistory (inputHistory.getBuffer().getNumChannels(), false, {});
        engineSwitchState.store (State::feeding);
    }
    else if (! handoverFade.isActive() && compareAndSwapSwitchState (State::drained, State::installing))
    {
        installPendingEngine();
        engineSwitchState.store (State::installed);
    }
    audioInHandover.store (false);
}

void PluginProcessor::requestEngineSwitch (int mode)
{
    fadeOnInstall.store (false);

    engineReaders.fetch_add (1);
    if (const auto* engine = publishedEngine.load())
    {
        switchConfig.config = engine->getConfig();
        switchConfig.dualMonoFactor = engine->getDualMonoFactor();
        switchConfig.analogStageSkipped = engine->isAnalogStageSkipped();
    }
    engineReaders.fetch_sub (1);

    switchConfig.config.mode = (juce::uint32) mode;
    switchConfig.config.fullPrepare = false;
    switchConfig.sampleRate = preparedSampleRate.load();
    switchConfig.blockSize = preparedBlockSize;
    switchConfig.historyChannels = inputHistory.getBuffer().getNumChannels();
    switchConfig.historyLength = inputHistory.getLength();
    recordValid = stageProfileValid;

    jassert (pendingEngine == nullptr && retiredEngine == nullptr);
    switchOverflowed = false;
    switchBuildFailed = false;
    abortSwitch.store (false);
    engineSwitchState.store (State::requested);
    switchThread.startThread();
}

//==============================================================================
// The switch thread.

void PluginProcessor::runEngineSwitchJob()
{
    bool installed = false;
    if (buildPendingEngine() && compareAndSwapSwitchState (State::requested, State::ready))
        installed = waitForState (State::feeding) && catchUp();

    if (! installed)
        installed = giveUpSwitch();

    while (audioInHandover.load())
        pauseBriefly();

    capturedHistory = {};
    blockFifo.release();
    engineSwitchState.store (installed ? State::done : State::failed);
}

bool PluginProcessor::buildPendingEngine()
{
    const auto& c = switchConfig;
    try
    {
        auto engine = std::make_unique<Engine> (*this);
        engine->warming = true;
        engine->setDualMonoFactor (c.dualMonoFactor);
        engine->setAnalogStageSkipped (c.analogStageSkipped);
        if (recordValid)
            engine->getAnalogStage().setProfile (stageProfile);

        parameterGenerationAtStart = parameterGeneration.load();
        resetGenerationAtStart = resetGeneration.load();

        for (int pass = 0; pass < 2; ++pass)
        {
            engine->prepare (c.sampleRate, c.blockSize, c.config);
            replayParameters (*engine);
            engine->postPrepare (c.sampleRate, c.blockSize, c.config);
        }
        engine->settleTxAmounts();

        capturedHistory.setSize (std::max (1, c.historyChannels), std::max (1, c.historyLength));
        capturedHistory.clear();
        blockFifo.prepare (std::max (1, c.historyChannels), std::max (8 * c.blockSize, (int) (c.sampleRate * 0.25)));

        pendingEngine = std::move (engine);
        return true;
    }
    catch (const std::exception&)
    {
        // Out of memory: the running engine keeps playing.
        switchBuildFailed = true;
        return false;
    }
}

bool PluginProcessor::waitForState (int state)
{
    // The block captured may already have overflowed the FIFO before this thread saw it feeding.
    for (int now = engineSwitchState.load(); now != state; now = engineSwitchState.load())
    {
        if (now == State::overflow || abortSwitch.load() || switchThread.threadShouldExit())
            return false;
        pauseBriefly();
    }
    return true;
}

bool PluginProcessor::catchUp()
{
    auto& engine = *pendingEngine;
    auto shouldGiveUp = [this] { return abortSwitch.load() || switchThread.threadShouldExit(); };

    // The captured input ends where the running engine's clock stands.
    engine.adoptContinuity (capturedContinuity, capturedContinuity.driftClock - capturedLength);
    engine.restoreStageSnapshots();
    engine.restoreSaturationSnapshot();
    engine.warmRerunActive = true;
    engine.warmPlayHead.position = capturedPosition;
    const int fadeLength = std::min (capturedLength / 2, (int) std::ceil (switchConfig.sampleRate * 0.008));
    engine.warmProcess (capturedHistory, 0, capturedLength, capturedChannels, fadeLength, -capturedLength, capturedBypassed);

    for (;;)
    {
        while (blockFifo.hasUnread())
        {
            drainOneBlock (engine);
            if (shouldGiveUp())
                return false;
        }

        if (shouldGiveUp() || engineSwitchState.load() != State::feeding)
            return false;
        if (compareAndSwapSwitchState (State::feeding, State::drained))
            break;
    }

    // The audio thread installs the engine and may feed it the last blocks itself.
    return waitForState (State::installed);
}

bool PluginProcessor::giveUpSwitch()
{
    for (;;)
    {
        const int state = engineSwitchState.load();
        if (state == State::capturing || state == State::installing)
        {
            pauseBriefly(); // the audio thread is inside a step
            continue;
        }
        if (state == State::installed)
            return true;
        if (state == State::overflow)
        {
            switchOverflowed = true;
            return false;
        }
        if (compareAndSwapSwitchState (state, State::aborted))
            return false;
    }
}

void PluginProcessor::replayParameters (Engine& engine) noexcept
{
    for (const auto& id : parameterIdList)
        if (const auto* value = valueTreeState.getRawParameterValue (id))
            engine.setParameter (id, value->load());
}

void PluginProcessor::drainOneBlock (Engine& engine) noexcept
{
    const auto& slot = blockFifo.oldestUnread();
    engine.warmPlayHead.position = slot.position;
    engine.warmProcess (blockFifo.getStorage(), slot.start, slot.numSamples, slot.numChannels, 0, 0, slot.bypassed);
    blockFifo.finishRead();
}

//==============================================================================
// The audio thread's steps (or the timer's, standing in while no audio flows).

template <typename Sample>
void PluginProcessor::serveEngineSwitch (const juce::AudioBuffer<Sample>& buffer, bool bypassed) noexcept
{
    // Announced before the state is read, so the switch thread never releases what a step uses.
    audioInHandover.store (true);

    const int state = engineSwitchState.load();
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (state == State::ready || state == State::feeding)
        position = hostPosition();

    if (compareAndSwapSwitchState (State::ready, State::capturing))
    {
        captureInputHistory (buffer.getNumChannels(), bypassed, position);
        engineSwitchState.store (State::feeding);
    }

    bool pushed = false;
    if (engineSwitchState.load() == State::feeding && buffer.getNumSamples() >= 1)
    {
        pushed = blockFifo.write (buffer, bypassed, position);
        if (! pushed)
            compareAndSwapSwitchState (State::feeding, State::overflow);
    }

    // A block just pushed reaches the new engine through the FIFO: installed now, the engine would
    // be fed it at the install and then process it again. It installs with the next block, and
    // only once the engine the last install replaced has faded out.
    if (! pushed && ! handoverFade.isActive() && compareAndSwapSwitchState (State::drained, State::installing))
    {
        installPendingEngine();
        handoverFade.start (*retiredEngine);
        engineSwitchState.store (State::installed);
    }

    audioInHandover.store (false);
}

template void PluginProcessor::serveEngineSwitch<float> (const juce::AudioBuffer<float>&, bool) noexcept;
template void PluginProcessor::serveEngineSwitch<double> (const juce::AudioBuffer<double>&, bool) noexcept;

juce::Optional<juce::AudioPlayHead::PositionInfo> PluginProcessor::hostPosition() const
{
    if (auto* head = getPlayHead())
        return head->getPosition();
    return {};
}

void PluginProcessor::captureInputHistory (int numChannels, bool bypassed,
                                           const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    const int length = inputHistory.getLength();
    const int b = length == 0 ? 0 : std::min (capturedHistory.getNumSamples(), inputHistory.getFillCount());
    const int count = std::min ({ inputHistory.getBuffer().getNumChannels(), capturedHistory.getNumChannels(), numChannels });

    if (b > 0 && count > 0)
    {
        const int oldest = (inputHistory.getWritePosition() - b + length) % length;
        for (int ch = 0; ch < count; ++ch)
        {
            const auto* ring = inputHistory.getBuffer().getReadPointer (ch);
            auto* captured = capturedHistory.getWritePointer (ch);
            for (int i = 0; i < b; ++i)
                captured[i] = ring[(oldest + i) % length];
        }
    }

    capturedBypassed = bypassed;
    capturedLength = b;
    capturedChannels = count;
    capturedPosition = position;
    capturedContinuity = currentEngine->captureContinuity();
}

void PluginProcessor::installPendingEngine() noexcept
{
    auto& fresh = *pendingEngine;
    while (blockFifo.hasUnread())
        drainOneBlock (fresh);

    // The saturation follower continues from the running engine's present state.
    currentEngine->saveStageSnapshots();
    fresh.getContinuitySnapshot().saturation = currentEngine->getContinuitySnapshot().saturation;
    fresh.restoreSaturationSnapshot();
    fresh.warmRerunActive = false;
    fresh.warming = false;

    retiredEngine = std::move (currentEngine);
    currentEngine = std::move (pendingEngine);

    // Published before the generations are compared: a change counted after the comparison then
    // reaches the new engine directly, one counted before it comes with the replay.
    publishedEngine.store (currentEngine.get());

    if (parameterGeneration.load() != parameterGenerationAtStart)
        replayParameters (fresh);

    if (resetGeneration.load() != resetGenerationAtStart)
        fresh.requestReset();

    runningEcoMode.store ((int) currentEngine->getConfig().mode);
    engineLatency.store (currentEngine->getLatencyInSamples());
    gccArmed.exchange (false);

    if (fadeOnInstall.exchange (false))
    {
        currentEngine->reconfigure (true, false);
        armResetFade (*currentEngine);
    }
}

void PluginProcessor::runWarmRerun (bool bypassed, int numChannels) noexcept
{
    // The limiter continues from the re-run; the saturation follower from before the switch.
    auto& engine = *currentEngine;
    engine.restoreStageSnapshots();
    engine.restoreSaturationSnapshot();
    engine.warmRerunActive = true;
    engine.warmRerun (bypassed, numChannels);
    engine.restoreSaturationSnapshot();
    engine.warmRerunActive = false;
}

//==============================================================================
bool PluginProcessor::switchEngineSynchronously()
{
    if (! switchRequested.load())
        return false;

    stopEngineSwitch();

    const int requested = requestedEcoMode.load();
    if (! switchingEnabled.load() || runningEcoMode.load() == requested || preparedSampleRate.load() <= 0.0 || preparedBlockSize <= 0)
    {
        switchRequested.store (false);
        return false;
    }

    if (! switchNeedsNewEngine (requested))
    {
        runningEcoMode.store (requested);
        switchRequested.store (false);
        return false;
    }

    const juce::ScopedLock heldCallbackLock (getCallbackLock());
    auto& engine = *currentEngine;
    const auto driftClock = engine.getDriftClock();
    engine.saveStageSnapshots();

    rePreparing = true;
    prepareToPlay (preparedSampleRate.load(), preparedBlockSize);
    rePreparing = false;

    engine.settleTxAmounts();
    engine.setDriftClock (driftClock - inputHistory.getFillCount());
    warmRerunRequest.store (true);
    switchRequested.store (false);
    return true;
}

void PluginProcessor::stopEngineSwitch()
{
    const juce::ScopedLock heldSwitchLock (switchLock);
    if (engineSwitchState.load() != State::idle)
    {
        abortSwitch.store (true);
        finishEngineSwitch();
    }
}

void PluginProcessor::finishEngineSwitch()
{
    switchThread.stopThread (-1);

    // An install from the audio thread fades the replaced engine out over the next blocks. One fade
    // runs at a time, so an engine still held from an earlier one has faded out.
    if (retiredEngine != nullptr && handoverFade.isActive())
    {
        if (fadingEngine != nullptr)
            retiredEngines.push_back (std::move (fadingEngine));
        fadingEngine = std::move (retiredEngine);
    }

    for (auto* engine : { &retiredEngine, &pendingEngine })
        if (*engine != nullptr)
            retiredEngines.push_back (std::move (*engine));

    abortSwitch.store (false);
    engineSwitchState.store (State::idle);
    freeRetiredEngines();
}

void PluginProcessor::retireFadedEngine()
{
    if (fadingEngine == nullptr)
        return;

    // A fade that the audio left unfinished ends while no block can run.
    if (handoverFade.isActive())
    {
        const juce::ScopedTryLock heldCallbackLock (getCallbackLock());
        if (isAudioRunning() || ! heldCallbackLock.isLocked())
            return;
        handoverFade.stop();
    }

    retiredEngines.push_back (std::move (fadingEngine));
}

void PluginProcessor::freeRetiredEngines()
{
    if (retiredEngines.empty())
        return;
    if (! destroying.load() && ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    while (engineReaders.load() != 0)
        pauseBriefly();
    retiredEngines.clear();
}
