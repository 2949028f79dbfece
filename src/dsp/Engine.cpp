/*
 * Sets up the state of the audio engine and, while running, passes blocks through in place with
 * non-finite samples zeroed. The work starts in prepare, which stores the configuration, derives
 * the host-rate and oversampled specs from it and then sizes the buffers from both; postPrepare
 * comes after it. Control values are read from the owner's mirrors, bound by reference in the
 * constructor, so the owner must outlive the engine.
 */
#include "dsp/Engine.h"

#include <cmath>

PluginProcessor::Engine::Engine (PluginProcessor& ownerToUse)
    : owner (ownerToUse),
      mirrors (ownerToUse.mirrors),
      stageEnabledFlags (ownerToUse.stageEnabledFlags),
      gainLinkFlags (ownerToUse.gainLinkFlags),
      inputHistory (ownerToUse.inputHistory)
{
}

PluginProcessor::Engine::~Engine() = default;

void PluginProcessor::Engine::prepare (double sampleRate, int blockSize, const EngineConfig& newConfig)
{
    config = newConfig;
    reconfigureIfDirty();

    spec = { sampleRate, (juce::uint32) blockSize, config.mainInputChannels };
    maxSubBlock = blockSize;

    // The stages run at the host rate until oversampling is part of the chain.
    oversamplingFactor = 1;
    // Raised to 1 so the mid and side buffers get a channel even with no main input; spec itself
    // keeps the raw count.
    const auto channels = std::max<juce::uint32> (1, spec.numChannels);
    oversampledSpec = { sampleRate * oversamplingFactor, (juce::uint32) (blockSize * oversamplingFactor), channels };

    // In mode 2 a 48000 Hz rate counts as low; 88200 Hz itself does not.
    lowRate = config.mode == 2 && oversampledSpec.sampleRate < 88200.0;

    if (config.fullPrepare)
        owner.updateLowPassLimit();

    latency = 0;
    // Reads config and oversampledSpec, so both must be set by now.
    sizeWorkBuffers (blockSize);

    // A ramp of 20 ms, 960 steps at 48000 Hz. Setting current and target together makes the engine
    // start in its bypass state without fading into it.
    bypassSmoother.reset ((int) std::floor (0.02 * sampleRate));
    bypassSmoother.setCurrentAndTargetValue (mirrors[ParamIDs::bypass].load() != 0.0f ? 1.0 : 0.0);

    modeInUse = mirrors[ParamIDs::midside].load();
    latches = { mirrors[ParamIDs::bellbtn1].load() != 0.0f, mirrors[ParamIDs::lspeakRev].load() != 0.0f,
                mirrors[ParamIDs::bellbtn2].load() != 0.0f, mirrors[ParamIDs::hspeakRev].load() != 0.0f,
                mirrors[ParamIDs::satorder].load() != 0.0f };
    // 20 ms again; the floor of 1 keeps the cap from reaching zero at rates under 50 Hz.
    subBlockCap = std::max (1, (int) std::floor (0.02 * sampleRate));

    // As many steps as samples in a second, so a change of gain reduction takes one second to
    // settle.
    gainReductionSmoother.reset ((int) std::floor (oversampledSpec.sampleRate));
    gainReductionSmoother.setCurrentAndTargetValue (0.0);
}

void PluginProcessor::Engine::sizeWorkBuffers (int blockSize)
{
    const int outputs = std::max (1, (int) config.totalOutputChannels);
    const int oversampledBlock = blockSize * oversamplingFactor;
    const int channels = (int) oversampledSpec.numChannels;

    midBuffer.setSize (channels, oversampledBlock);
    sideBuffer.setSize (channels, oversampledBlock);
    alignedInput.setSize (outputs, blockSize);

    mixer.prepare (oversampledSpec);
    mixer.setWetMixProportion (1.0);
    mixer.reset();

    // Covers the wider of input and output, with at least two channels: mono gives 2, six channels
    // stay 6.
    int k = std::max ((int) config.totalInputChannels, (int) config.totalOutputChannels);
    if (k < 3)
        k = 2;

    conversionBuffer.setSize (k, blockSize);
    conversionBuffer.clear();
    catchUpBuffer.setSize (std::max (1, std::max ((int) config.totalInputChannels, (int) config.totalOutputChannels)), blockSize);
    dryBuffer.setSize (k, blockSize);
    dryBuffer.clear();
    secondPathTap.setSize (k, oversampledBlock);
    secondPathBase.setSize (k, blockSize);
    plainCopy.setSize (k, blockSize);

    crossfadeScratch.setSize (k, oversampledBlock);
    filterCrossfadeScratch.setSize (k, oversampledBlock);
    deltaBuffer.setSize (k, oversampledBlock);

    for (auto& scratch : baseScratch)
        scratch.setSize (outputs, blockSize);
}

void PluginProcessor::Engine::postPrepare (double, int, const EngineConfig& preparedConfig)
{
    reconfigureIfDirty();

    // Lowered after a full preparation only; otherwise the flag keeps its value.
    if (preparedConfig.fullPrepare)
        owner.gccArmed.store (false);
}

void PluginProcessor::Engine::reconfigure (bool, bool)
{
    oversamplerResetPending = false;
    mixer.reset();
    gainReductionSmoother.setCurrentAndTargetValue (0.0);
    bypassSmoother.setCurrentAndTargetValue (mirrors[ParamIDs::bypass].load() != 0.0f ? 1.0 : 0.0);
    startupFade.active = false;
}

void PluginProcessor::Engine::setParameter (const juce::String&, float)
{
    // No stage of the chain needs a recomputed value yet: every one reads the mirrors.
}

void PluginProcessor::Engine::reconfigureIfDirty()
{
}

template <typename Sample>
void PluginProcessor::Engine::process (juce::AudioBuffer<Sample>& buffer, juce::MidiBuffer&, bool) noexcept
{
    // Every stage of the chain is transparent for now: the block passes unchanged, except that
    // the audio path has no error path and silences samples that are not finite.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        // isfinite rejects NaN and both infinities, and works for either sample type.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0;
    }
}

// The template body lives in this source file, so other sources can link just these two
// instantiations.
template void PluginProcessor::Engine::process<float> (juce::AudioBuffer<float>&, juce::MidiBuffer&, bool) noexcept;
template void PluginProcessor::Engine::process<double> (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool) noexcept;
