#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginProcessor;
class QVBankBrowser;

/** The preset bar at the top of the window: the loaded preset's name between a "previous" and a
    "next" arrow, a dot while its values differ from the loaded ones, and " (deleted)" in italics
    while its file is gone. A click on an arrow steps, a click on the name opens or closes the
    browser; the bar itself only reports the clicks.

    The missing mark comes from the bar's own poll of the current preset's file, once a second.
    Message thread only.
*/
class QVBankBar : public juce::Component,
                  private juce::Timer
{
public:
    QVBankBar (PluginProcessor& processor, QVBankBrowser& browser);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    void setPresetName (const juce::String& name);
    const juce::String& getPresetName() const noexcept { return presetName; }
    void setModified (bool modified);
    bool hasModifiedMark() const noexcept { return modifiedMark; }
    bool hasMissingMark() const noexcept { return deletedMark; }

    /** Looks at once whether the current preset's file still exists (the poll's body). */
    void checkDeleted();

    /** The text drawn in the name box: the name, shortened so that " (deleted)" stays readable. */
    static juce::String textToDraw (const juce::String& name, bool deleted, const juce::Font&, float width);

    juce::Rectangle<int> getLeftArrowArea() const noexcept { return leftArrow; }
    juce::Rectangle<int> getNameArea() const noexcept { return nameBox; }
    juce::Rectangle<int> getRightArrowArea() const noexcept { return rightArrow; }

    /** Steps through the bank: -1 back, +1 forward. */
    std::function<void (int)> onStep;
    /** Opens or closes the browser. */
    std::function<void()> onToggleBrowser;

private:
    void timerCallback() override;
    juce::Font nameFont() const;
    void paintArrow (juce::Graphics&, juce::Rectangle<int> area, bool forward) const;

    PluginProcessor& processor;
    QVBankBrowser& browser;
    juce::String presetName { "INIT" };
    bool modifiedMark = false;
    bool deletedMark = false;
    juce::Rectangle<int> leftArrow, nameBox, rightArrow;
};
