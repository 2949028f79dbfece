#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Small host-side operations shared by the checks.
namespace HostedInstance
{
constexpr int blockSize = 512;

juce::AudioProcessorParameter* findParameterNamed (juce::AudioPluginInstance& instance, const juce::String& name);

// Runs one block of silence in the instance's processing precision. LV2 parameter changes reach
// the plug-in, and restored values reach the host, only inside a processed block.
void processSilentBlock (juce::AudioPluginInstance& instance);

// The number at the start of a value text ("750 Hz" reads 750).
float leadingNumber (const juce::String& text);
} // namespace HostedInstance
