#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in window. The host owns it and deletes it before the pluginProcessor.
class PluginEditor : public juce::AudioProcessorEditor,
                     private juce::Timer
{
public:
    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows a message in the help line for the given time.
    void showHelpMessage (const juce::String& text, int milliseconds);
    juce::String getHelpMessage() const { return helpLine.getText(); }

    static constexpr const char* versionText = "7.1.2";

private:
    void timerCallback() override;

    PluginProcessor& pluginProcessor;
    juce::Label helpLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
