/*
 * Puts callbacks between JUCE's list and text field and the browser. Keys go to keyHook first and
 * reach the JUCE class only when the hook declines them. For drags, the folder list filters by
 * source and description, reports the row under the pointer while the drag moves, and hands over
 * the description and row on a drop.
 */
#include "browser/BrowserListBox.h"

#include "vocabulary/Identifiers.h"

bool BrowserListBox::keyPressed (const juce::KeyPress& key)
{
    if (keyHook && keyHook (key))
        return true;

    const auto before = getSelectedRow();

    if (! juce::ListBox::keyPressed (key))
        return false;

    // A key the list takes without moving the selection, such as Down on the last row, reports
    // nothing.
    if (const auto after = getSelectedRow(); after != before && onKeySelection)
        onKeySelection (after);

    return true;
}

juce::ScaledImage BrowserListBox::createSnapshotOfRows (const juce::SparseSet<int>& rows, int& x, int& y)
{
    auto* rowPainter = getModel();
    const auto row = rows.size() == 1 ? rows[0] : -1;
    const auto rowArea = getRowPosition (row, true);

    if (rowPainter == nullptr || row < 0 || rowArea.isEmpty())
        return juce::ListBox::createSnapshotOfRows (rows, x, y);

    // Half the row's width at most, kept under the pointer, so the folders stay in sight.
    const auto width = juce::jmin (rowArea.getWidth(), juce::jmax (8 * rowArea.getHeight(), rowArea.getWidth() / 2));
    // Centred on the pointer but kept inside the row: for a row 400 wide from x 0, a picture 200
    // wide and the pointer at 350, the start of 250 is held to 200.
    x = juce::jlimit (rowArea.getX(), rowArea.getRight() - width, getMouseXYRelative().x - width / 2);
    y = rowArea.getY();

    // Twice the pixels for sharpness; the returned scale brings 400 x 40 pixels back to 200 x 20
    // on screen.
    constexpr float scale = 2.0f;
    juce::Image picture (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                         juce::roundToInt ((float) rowArea.getHeight() * scale), true);
    juce::Graphics g (picture);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (findColour (backgroundColourId).withAlpha (1.0f));
    rowPainter->paintListBoxItem (row, g, width, rowArea.getHeight(), true);
    g.setColour (findColour (outlineColourId));
    g.drawRect (juce::Rectangle<int> (width, rowArea.getHeight()), 1);
    return { picture, scale };
}

//==============================================================================
bool CatListBox::isInterestedInDragSource (const SourceDetails& details)
{
    if (onDrop == nullptr || ! dragSources.contains (details.sourceComponent.get()) || ! details.description.isString())
        return false;

    const auto text = details.description.toString();
    // The extension matches in either case, the folder prefix only exactly.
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
    // The hover ends before onDrop runs, so the drop handler starts with no row marked as under a
    // drag.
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
