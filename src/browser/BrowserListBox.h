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
    /** The picture that follows a dragged row: the row as selected, on the list's own colours and
        opaque, so that a display without window transparency shows no white box around it.
    */
    juce::ScaledImage createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y) override;
};

/** The folder list: a browser list that presets and folders can be dropped on. A dragged preset
    is described by its full path, a dragged folder by folderPrefix and its full path.
*/
class CatListBox : public BrowserListBox,
                   public juce::DragAndDropTarget
{
public:
    using BrowserListBox::BrowserListBox;

    static constexpr const char* folderPrefix = "Q19FOLDER:";

    /** Gets the description and the row under the pointer (-1 when none). */
    std::function<void (const juce::String&, int)> onDrop;
    /** Gets the row under a drag in progress, -1 when the drag left or ended. */
    std::function<void (int)> onDragHover;
    /** The only components whose drags are taken; a drag from anywhere else is refused. */
    juce::Array<const juce::Component*> dragSources;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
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
