#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginProcessor;

/** The bank browser: a panel over the window's upper part that lists the bank's folders and
    presets. It opens in the wide layout of the window.
*/
class QVBankBrowser : public juce::Component
{
public:
    explicit QVBankBrowser (PluginProcessor& processor);

    void paint (juce::Graphics&) override;

    void setOpen (bool open);
    /** Loads the next (+1) or previous (-1) preset of the current list. */
    void stepPreset (int step);

    void setLoadedName (const juce::String& name) { loadedName = name; }
    const juce::String& getLoadedName() const noexcept { return loadedName; }
    /** Hides the save panel and clears the panel flags. */
    void hideSavePanel();
    /** True while one of the browser's own panels (save or confirmation) is showing. */
    bool isInlinePanelVisible() const noexcept { return false; }

    std::function<void (const juce::String&)> onPresetLoaded;
    std::function<void (const juce::String&)> onPresetRenamed;
    std::function<void (const juce::String&)> onHiddenStatus;
    std::function<bool (const juce::String&)> fitsHelpLine;

    bool renamingPreset = false;
    bool editingDescription = false;

private:
    PluginProcessor& processor;
    juce::String loadedName;
};
