#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A list of the bank browser: the browser sees every key first, and hears of each selection
    change that a key made.
*/
class BrowserListBox : public juce::ListBox
{
public:
    using juce::ListBox::ListBox;

    std::function<bool (const juce::KeyPress&)> keyHook;
    std::function<void (int)> onKeySelection;

    bool keyPressed (const juce::KeyPress&) override;
};

/** The folder list: a browser list that presets and folders can be dropped on. */
class CatListBox : public BrowserListBox,
                   public juce::DragAndDropTarget
{
public:
    using BrowserListBox::BrowserListBox;

    std::function<void (const juce::String&, int)> onDrop;
    std::function<void (int)> onDragHover;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    int rowAt (const SourceDetails&) const;
};

/** The search field: the browser sees every key first. */
class SearchEditor : public juce::TextEditor
{
public:
    using juce::TextEditor::TextEditor;

    std::function<bool (const juce::KeyPress&)> keyHook;

    bool keyPressed (const juce::KeyPress&) override;
};
