/*
 * Carries parameter values to the stages along two paths. In the first, setParameter stores a
 * value or sets a gain target and raises a flag, which reconfigureIfDirty takes and turns into new
 * designs and settings. In the second, refreshWatchers compares the mirrors with the watchers once
 * per sub-block, marks which parameters are gliding for the filter code, and applies the final
 * value once a glide has settled. Values must be stored before their flag is raised, so that
 * whoever takes the flag finds them.
 */
#include "dsp/engine/Engine.h"

#include <cmath>

// How parameter changes reach the stages: setParameter stores a value and raises a flag on any
// thread; the audio thread takes the flags at the top of each sub-block.

void Engine::setParameter (const juce::String& id, float x)
{
    using namespace ParamIDs;

    if (id == dilp)
    {
        dilpValue.exchange (x);
        raise (lpfDirty);
    }
    else if (id == dihp)
    {
        raise (hpfDirty);
    }
    else if (id == classAB)
    {
        // One control position becomes two amounts, which are stored separately and handed over
        // together once the flag is taken. A held-off stage is accounted for here, when the value
        // arrives.
        const auto amounts = SaturationAmounts::forControl (x, stageEnabled (classABFlag));
        firstSaturationAmount.exchange (amounts.lower);
        secondSaturationAmount.exchange (amounts.upper);
        raise (satDirty);
    }
    else if (id == outvol)
    {
        mainOutGain.setTarget (x);
    }
    else if (id == lpgain)
    {
        filter1Gain.setTarget (x);
        raise (filter1GainDirty);
    }
    else if (id == lpfreq || id == lshbtn)
    {
        // The switch and the frequency need both flags: the first moves the shelf, the second
        // redesigns the bell, which depends on the frequency as well as the gain.
        raise (filter1DesignDirty);
        raise (filter1GainDirty);
    }
    else if (id == hpgain)
    {
        filter2Gain.setTarget (x);
        raise (filter2GainDirty);
    }
    else if (id == hpfreq || id == hshbtn)
    {
        raise (filter2DesignDirty);
        raise (filter2GainDirty);
    }
    else if (id == sechpbtn || id == sechpfreq)
    {
        raise (airDirty);
    }
    else if (id == sechpgain)
    {
        airGain.setTarget (airGainFor (x));
    }
    else if (id == mix)
    {
        // A disabled mix control counts as 0, which setWetMixProportion turns into a fully wet
        // signal.
        mixValue.exchange (stageEnabled (mixFlag) ? x : 0.0f);
        raise (mixDirty);
    }
    else if (id == trim)
    {
        driveGain.setTarget (x);
    }
    else if (id == trimraw)
    {
        driveMsGain.setTarget (mirrors.trimraw.load());
    }
    else if (id == outvolms)
    {
        mainOutMsGain.setTarget (mirrors.outvolms.load());
    }
    else if (id == limiterThreshold)
    {
        raise (limiterThresholdDirty);
    }
    else if (id == limiterRelease)
    {
        raise (limiterReleaseDirty);
    }
    else if (id == evenSat)
    {
        classAValue.exchange (x != 0.0f ? 0.04f : 0.0f);
        raise (classADirty);
    }
}

void Engine::reconfigureIfDirty()
{
    // Reading and clearing happen in one step, before the value is loaded. A change that arrives
    // in between raises the flag again and is picked up at the next sub-block rather than lost.
    auto take = [this] (DirtyFlag flag) { return dirtyFlags[(size_t) flag].exchange (0) != 0; };

    if (take (lpfDirty))
    {
        // The stored value is the one that arrived, which may lie above the rate's low-pass limit.
        lowPassA.setFrequency (std::min (dilpValue.load(), owner.getLowPassLimit()));
        lowPassB.setFrequency (mirrors.dilp.load());
    }

    if (take (hpfDirty))
    {
        highPassA.setFrequency (mirrors.dihp.load());
        highPassB.setFrequency (mirrors.dihp.load());
    }

    if (take (filter1DesignDirty))
        filter1Shelf.setFrequency (mirrors.lpfreq.load());
    if (take (filter1GainDirty))
        updateFilter1Band();

    if (take (filter2DesignDirty))
        filter2Shelf.setFrequency (mirrors.hpfreq.load());
    if (take (filter2GainDirty))
        updateFilter2Band();

    if (take (airDirty))
        airShelf.setFrequency (mirrors.sechpfreq.load());

    if (take (satDirty))
        saturation.setAmounts ({ firstSaturationAmount.load(), secondSaturationAmount.load() });
    if (take (classADirty))
        txStage1.setAmount (classAValue.load());

    if (take (limiterThresholdDirty))
        setLimiterThreshold (mirrors.limiterThreshold.load());
    if (take (limiterReleaseDirty))
        setLimiterRelease (mirrors.limiterRelease.load());

    if (take (mixDirty))
        setWetMixProportion (mixValue.load());
}

void Engine::setWetMixProportion (float mixAmount) noexcept
{
    // A mix that is not finite would reach the mixer's gliding gains and be heard.
    if (! std::isfinite (mixAmount))
        return;

    // The control runs opposite to the wet share: a mix of 0.25 gives 0.75 wet. Values outside 0
    // to 1 are clamped, and one that is not finite leaves the previous proportion in place.
    wetMixProportion = (double) juce::jlimit (0.0f, 1.0f, 1.0f - mixAmount);
    mixer.setWetMixProportion (wetMixProportion);
}

void Engine::refreshWatchers (int numSamples) noexcept
{
    // The order must match the WatcherIndex values, because the same index selects the parameter
    // here, the moving flag and the case in applyWatcherValue.
    const std::array<const ParameterMirror*, numWatchers> watched {
        &mirrors.dilp, &mirrors.dihp, &mirrors.lpfreq, &mirrors.lpgain, &mirrors.hpfreq, &mirrors.hpgain,
        &mirrors.sechpfreq, &mirrors.sechpgain, &mirrors.classAB, &mirrors.mix, &mirrors.limiterThreshold,
        &mirrors.limiterRelease,
    };

    // During a gain hold the watchers keep getting the inputs captured before it, so parameter
    // changes start no new glide and no settled value is applied. If nothing has been captured
    // yet, the inputs are read once even under the hold.
    const bool holding = gainHold && heldWatcherInputsValid;
    if (! holding)
    {
        for (size_t i = 0; i < watched.size(); ++i)
            heldWatcherInputs[i] = watched[i]->load();
        heldWatcherInputsValid = true;
    }

    for (size_t i = 0; i < watchers.size(); ++i)
    {
        watcherMoving[i] = watchers[i].update (heldWatcherInputs[i], numSamples);
        if (watchers[i].hasSettled() && ! holding)
            applyWatcherValue ((int) i);
    }

    // A gliding bell must not trust a design recorded in an earlier sub-block, so its first sample
    // is made to design again.
    if (watcherMoving[lpfreqWatcher] || watcherMoving[lpgainWatcher])
        filter1BellCache = {};
    if (watcherMoving[hpfreqWatcher] || watcherMoving[hpgainWatcher])
        filter2BellCache = {};
    if (watcherMoving[limiterThresholdWatcher])
        lastLimiterThreshold = -1e9f;
    if (watcherMoving[limiterReleaseWatcher])
        lastLimiterRelease = -1e9f;
}

void Engine::applyWatcherValue (int index) noexcept
{
    // A settled frequency takes effect with the drift factor at the unit's next chunk.
    switch (index)
    {
        case dilpWatcher:
            // Both revisions are invalidated, whichever is selected, so that the other one does
            // not come back with an old frequency.
            drift.invalidate (DriftModulator::lowPassA);
            drift.invalidate (DriftModulator::lowPassB);
            break;
        case dihpWatcher:
            drift.invalidate (DriftModulator::highPassA);
            drift.invalidate (DriftModulator::highPassB);
            break;
        case lpfreqWatcher:
            drift.invalidate (DriftModulator::filter1Shelf);
            // The bell is not a drift target, so it is redesigned here directly, while the shelf
            // waits for its next tick.
            updateFilter1Band();
            break;
        case lpgainWatcher:
            // The glide has already brought the gain to this value. Snapping keeps filter1Gain
            // from running a ramp of its own when it takes over from the watcher.
            filter1Gain.snapTo (mirrors.lpgain.load());
            updateFilter1Band();
            break;
        case hpfreqWatcher:
            drift.invalidate (DriftModulator::filter2Shelf);
            updateFilter2Band();
            break;
        case hpgainWatcher:
            // Unlike Filter1's gain, this one is left to the drift tick, which sets it together
            // with its drift factor.
            drift.invalidate (DriftModulator::filter2Gain);
            updateFilter2Band();
            break;
        case sechpfreqWatcher:
            airShelf.setFrequency (mirrors.sechpfreq.load());
            break;
        case sechpgainWatcher:
            airGain.snapTo (airGainFor (mirrors.sechpgain.load()));
            break;
        case mixWatcher:
            setWetMixProportion (stageEnabled (mixFlag) ? mirrors.mix.load() : 0.0f);
            break;
        case classABWatcher:
            setSaturationAmount (mirrors.classAB.load());
            break;
        case limiterThresholdWatcher:
            setLimiterThreshold (mirrors.limiterThreshold.load());
            break;
        case limiterReleaseWatcher:
            setLimiterRelease (mirrors.limiterRelease.load());
            break;
        default:
            break;
    }
}

void Engine::setSaturationAmount (float control) noexcept
{
    // The same mapping as in setParameter, but applied at once, without the stored amounts or the
    // flag.
    saturation.setAmounts (SaturationAmounts::forControl (control, stageEnabled (classABFlag)));
}

void Engine::setLimiterThreshold (float decibels) noexcept
{
    limiter.setThreshold (decibels);
}

void Engine::setLimiterRelease (float value) noexcept
{
    limiter.setRelease (value);
}
