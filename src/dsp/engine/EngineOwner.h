#pragma once

#include "dsp/engine/InputHistory.h"
#include "dsp/engine/ParameterMirrors.h"
#include "dsp/metering/ActivityPeak.h"
#include "dsp/metering/GridMeterProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// What an engine reads from the plug-in that owns it and reports back to it: parameters, the flags
// the window sets, the meters, gain compensation, and the host's rate and timeline. The processor
// implements it; the engine knows nothing else of the plug-in.
class EngineOwner
{
public:
    // Hold-to-bypass of single controls, and the Drive/Main Out links: the message thread writes
    // them, the audio thread reads them.
    using StageEnabledFlags = std::array<std::atomic<bool>, 7>;
    using GainLinkFlags = std::array<std::atomic<int>, 2>;

    virtual ~EngineOwner() = default;

    // Bound at construction; the audio thread reads them without locks.
    virtual ParameterMirrors& getMirrors() noexcept = 0;
    virtual StageEnabledFlags& getStageEnabledFlags() noexcept = 0;
    virtual GainLinkFlags& getGainLinkFlags() noexcept = 0;
    // Set while the host bypasses the plug-in through a switch of its own, apart from the "bypass"
    // parameter; the audio is bypassed while either is on. The host's audio thread writes it.
    virtual const std::atomic<bool>& getHostBypassFlag() const noexcept = 0;
    // The parameters the gain stages follow (prepare) and snap to (audio thread).
    virtual juce::AudioProcessorValueTreeState& getValueTreeState() noexcept = 0;

    // Prepare: the meters to size, and the low-pass limit to clamp for the new rate.
    virtual GridMeterProcessor& getMeterProcessor() noexcept = 0;
    virtual float updateLowPassLimit() = 0;
    // Audio thread: the highest low-pass frequency the rate allows.
    virtual float getLowPassLimit() const noexcept = 0;

    // Gain compensation: the generation its loudness statistics belong to (any thread), and the
    // request a full prepare cancels, as it discards the statistics.
    virtual juce::uint32 getGccStatisticsGeneration() const noexcept = 0;
    virtual void disarmGcc() noexcept = 0;

    // Audio thread: the stages' activity for the window, the limiter's reduction for the host.
    virtual ActivityPeak& getSaturationActivityPeak() noexcept = 0;
    virtual ActivityPeak& getAnalogActivityPeak() noexcept = 0;
    virtual void pushGainReductionToHost (int numSamples) noexcept = 0;

    // The host's rate and timeline (audio thread); the rate of the last prepare and the recent
    // input a replacement engine warms up on (the engine switch thread).
    virtual double getHostSampleRate() const noexcept = 0;
    virtual juce::AudioPlayHead* getHostPlayHead() const noexcept = 0;
    virtual double getPreparedSampleRate() const noexcept = 0;
    virtual const InputHistory& getInputHistory() const noexcept = 0;
};
