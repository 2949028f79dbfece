#pragma once

#include "ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

// One plug-in format as a host sees it: JUCE's hosting class for the format, the description of the
// plug-in found through it, and what the checks should expect of the plug-in under that format.
class HostedFormat
{
public:
    // Finds the plug-in in a .vst3 bundle. Returns null and sets the error when it cannot.
    static std::unique_ptr<HostedFormat> findVst3 (const juce::File& bundle, juce::String& error);

    // Finds the plug-in by URI after adding the folder that holds its .lv2 bundle to the search path.
    static std::unique_ptr<HostedFormat> findLv2 (const juce::File& bundle, const juce::String& uri,
                                                  juce::String& error);

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize,
                                                               juce::String& error) const;

    const juce::String& getName() const noexcept { return name; }
    HostScale getScale() const noexcept { return scale; }

    // VST3 hosts ask the plug-in for its value texts and for the values of typed texts; JUCE's LV2
    // host writes and reads plain numbers itself.
    bool usesPluginValueTexts() const noexcept { return scale == HostScale::pluginRange; }

    // The hidden gain-reduction read-out is published under VST3 only (of the formats built here).
    bool publishesGainReductionReadout() const noexcept { return scale == HostScale::pluginRange; }

    // JUCE's VST3 host asks the plug-in to constrain a size it gives the window and takes the answer;
    // JUCE's LV2 host passes its size to the plug-in's UI, whose wrapper fits the editor inside and
    // leaves the host's window at the size asked for.
    bool windowTakesPluginConstraints() const noexcept { return scale == HostScale::pluginRange; }

    // On a display without a window manager, key presses reach the view that JUCE's VST3 host embeds
    // once it was clicked; the LV2 UI that JUCE's LV2 host embeds in a window of its own gets them
    // only now and then there.
    bool embeddedViewTakesKeys() const noexcept { return scale == HostScale::pluginRange; }

    // LV2 hosts know a parameter by a URI that ends in its id, and list parameters sorted by URI;
    // VST3 hosts know it by a hashed number and keep the plug-in's order.
    bool exposesParameterIds() const noexcept { return parameterIdPrefix.isNotEmpty(); }

    // The plug-in's id of a hosted parameter, or an empty string when the host does not show it.
    juce::String layoutIdOf (const juce::AudioProcessorParameter&) const;

    // Parameters that the host makes from the format's own ports rather than from the plug-in's
    // layout: LV2 hosts show the wrapper's lv2:enabled port as a bypass parameter.
    const juce::StringArray& getHostMadeParameterIds() const noexcept { return hostMadeParameterIds; }

private:
    HostedFormat (std::unique_ptr<juce::AudioPluginFormat>, juce::PluginDescription, juce::String, HostScale,
                  juce::String parameterIdPrefix, juce::StringArray hostMadeParameterIds);

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    juce::String name;
    HostScale scale;
    juce::String parameterIdPrefix;
    juce::StringArray hostMadeParameterIds;
};
