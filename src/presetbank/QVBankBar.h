#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginProcessor;
class QVBankBrowser;

/** The preset bar at the top of the window: the current preset's name with its modified mark,
    arrows to step through the bank, and a click on the name to open or close the browser.
*/
class QVBankBar : public juce::Component
{
public:
    QVBankBar (PluginProcessor& processor, QVBankBrowser& browser);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    void setPresetName (const juce::String& name);
    const juce::String& getPresetName() const noexcept { return presetName; }
    void setModifiedMark (bool modified);
    bool hasModifiedMark() const noexcept { return modifiedMark; }

    /** Steps through the bank: -1 back, +1 forward. */
    std::function<void (int)> onStep;
    /** Opens or closes the browser. */
    std::function<void()> onToggleBrowser;

private:
    juce::Rectangle<int> arrowArea (bool forward) const;

    PluginProcessor& processor;
    QVBankBrowser& browser;
    juce::String presetName { "INIT" };
    bool modifiedMark = false;
};
