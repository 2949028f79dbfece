/*
 * Gives the browser's lists and search field a key hook that sees each key before the JUCE base
 * class does, and makes the category list a drop target for presets and folders. Drag positions
 * are turned into row numbers and passed to callbacks, with -1 standing for no row.
 */
#include "presetbank/BrowserListBox.h"

#include "processor/Identifiers.h"

bool BrowserListBox::keyPressed (const juce::KeyPress& key)
{
    if (keyHook && keyHook (key))
        return true;

    const auto before = getSelectedRow();

    if (! juce::ListBox::keyPressed (key))
        return false;

    // Only a key that moved the selection is reported: from row 3 to 4 it passes 4, while a down
    // key on the last row passes nothing.
    if (const auto after = getSelectedRow(); after != before && onKeySelection)
        onKeySelection (after);

    return true;
}

//==============================================================================
bool CatListBox::isInterestedInDragSource (const SourceDetails& details)
{
    if (onDrop == nullptr || ! dragSources.contains (details.sourceComponent.get()) || ! details.description.isString())
        return false;

    const auto text = details.description.toString();
    // The dragged text itself tells the two kinds apart: a preset by its extension, a folder by
    // its prefix.
    return text.endsWithIgnoreCase (ProductStrings::presetExtension) || text.startsWith (folderPrefix);
}

int CatListBox::rowAt (const SourceDetails& details) const
{
    return getRowContainingPosition (details.localPosition.x, details.localPosition.y);
}

void CatListBox::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void CatListBox::itemDragMove (const SourceDetails& details)
{
    if (onDragHover)
        onDragHover (rowAt (details));
}

void CatListBox::itemDragExit (const SourceDetails&)
{
    if (onDragHover)
        onDragHover (-1);
}

void CatListBox::itemDropped (const SourceDetails& details)
{
    // No itemDragExit follows a drop, so the hover mark is cleared here, before onDrop runs.
    if (onDragHover)
        onDragHover (-1);

    if (onDrop)
        onDrop (details.description.toString(), rowAt (details));
}

//==============================================================================
bool SearchEditor::keyPressed (const juce::KeyPress& key)
{
    if (keyHook && keyHook (key))
        return true;

    return juce::TextEditor::keyPressed (key);
}
