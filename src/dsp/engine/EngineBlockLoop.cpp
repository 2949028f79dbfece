/*
 * Carries audio from the host's buffer to the finished output, keeping a delayed dry copy beside
 * the processed signal so the two can be crossfaded at the end. A processed block passes through
 * parameter updates, the polarity flip, a pending reset, the Mode switch and the stages, in that
 * order, because each step relies on decisions made before it. A bypassed block only goes through
 * the dry delay. The stage ramps, the bypass smoother and the gain hold persist between blocks, so
 * how one block ends decides the length and routing of the next.
 */
#include "dsp/engine/Engine.h"

#include <cmath>

namespace
{
// A NaN or infinity anywhere makes the sum of x * 0 non-finite: only then is the block scanned.
template <typename Sample>
void silenceNonFinite (juce::AudioBuffer<Sample>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    Sample probe = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            probe += x[i] * 0;
    }

    if (std::isfinite (probe))
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0;
    }
}
} // namespace

// One host block on the audio thread: split into sub-blocks that end where stage fades end and never
// exceed 20 ms, converted to double, and run through the chain between the dry path and the final
// bypass, Mode and start-up fades.

template <typename Sample>
void Engine::process (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer&, bool bypassed) noexcept
{
    const int n = buffer.getNumSamples();

    // The hold mirrors the condition under which serveResetRequest makes a reset wait. It is
    // evaluated anew for each host block, so this call also releases the hold once the condition
    // has passed.
    setGainHold (resetRequest.load() != 0 && isBypassOn() && ! isOn (mirrors.phase)
                 && bypassSmoother.getCurrentValue() < 1.0);

    GainStage::link (driveGain, mainOutGain, gainLinkFlags[0].load() != 0);
    GainStage::link (driveMsGain, mainOutMsGain, gainLinkFlags[1].load() != 0);

    // Bypassed blocks split only at maxSubBlock, since no stage fade moves in them. An empty block
    // is never split: subBlockLength (0) returns 1, which is not below 0.
    const bool split = (maxSubBlock > 0 && n > maxSubBlock) || (! bypassed && subBlockLength (n) < n);

    if (! split)
    {
        if (bypassed)
            processBypassed (buffer);
        else
            processUnsplit (buffer);
        return;
    }

    for (int offset = 0; offset < n;)
    {
        int length = n - offset;
        if (maxSubBlock > 0)
            length = std::min (length, (int) maxSubBlock);
        // Asked again on each pass because the sub-block just rendered has moved the ramps.
        if (! bypassed)
            length = subBlockLength (length);

        // The view points into the host's memory, so whatever is written to it is already in
        // place.
        juce::AudioBuffer<Sample> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, length);
        // offsetPosition adds this to the host position, so it must be back at 0 once the loop
        // ends.
        subBlockOffset = offset;

        if (bypassed)
        {
            advancePlayPosition (length);
            oversamplerResetPending = true;
            delayDryPath (view);
        }
        else
        {
            renderView (view);
        }

        if (reportsToOwner())
            owner.pushGainReductionToHost (length);

        offset += length;
    }

    subBlockOffset = 0;
}

template <typename Sample>
void Engine::processUnsplit (juce::AudioBuffer<Sample>& buffer) noexcept
{
    // Leaves before any ramp or play position is touched, so an empty block changes none of them.
    if (buffer.getNumSamples() == 0)
        return;

    renderView (buffer);
    if (reportsToOwner())
        owner.pushGainReductionToHost (buffer.getNumSamples());
}

template <typename Sample>
void Engine::processBypassed (juce::AudioBuffer<Sample>& buffer) noexcept
{
    advancePlayPosition (buffer.getNumSamples());
    oversamplerResetPending = true;

    if (buffer.getNumSamples() >= 1)
    {
        delayDryPath (buffer);
        if (reportsToOwner())
            owner.pushGainReductionToHost (buffer.getNumSamples());
    }
}

template <typename Sample>
void Engine::renderView (juce::AudioBuffer<Sample>& view) noexcept
{
    if constexpr (std::is_same_v<Sample, double>)
    {
        renderBlock (view);
    }
    else
    {
        // Allocates only when the view outgrows the buffer's storage; otherwise the existing
        // memory is reused.
        conversionBuffer.setSize (view.getNumChannels(), view.getNumSamples(), false, false, true);
        conversionBuffer.makeCopyOf (view, true);
        renderBlock (conversionBuffer);
        view.makeCopyOf (conversionBuffer, true);
    }
}

template <typename Sample>
void Engine::delayDryPath (juce::AudioBuffer<Sample>& view) noexcept
{
    // A bypassed block still feeds the dry delay, which the next processed blocks mix from.
    silenceNonFinite (view);

    if constexpr (std::is_same_v<Sample, double>)
    {
        dryPathDelay.process (view);
    }
    else
    {
        // Sharing the buffer with renderView is fine because a view takes one route or the other,
        // never both.
        conversionBuffer.setSize (view.getNumChannels(), view.getNumSamples(), false, false, true);
        conversionBuffer.makeCopyOf (view, true);
        dryPathDelay.process (conversionBuffer);
        view.makeCopyOf (conversionBuffer, true);
    }
}

template void Engine::process<float> (juce::AudioBuffer<float>&, juce::MidiBuffer&, bool) noexcept;
template void Engine::process<double> (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool) noexcept;
// The definition lives in a source file, so other translation units can link to this instance only
// if it is instantiated explicitly.
template void Engine::processBypassed<double> (juce::AudioBuffer<double>&) noexcept;

//==============================================================================
int Engine::subBlockLength (int remaining) const noexcept
{
    int d = std::min ((int) subBlockCap, remaining);
    const int factor = std::max (1, oversamplingFactor);

    // These ramps count oversampled samples, so the rest of a fade-out is rounded up to whole base
    // samples: at factor 4, with 10 left, (10 + 3) / 4 gives 3. Rounding down would end the
    // sub-block before the band is silent.
    for (const auto index : { filter1Ramp, filter2Ramp, satPositionRamp })
    {
        const auto& ramp = ramps[(size_t) index];
        if (ramp.to <= 0.0 && ramp.position < ramp.length)
            d = std::min (d, (ramp.length - ramp.position + factor - 1) / factor);
    }

    // The Mode ramp advances once per base sample in mixWithDry, so its remainder needs no
    // division. Ending the block there lets the next updateMode switch as soon as the output is
    // fully dry.
    const auto& mode = ramps[modeRamp];
    if (mode.to >= 1.0 && mode.position < mode.length)
        d = std::min (d, mode.length - mode.position);

    // At least one sample, or the loop in process could stop advancing.
    return std::max (d, 1);
}

juce::AudioPlayHead::PositionInfo Engine::offsetPosition (const juce::AudioPlayHead::PositionInfo& source) const
{
    // Either time is moved only if the host supplied it. An offset of 480 at 48000 Hz adds 0.01 s.
    const int offset = catchUpOffset + subBlockOffset;
    if (offset == 0)
        return source;

    auto moved = source;
    if (const auto seconds = source.getTimeInSeconds())
        moved.setTimeInSeconds (*seconds + offset / std::max (owner.getHostSampleRate(), 1.0));
    if (const auto samples = source.getTimeInSamples())
        moved.setTimeInSamples (*samples + offset);
    return moved;
}

void Engine::renderBlock (juce::AudioBuffer<double>& buffer) noexcept
{
    processBlock (buffer);
}

//==============================================================================
void Engine::processBlock (juce::AudioBuffer<double>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int n = buffer.getNumSamples();

    // During a hold the dirty flags stay raised, and serveResetRequest applies them when it lifts
    // the hold.
    if (! gainHold)
        reconfigureIfDirty();

    // Must come before the dry copy, or a NaN would enter the dry delay as well as the stages.
    silenceNonFinite (buffer);

    // Copied before the polarity flip, so fading to dry gives the input with its original
    // polarity.
    dryBuffer.setSize (channels, n, false, false, true);
    dryBuffer.makeCopyOf (buffer, true);
    dryPathDelay.process (dryBuffer);

    const juce::ScopedNoDenormals noDenormals;

    advancePlayPosition (n);

    // Not cleared: each of these is written in full (the aligned input below, the drives' mid and
    // side copies, the bands' copies of their input) before anything reads it.
    for (auto* work : { &alignedInput, &baseScratch[0], &baseScratch[1] })
        work->setSize (channels, n, false, false, true);
    for (auto* work : { &filter1GainScratch, &filter2GainScratch, &airGainScratch, &midBuffer, &sideBuffer })
        work->setSize (channels, n * oversamplingFactor, false, false, true);

    const bool phaseActive = applyPhase (buffer, n);
    serveResetRequest (phaseActive);
    // Tested again because serveResetRequest may just have lifted the hold.
    if (! gainHold)
        updateMode (phaseActive);

    // Taken after applyPhase, so unlike dryBuffer it carries the flipped polarity.
    alignedInput.makeCopyOf (buffer, true);

    if (reportsToOwner())
        owner.getMeterProcessor().measureInput (buffer);

    updateDualMono();
    processStages (buffer);

    if (reportsToOwner())
        owner.getMeterProcessor().measureOutput (buffer);

    // Runs after the output measurement, so the meter sees the processed signal without the
    // bypass, Mode and start-up fades.
    mixWithDry (buffer, phaseActive);
}

bool Engine::applyPhase (juce::AudioBuffer<double>& buffer, int n) noexcept
{
    auto& ramp = ramps[phaseRamp];
    ramp.setTarget (isOn (mirrors.phase) ? 1.0 : 0.0);
    ramp.beginBlock (n);

    const double r0 = ramp.valueAt (ramp.blockStart);
    const double r1 = ramp.valueAt (ramp.position);
    // Stays true while the ramp runs back to 0 after the switch is off, so callers treat the tail
    // as active too.
    const bool phaseActive = isOn (mirrors.phase) || r0 > 0.0 || r1 > 0.0;

    if (r0 >= 1.0 && r1 >= 1.0)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::negate (buffer.getWritePointer (ch), buffer.getReadPointer (ch), n);
    }
    else if (r0 > 0.0 || r1 > 0.0)
    {
        for (int i = 0; i < n; ++i)
        {
            const double r = ramp.valueAt (ramp.blockStart + i + 1);
            // Moves from 1 through silence to -1: r = 0.25 gives 0.5, r = 0.5 gives 0 and r = 1
            // gives -1.
            const double gain = r >= 1.0 ? -1.0 : (r <= 0.0 ? 1.0 : 1.0 - 2.0 * r);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.getWritePointer (ch)[i] *= gain;
        }
    }

    return phaseActive;
}

void Engine::serveResetRequest (bool phaseActive) noexcept
{
    // A reset waits while the bypass fades in, with the gains and watched values frozen.
    if (isBypassOn() && ! phaseActive && bypassSmoother.getCurrentValue() < 1.0)
        return;

    // Taken only after the wait above, so a postponed request survives for a later block. The
    // exchange clears it in one step, and a request raised afterwards is not lost.
    if (resetRequest.exchange (0) == 0)
        return;

    // The hold was decided at the start of the host block, but a phase ramp still running, or a
    // bypass fade finished in an earlier sub-block, can let the reset through while it is on.
    if (gainHold)
    {
        setGainHold (false);
        reconfigureIfDirty();
    }

    for (auto* gain : { &driveGain, &driveMsGain, &mainOutGain, &mainOutMsGain })
        gain->requestCrossfadeReset();
    for (auto& watcher : watchers)
        watcher.requestCrossfadeReset();
}

void Engine::updateMode (bool phaseActive) noexcept
{
    // In stereo every mode change fades the output to the dry signal, switches there and fades back:
    // the stages' states belong to the signal they processed, and their output would jump.
    const float requested = mirrors.midside.load();
    const bool fadedChange = config.mainInputChannels > 1 && ! phaseActive;
    auto& ramp = ramps[modeRamp];

    // A faded change spans several blocks: the ramp heads for 1, the mode switches at the start of
    // a block that finds it there, and the ramp returns to 0. Going back to the old mode midway
    // just reverses the fade.
    if (requested != modeInUse && (! fadedChange || ramp.currentValue() >= 1.0))
        modeInUse = requested;

    if (phaseActive)
        ramp.snapTo (0.0, ramp.length);
    else
        ramp.setTarget (requested == modeInUse ? 0.0 : 1.0);
}

void Engine::mixWithDry (juce::AudioBuffer<double>& buffer, bool phaseActive) noexcept
{
    const int n = buffer.getNumSamples();
    const double b = isBypassOn() ? 1.0 : 0.0;

    // With phase active the bypass jumps to its target instead of fading.
    if (phaseActive)
        bypassSmoother.setCurrentAndTargetValue (b);
    else
        bypassSmoother.setTargetValue (b);

    auto& mode = ramps[modeRamp];
    const bool fadeActive = startupFade.active && ! warming;

    // With nothing moving, the block is entirely processed or entirely dry, so the per-sample loop
    // is skipped.
    if (! bypassSmoother.isSmoothing() && mode.isAtRest() && ! fadeActive)
    {
        if (bypassSmoother.getCurrentValue() >= 1.0 || mode.currentValue() >= 1.0)
            buffer.makeCopyOf (dryBuffer, true);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const double t = bypassSmoother.getNextValue();
        mode.position = std::min (mode.position + 1, mode.length);
        const double u = mode.currentValue();
        // Combines both fades as 1 - (1 - t)(1 - u): two halves give 0.75, and either one at 1
        // gives fully dry.
        double w = t + u - t * u;
        double g = 1.0;

        if (fadeActive)
        {
            // k is negative during the delay, which holds f at 0. With delay 100 and length 200,
            // sample 200 has k = 100 and f = 0.5.
            const int k = startupFade.elapsed - startupFade.delay + i;
            const double f = k < 0 ? 0.0 : std::min ((double) k / startupFade.length, 1.0);
            if (startupFade.fromSilence)
                g = f;
            else
                w = 1.0 - f * (1.0 - w);
        }

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto& x = buffer.getWritePointer (ch)[i];
            const double d = dryBuffer.getSample (std::min (ch, dryBuffer.getNumChannels() - 1), i);
            const double y = w <= 0.0 ? x : (w >= 1.0 ? d : x + w * (d - x));
            x = y * g;
        }
    }

    if (fadeActive)
    {
        // Elapsed time advances only in blocks that applied the fade, so warming an engine does
        // not use it up.
        startupFade.elapsed += n;
        if (startupFade.elapsed >= startupFade.delay + startupFade.length)
            startupFade.active = false;
    }
}

void Engine::setGainHold (bool shouldHold) noexcept
{
    gainHold = shouldHold;
    for (auto* gain : { &driveGain, &driveMsGain, &mainOutGain, &mainOutMsGain, &filter1Gain, &filter2Gain, &airGain })
        gain->setHold (shouldHold);
}
