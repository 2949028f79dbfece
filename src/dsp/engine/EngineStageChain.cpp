/*
 * Carries two signals through each chunk: the block being processed, and the aligned input that
 * the mix blends in and the delta is measured against. Targets for the output ramps are set once
 * per call, while the ramps and watchers advance once per chunk, ahead of the stages that read
 * them. The mid and side scratch buffers are shared by the equaliser, saturation and main-out
 * stages, so each one splits, processes and decodes before the next begins. A copy taken early in
 * the output section feeds the loudness tracker.
 */
#include "dsp/core/BufferViews.h"
#include "dsp/core/MidSide.h"
#include "dsp/engine/Engine.h"

#include <cmath>

// The chain for one sub-block: the drives at the base rate, then, chunk by chunk at the oversampled
// rate, the filter section and the output section, and back down. Every switchable stage sits behind
// its 20 ms ramp.

namespace
{
// Mid and side copies of the first two channels of a stereo buffer, each carrying its signal in both
// channels.
void splitMidSide (const juce::AudioBuffer<double>& source, juce::AudioBuffer<double>& mid, juce::AudioBuffer<double>& side) noexcept
{
    // Both buffers need the full left and right pair first, because each encoder then works in
    // place on its own copy.
    for (auto* copy : { &mid, &side })
        for (int ch = 0; ch < 2; ++ch)
            copy->copyFrom (ch, 0, source, ch, 0, source.getNumSamples());

    encodeMid (mid);
    encodeSide (side);
}
} // namespace

//==============================================================================
void Engine::processStages (juce::AudioBuffer<double>& block) noexcept
{
    const int n = block.getNumSamples();
    const int channels = std::min (block.getNumChannels(), (int) mainOversampler.getNumChannels());

    loudnessTracker.beginBlock (n, owner.getGccStatisticsGeneration());
    loudnessTracker.measure (dryBuffer, LoudnessTracker::Tap::input);

    applyDrive (block);

    // The request is consumed once, before any chunk is upsampled. During a warm rerun the
    // saturation follower is left alone, as a reset here would discard the state it came in with.
    if (oversamplerResetPending)
    {
        oversamplerResetPending = false;
        mainOversampler.reset();
        secondOversampler.reset();
        analogStage.reset();
        if (! warmRerunActive)
            saturation.resetFollower();
    }

    // While the hold is set, the ramps keep heading for their previous targets. Isolation needs
    // two channels, and isolating the second signal also needs isobtn: with mixms on and isobtn
    // off its target is 0.
    if (! gainHold)
    {
        const bool twoChannels = spec.numChannels >= 2;
        ramps[isolRamp].setTarget (isOn (mirrors.isobtn) && twoChannels ? 1.0 : 0.0);
        ramps[mixMsRamp].setTarget (isOn (mirrors.mixms) && isOn (mirrors.isobtn) && twoChannels ? 1.0 : 0.0);
        ramps[limiterRamp].setTarget (isOn (mirrors.limiterOn) ? 1.0 : 0.0);
        ramps[deltaRamp].setTarget (isOn (mirrors.dualbtn) ? 1.0 : 0.0);
    }

    // The lower limit of 1 keeps the loop advancing. For n = 100 and a chunk size of 64, the
    // chunks hold 64 and 36 samples.
    const int chunkSize = std::max (1, mainOversampler.getBlockSize());
    for (int t = 0; t < n; t += chunkSize)
    {
        const int m = std::min (n - t, chunkSize);

        const auto chunk = blockOf (block, channels, t, m);
        // The stages must work in place on this view, since downsample is later given only a
        // destination and takes its input from the oversampler's own memory.
        auto main = viewOf (mainOversampler.upsample (chunk));

        const auto alignedChunk = blockOf (alignedInput, channels, t, m);
        juce::dsp::AudioBlock<double> secondBlock;
        if (oversamplingFactor > 1)
        {
            secondBlock = secondOversampler.upsample (alignedChunk);
        }
        else
        {
            // The output section may isolate this signal in place, and alignedInput is still
            // needed after the loop, so the stages get a copy.
            secondBlock = blockOf (plainCopy, channels, t, m);
            secondBlock.copyFrom (alignedChunk);
        }
        auto second = viewOf (secondBlock);

        processFilterSection (main, m, t);
        processOutputSection (main, second, t);

        // The loudness path carries the processed signal up to Main Out MS back to the base rate.
        const auto tap = blockOf (secondPathTap, channels, 0, m * oversamplingFactor);
        const auto secondAtBase = blockOf (secondPathBase, channels, t, m);
        if (oversamplingFactor > 1)
        {
            // Mix and delta are finished with the second signal by now, so its oversampled block
            // can be overwritten and the same oversampler used for the way down.
            secondBlock.copyFrom (tap);
            secondOversampler.downsample (secondAtBase);
        }
        else
        {
            secondAtBase.copyFrom (tap);
            secondOversampler.delayToMatch (secondAtBase);
        }

        mainOversampler.downsample (chunk);
    }

    loudnessTracker.measure (secondPathBase, LoudnessTracker::Tap::processed);
    // The delay changes alignedInput in place, so it has to wait until every chunk has read the
    // undelayed samples.
    processedPathDelay.process (alignedInput);
    loudnessTracker.accumulate (alignedInput);
}

void Engine::applyDrive (juce::AudioBuffer<double>& block) noexcept
{
    driveGain.process (block);

    // The second gain touches one component only: mid when the mode is 1, side for other modes
    // above 0. Decoding then writes the pair back over the block.
    if (modeInUse > 0.0f && spec.numChannels >= 2 && block.getNumChannels() >= 2)
    {
        const int n = block.getNumSamples();
        auto mid = viewOf (baseScratch[0], 2, 0, n);
        auto side = viewOf (baseScratch[1], 2, 0, n);
        splitMidSide (block, mid, side);
        driveMsGain.process (modeInUse == 1.0f ? mid : side);
        decodeMidSide (mid, side, block);
    }
}

//==============================================================================
void Engine::processFilterSection (juce::AudioBuffer<double>& view, int numBaseSamples, int offset) noexcept
{
    runAnalogStage (view);
    // Has to run before saturation, mix and limiter read watcherMoving or the glide values, and
    // takes the oversampled length because they index those values per oversampled sample.
    refreshWatchers (view.getNumSamples());

    // Moving the saturation stage fades it out where it is, moves it at silence and fades it back in.
    auto& ramp = ramps[satPositionRamp];
    auto& satBeforeEq = latches[satPositionLatch];
    const bool requested = isOn (mirrors.satorder);
    double target = 1.0;
    if (requested != satBeforeEq)
    {
        // A changed request first sets the target to 0 while the old position stays in use. Once a
        // later chunk finds the ramp at 0, the latch flips and the target returns to 1. If the
        // request reverts during the fade-out, latch and request agree again and the stage simply
        // fades back in.
        if (ramp.currentValue() <= 0.0)
            satBeforeEq = requested;
        else
            target = 0.0;
    }
    ramp.setTarget (target);
    ramp.beginBlock (view.getNumSamples());

    auto saturate = [this] (juce::AudioBuffer<double>& b) { runSaturation (b); };

    // The latch does not change between the two checks, so saturation runs at one position per
    // chunk and never at both.
    if (satBeforeEq)
        runCrossfadedStage (view, ramp, saturate);

    processEqualiserSection (view, numBaseSamples, offset);

    if (! satBeforeEq)
        runCrossfadedStage (view, ramp, saturate);
}

void Engine::runAnalogStage (juce::AudioBuffer<double>& view) noexcept
{
    // A skipped stage also leaves the activity peak unraised.
    if (analogStageSkipped)
        return;

    if ((modeInUse == 1.0f || modeInUse == 2.0f) && spec.numChannels >= 2)
        analogStage.processMidSide (view, modeInUse == 2.0f);
    else
        analogStage.processStereo (view);

    owner.getAnalogActivityPeak().raise (analogStage.getActivity());
}

void Engine::processEqualiserSection (juce::AudioBuffer<double>& view, int numBaseSamples, int offset) noexcept
{
    // In Mid or Side mode the equaliser works on that signal alone; the other passes untouched.
    const int mode = (int) modeInUse;
    if ((mode == 1 || mode == 2) && spec.numChannels >= 2 && view.getNumChannels() >= 2)
    {
        const int n = view.getNumSamples();
        auto mid = viewOf (midBuffer, 2, 0, n);
        auto side = viewOf (sideBuffer, 2, 0, n);
        splitMidSide (view, mid, side);
        processEqStages (mode == 1 ? mid : side, numBaseSamples, offset);
        decodeMidSide (mid, side, view);
        return;
    }

    processEqStages (view, numBaseSamples, offset);
}

void Engine::runSaturation (juce::AudioBuffer<double>& view) noexcept
{
    // In Mid or Side mode the stage saturates that signal alone.
    const int mode = (int) modeInUse;
    if ((mode != 1 && mode != 2) || spec.numChannels < 2 || view.getNumChannels() < 2)
    {
        processSaturation (view);
        return;
    }

    const int n = view.getNumSamples();
    auto mid = viewOf (midBuffer, 2, 0, n);
    auto side = viewOf (sideBuffer, 2, 0, n);
    splitMidSide (view, mid, side);
    processSaturation (mode == 1 ? mid : side);
    decodeMidSide (mid, side, view);
}

void Engine::processSaturation (juce::AudioBuffer<double>& block) noexcept
{
    // With a steady amount the whole buffer is processed at once; the per-sample callback is used
    // only while the amount glides.
    if (! watcherMoving[classABWatcher])
    {
        saturation.process (block);
        return;
    }

    // The block starts where the chunk starts, so sample i takes the glide's value i.
    const auto* glide = watchers[classABWatcher].values();
    saturation.process (block, [this, glide] (int i) { setSaturationAmount ((float) glide[i]); });
}

//==============================================================================
void Engine::processOutputSection (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& second, int) noexcept
{
    const int n = main.getNumSamples();
    const int channels = main.getNumChannels();
    const int mode = (int) modeInUse;

    applyMainOutMidSide (main);

    // The tap is taken after the mid/side output gain but before isolation, main gain, mix and
    // limiter, so none of those affect the measured loudness.
    for (int ch = 0; ch < channels; ++ch)
        secondPathTap.copyFrom (ch, 0, main, ch, 0, n);

    auto isolate = [mode] (juce::AudioBuffer<double>& b) { isolateMidSide (b, mode); };

    ramps[isolRamp].beginBlock (n);
    runCrossfadedStage (main, ramps[isolRamp], isolate);

    mainOutGain.process (main);

    ramps[mixMsRamp].beginBlock (n);
    runCrossfadedStage (second, ramps[mixMsRamp], isolate);

    auto& delta = ramps[deltaRamp];
    delta.beginBlock (n);
    // Checking both ends of the chunk catches a fade that starts from 0 as well as one that ends
    // there.
    const bool deltaActive = delta.valueAt (delta.blockStart) > 0.0 || delta.valueAt (delta.position) > 0.0;
    if (deltaActive)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            // The difference is taken before applyMix overwrites main with the blend. If the
            // second signal has a single channel, min (1, 0) = 0 lets it serve the right channel
            // too.
            juce::FloatVectorOperations::subtract (deltaBuffer.getWritePointer (ch), main.getReadPointer (ch),
                                                   second.getReadPointer (std::min (ch, second.getNumChannels() - 1)), n);
        }
    }

    applyMix (main, second);

    auto& ramp = ramps[limiterRamp];
    ramp.beginBlock (n);
    // Even when fully off, the limiter is told how many samples have passed.
    if (ramp.valueAt (ramp.blockStart) <= 0.0 && ramp.valueAt (ramp.position) <= 0.0)
    {
        limiter.advanceWhileOff (n);
    }
    else
    {
        const int processed = runCrossfadedStage (main, ramp, [this] (juce::AudioBuffer<double>& b) { processLimiter (b, true, 0); });
        // On a fade-out the crossfade may stop early. With n = 64 and 40 samples processed, the
        // remaining 24 are counted as off time, so the limiter still advances by the whole chunk.
        if (ramp.to <= 0.0 && processed < n)
            limiter.advanceWhileOff (n - processed);
    }

    // Comes after the limiter, so the difference signal replaces the output without being limited
    // itself.
    if (deltaActive)
        listenToDelta (main);
}

void Engine::applyMainOutMidSide (juce::AudioBuffer<double>& main) noexcept
{
    if (! ((modeInUse == 1.0f || modeInUse == 2.0f) && spec.numChannels >= 2 && main.getNumChannels() >= 2))
        return;

    const int n = main.getNumSamples();
    auto mid = viewOf (midBuffer, 2, 0, n);
    auto side = viewOf (sideBuffer, 2, 0, n);
    splitMidSide (main, mid, side);
    mainOutMsGain.process (modeInUse == 1.0f ? mid : side);
    decodeMidSide (mid, side, main);
}

void Engine::applyMix (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& second) noexcept
{
    const int n = main.getNumSamples();
    // This block refers to main's own samples, so the mixed result lands in main without a copy
    // back.
    juce::dsp::AudioBlock<double> wet (main);
    const juce::dsp::AudioBlock<const double> dry (second.getArrayOfReadPointers(), (size_t) second.getNumChannels(), (size_t) n);

    if (! watcherMoving[mixWatcher])
    {
        mixer.pushDrySamples (dry);
        mixer.mixWetSamples (wet);
        return;
    }

    // While the mix glides, the proportion follows it sample by sample.
    const auto* glide = watchers[mixWatcher].values();
    const bool enabled = stageEnabled (mixFlag);
    for (int i = 0; i < n; ++i)
    {
        // A disabled mix stays at 0 even while its glide moves. The proportion is set before each
        // one-sample push and mix, so every sample is blended with its own value.
        setWetMixProportion (enabled ? (float) glide[i] : 0.0f);
        mixer.pushDrySamples (dry.getSubBlock ((size_t) i, 1));
        mixer.mixWetSamples (wet.getSubBlock ((size_t) i, 1));
    }
}

void Engine::processLimiter (juce::AudioBuffer<double>& b, bool on, int offset) noexcept
{
    if (! on)
    {
        limiter.advanceWhileOff (b.getNumSamples());
        return;
    }

    if (! (watcherMoving[limiterThresholdWatcher] || watcherMoving[limiterReleaseWatcher]))
    {
        limiter.process (b);
        return;
    }

    // The callback index counts from the start of b, while the glide values count from the start
    // of the chunk; offset converts one into the other.
    limiter.process (b, [this, offset] (int i) { applyLimiterWatchers (offset + i); });
}

void Engine::applyLimiterWatchers (int sample) noexcept
{
    // Coefficients are recomputed only when a gliding value actually changes.
    if (watcherMoving[limiterThresholdWatcher])
    {
        // Narrowing to float before the comparison means that changes too small for a float do not
        // trigger a recalculation.
        const auto v = (float) watchers[limiterThresholdWatcher].values()[sample];
        if (v != lastLimiterThreshold)
        {
            lastLimiterThreshold = v;
            setLimiterThreshold (v);
        }
    }

    if (watcherMoving[limiterReleaseWatcher])
    {
        const auto v = (float) watchers[limiterReleaseWatcher].values()[sample];
        if (v != lastLimiterRelease)
        {
            lastLimiterRelease = v;
            setLimiterRelease (v);
        }
    }
}

void Engine::listenToDelta (juce::AudioBuffer<double>& main) noexcept
{
    const auto& ramp = ramps[deltaRamp];
    for (int ch = 0; ch < main.getNumChannels(); ++ch)
    {
        auto* out = main.getWritePointer (ch);
        const auto* difference = deltaBuffer.getReadPointer (ch);
        for (int k = 0; k < main.getNumSamples(); ++k)
        {
            // The + 1 gives the first sample the ramp's value after one step, so for 64 samples
            // the weights run from blockStart + 1 to blockStart + 64.
            const double w = ramp.valueAt (ramp.blockStart + k + 1);
            // With out = 0.8, difference = 0.4 and w = 0.25 the result is 0.8 - 0.4 * 0.25 = 0.7.
            // At either end of the ramp the sample is taken exactly, without rounding.
            out[k] = w >= 1.0 ? difference[k] : (w <= 0.0 ? out[k] : out[k] + (difference[k] - out[k]) * w);
        }
    }
}
