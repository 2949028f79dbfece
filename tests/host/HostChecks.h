#pragma once

#include "CheckReport.h"
#include "HostedFormat.h"

#include <functional>
#include <vector>

// A parameter of the layout and a plain value for it.
struct PlainValue
{
    const char* id;
    float value;
};

// What every check gets: the format it runs under and an instance created by that format's host at
// 44100 Hz. Checks that need other sample rates or more instances create their own.
struct PluginUnderTest
{
    const HostedFormat& format;
    juce::AudioPluginInstance& instance;

    std::vector<ExpectedParameter> layout() const
    {
        return expectedParameters (format.publishesGainReductionReadout());
    }

    // The hosted parameter that stands for the layout row with this id: found by id where the host
    // shows ids (such hosts may list parameters in their own order), else by position in the
    // plug-in's order. Null when the host does not publish it.
    juce::AudioProcessorParameter* findParameter (const juce::String& id) const;

    // Sets the parameter of a layout row, as a host does, to the position of a plain value.
    // False when the host does not publish the parameter.
    bool setPlainValue (const juce::String& id, float plainValue) const;

    // Sets each parameter in turn; returns the id of one the host does not publish, else nothing.
    juce::String setPlainValues (const std::vector<PlainValue>& values) const;
};

// A new instance from the format for Sample buffers with this many channels on each main bus, with
// these values set as a host restoring a session sets them, then prepared at the rate. Null when
// there is none, with the reason: a failure, or a skip when the host cannot process that way.
template <typename Sample>
std::unique_ptr<juce::AudioPluginInstance> createPrepared (const HostedFormat& format, double sampleRate, int channels,
                                                           const std::vector<PlainValue>& values, CheckOutcome& reason);

struct HostCheck
{
    juce::String name;
    std::function<CheckOutcome (const PluginUnderTest&)> run;
};

// Every check, in the order they are reported.
std::vector<HostCheck> hostChecks();

// WindowChecks.cpp: the plug-in's window opened on the desktop. They need a display.
std::vector<HostCheck> windowChecks();

// ParameterChecks.cpp
CheckOutcome checkParameterCount (const PluginUnderTest&);
CheckOutcome checkParameterNames (const PluginUnderTest&);
CheckOutcome checkParameterIds (const PluginUnderTest&);
CheckOutcome checkNormalisedDefaults (const PluginUnderTest&);
CheckOutcome checkDefaultTextsShowDefaultValues (const PluginUnderTest&);
CheckOutcome checkDefaultTextsReadBack (const PluginUnderTest&);
CheckOutcome checkLv2RangesAndDefaults (const PluginUnderTest&);
CheckOutcome checkSteppedParameters (const PluginUnderTest&);

// TextFormChecks.cpp
CheckOutcome checkShownTexts (const PluginUnderTest&);
CheckOutcome checkTypedTexts (const PluginUnderTest&);

// AudioChecks.cpp
CheckOutcome checkStereoBuses (const PluginUnderTest&);
CheckOutcome checkDryPathIsDelayedInput (const HostedFormat&, double sampleRate,
                                         juce::AudioProcessor::ProcessingPrecision);
CheckOutcome checkFiniteWhenDriven (const HostedFormat&, double sampleRate, juce::AudioProcessor::ProcessingPrecision,
                                    int channels);

// LatencyChecks.cpp
enum class ImpulsePath { processed, dry, bypassParameter, hostBypass };

// The latency of the default eco mode at a sample rate.
int expectedLatencyAt (double sampleRate);

CheckOutcome checkReportedLatency (const PluginUnderTest&);
CheckOutcome checkImpulseAtLatency (const HostedFormat&, ImpulsePath, double sampleRate);

// ResponseChecks.cpp: one filter at a time against its analog prototype, at 48 and 96 kHz.
std::vector<HostCheck> filterResponseChecks();

// BypassChecks.cpp
CheckOutcome checkOwnAndHostBypassCombine (const PluginUnderTest&);

// StateChecks.cpp
CheckOutcome checkStateRoundTrip (const PluginUnderTest&);

// EcoSwitchChecks.cpp
CheckOutcome checkEcoSwitchWhileAudioRuns (const HostedFormat&, double sampleRate);

// NonFiniteValueChecks.cpp
CheckOutcome checkNonFiniteValuesNeverReachTheAudio (const PluginUnderTest&);

// AllocationChecks.cpp
CheckOutcome checkProcessingAllocatesNothing (const PluginUnderTest&, juce::AudioProcessor::ProcessingPrecision);

// GainReductionChecks.cpp
CheckOutcome checkGainReductionParameterFollowsTheLimiter (const PluginUnderTest&);
CheckOutcome checkGainReductionInterfaceAnswers (const PluginUnderTest&);
