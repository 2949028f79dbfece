#include "editor/PluginEditor.h"

#include "editor/GuiPalette.h"

PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p), pluginProcessor (p)
{
    if (pluginProcessor.wrapperType == juce::AudioProcessor::wrapperType_AAX && pluginProcessor.isFreshInstanceState())
        pluginProcessor.loadStartupDefaultOnce();

    // Once an editor has shown a state, that state is no longer fresh.
    pluginProcessor.readStateTree (versionText, "ver", "VERSION");

    addAndMakeVisible (helpLine);
    helpLine.setJustificationType (juce::Justification::centredLeft);
    setSize (960, 540);

    if (const auto message = pluginProcessor.takePendingEditorMessage(); message.isNotEmpty())
        showHelpMessage (message, 8000);
}

PluginEditor::~PluginEditor() = default;

void PluginEditor::paint (juce::Graphics& g)
{
    const auto& palette = GuiPalette::get();
    g.fillAll (palette[0]);
    g.setColour (palette[23]);
    g.setFont (28.0f);
    g.drawText (ProductStrings::productName, getLocalBounds().withTrimmedBottom (32), juce::Justification::centred);
}

void PluginEditor::resized()
{
    helpLine.setBounds (getLocalBounds().removeFromBottom (28).reduced (8, 2));
}

void PluginEditor::showHelpMessage (const juce::String& text, int milliseconds)
{
    helpLine.setText (text, juce::dontSendNotification);
    startTimer (milliseconds);
}

void PluginEditor::timerCallback()
{
    stopTimer();
    helpLine.setText ({}, juce::dontSendNotification);
}
