#include "HostedInstance.h"

namespace HostedInstance
{
juce::AudioProcessorParameter* findParameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

template <typename Sample>
static void processSilentBlockAs (juce::AudioPluginInstance& instance)
{
    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<Sample> buffer (channels, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}

void processSilentBlock (juce::AudioPluginInstance& instance)
{
    if (instance.isUsingDoublePrecision())
        processSilentBlockAs<double> (instance);
    else
        processSilentBlockAs<float> (instance);
}

float leadingNumber (const juce::String& text)
{
    return text.trimStart().getFloatValue();
}
} // namespace HostedInstance
