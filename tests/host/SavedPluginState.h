#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's own state inside the state a host saves for it. JUCE's hosts carry it as text in
// JUCE's MemoryBlock base64 form: the VST3 host in the XML it saves, as the component's state
// (the plug-in's chunk followed by the wrapper's private data); the LV2 host in the Turtle text of
// the LV2 state, as the wrapper's state string. The chunk itself is JUCE's binary XML.
namespace SavedPluginState
{
// The plug-in's state XML as the instance saves it now, or null when none is found.
std::unique_ptr<juce::XmlElement> read (juce::AudioPluginInstance& instance);

// Restores the instance from a host state made by another instance of the same format, with the
// plug-in's state XML replaced. False when the host state holds no plug-in state to replace.
bool restoreReplacing (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState,
                       const juce::XmlElement& pluginState);
} // namespace SavedPluginState
