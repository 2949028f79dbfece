/*
 * Lends the engine's filters, gains and parameter mirrors to the drift and dual-mono objects,
 * moves the drift clock along the play position, and passes a changed dual-mono state on to the
 * filter sections, the bell gains and the saturation.
 */
#include "dsp/engine/Engine.h"

// The drift clock follows the host's timeline once per sub-block; the filters take their drift
// ticks as they run, and dual mono is re-evaluated before the stage chain.

DriftTargets Engine::driftTargets() noexcept
{
    return { lowPassA, lowPassB, filter2Shelf, filter2Gain, highPassA, highPassB, filter1Shelf,
             mirrors.dilp, mirrors.dihp, mirrors.lpfreq, mirrors.hpfreq, mirrors.hpgain };
}

DualMonoOffsets::Sections Engine::dualMonoSections() noexcept
{
    return { lowPassA, highPassA, lowPassB, highPassB, filter1Shelf, filter2Shelf, filter1Bell, filter2Bell };
}

void Engine::resetDriftState() noexcept
{
    drift.invalidateAll();
    dualMono.reset();
}

void Engine::advancePlayPosition (int numSamples) noexcept
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    // A warming engine takes its position from its own play head instead of the host's. With no
    // head or no position info, the clock still advances by numSamples, on an empty position.
    if (juce::AudioPlayHead* head = warming ? &warmPlayHead : owner.getHostPlayHead())
        if (const auto info = head->getPosition())
            position = offsetPosition (*info);

    drift.advance (position, numSamples);
}

void Engine::tickDrift (DriftModulator::Unit unit, juce::int64 tick) noexcept
{
    drift.tick (unit, tick, gainHold, driftTargets());
}

void Engine::tickAllDrift (int offset, int length) noexcept
{
    drift.tickAll (offset, length, gainHold, driftTargets());
}

void Engine::updateDualMono() noexcept
{
    // Nothing is pushed to the stages unless update reports a change.
    if (dualMono.update ((int) spec.numChannels, mirrors.dualmonobtn.load(), modeInUse, drift.getDepthFactor()))
    {
        dualMono.applyTo (dualMonoSections(), filter1BellGain, filter2BellGain);
        for (int c = 0; c < 2; ++c)
            saturation.setChannelFactors (c, dualMono.saturationDriveFactor (c), dualMono.saturationMakeupFactor (c));
    }
}
