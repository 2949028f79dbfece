#pragma once

#include "CheckReport.h"
#include "HostedFormat.h"

#include <functional>
#include <vector>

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
};

struct HostCheck
{
    juce::String name;
    std::function<CheckOutcome (const PluginUnderTest&)> run;
};

// Every check, in the order they are reported.
std::vector<HostCheck> hostChecks();

// ParameterChecks.cpp
CheckOutcome checkParameterCount (const PluginUnderTest&);
CheckOutcome checkParameterNames (const PluginUnderTest&);
CheckOutcome checkParameterIds (const PluginUnderTest&);
CheckOutcome checkNormalisedDefaults (const PluginUnderTest&);
CheckOutcome checkDefaultTextsShowDefaultValues (const PluginUnderTest&);
CheckOutcome checkDefaultTextsReadBack (const PluginUnderTest&);
CheckOutcome checkTypedFrequencyLands (const PluginUnderTest&);

// AudioChecks.cpp
CheckOutcome checkStereoBuses (const PluginUnderTest&);
CheckOutcome checkZeroLatency (const PluginUnderTest&);
CheckOutcome checkTransparentWithDefaults (const HostedFormat&, double sampleRate,
                                           juce::AudioProcessor::ProcessingPrecision);

// StateChecks.cpp
CheckOutcome checkStateRoundTrip (const PluginUnderTest&);
