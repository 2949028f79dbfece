// A VST3 host passes on whatever an automation lane or a script gives it: a parameter change to a
// NaN arrives among the changes of a process call. It must never reach the audio, and the plug-in
// goes on as before once the parameter has a valid value again.

#include "HostChecks.h"
#include "HostedInstance.h"
#include "Vst3Access.h"

#include <limits>

namespace
{
constexpr double nonFiniteSampleRate = 48000.0;

// Longer than any of the plug-in's glides, so a stage that kept the NaN would show it.
constexpr int blocksPerValue = 20;

void fillWithSine (juce::AudioBuffer<float>& block, int start)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 997.0
                                                                   * (start + i) / nonFiniteSampleRate));
}

// Sends each value in turn as the host's change of the parameter and processes blocks after it;
// describes the first output sample that is not finite, or gives an empty text.
juce::String firstNonFiniteOutput (Vst3Access::DirectProcessing& direct, Steinberg::Vst::ParamID id,
                                   std::initializer_list<double> values)
{
    Vst3Access::ParameterChanges hostChanges, pluginChanges;
    juce::AudioBuffer<float> block (2, HostedInstance::blockSize);
    int start = 0;

    for (const auto value : values)
    {
        for (int blockIndex = 0; blockIndex < blocksPerValue; ++blockIndex, start += block.getNumSamples())
        {
            hostChanges.clear();
            if (blockIndex == 0)
                hostChanges.add (id, value);

            fillWithSine (block, start);
            direct.process (block, &hostChanges, pluginChanges);

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    if (! std::isfinite (block.getSample (channel, i)))
                        return "sample " + juce::String (start + i) + " after the change to " + juce::String (value);
        }
    }

    return {};
}
} // namespace

CheckOutcome checkNonFiniteValuesNeverReachTheAudio (const PluginUnderTest& plugin)
{
    if (Vst3Access::componentOf (plugin.instance) == nullptr)
        return CheckOutcome::skip ("not a VST3 instance");

    juce::StringArray problems;

    for (const auto& row : plugin.layout())
    {
        auto reason = CheckOutcome::pass();
        const auto instance = createPrepared<float> (plugin.format, nonFiniteSampleRate, 2, {}, reason);
        if (instance == nullptr)
            return reason;

        auto* parameter = PluginUnderTest { plugin.format, *instance }.findParameter (row.id);
        if (parameter == nullptr)
        {
            problems.add (juce::String (row.id) + " not published");
            continue;
        }

        Vst3Access::DirectProcessing direct (*Vst3Access::componentOf (*instance));
        const auto problem = firstNonFiniteOutput (direct, Vst3Access::paramIdOf (*parameter),
                                                   { std::numeric_limits<double>::quiet_NaN(), parameter->getValue() });
        instance->releaseResources();

        if (problem.isNotEmpty())
            problems.add (juce::String (row.id) + ": " + problem);
    }

    return CheckOutcome::requireNone (problems);
}
