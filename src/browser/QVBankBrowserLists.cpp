/*
 * Implements the browser's two lists: the category list with its fixed view rows followed by the
 * folders, and the file list with its star boxes. Both paint from the shared `lists` state, and
 * clicks change that state, toggle a star or hand a row to the loader. The list box selects a
 * pressed row before it reports the click, so selectedRowsChanged records what the press changed
 * and listBoxItemClicked can undo it. Rebuilding the Favorites or Search rows after a star change
 * is posted to the message loop, and the selected preset is then found again by its path.
 */
#include "browser/QVBankBrowser.h"

#include "gui-shared/ColourContrast.h"
#include "gui-shared/GuiPalette.h"
#include "presetbank/DiskNames.h"
#include "presetbank/Favourites.h"
#include "presetbank/PresetNames.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
int nearest (float x)
{
    // Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5
    // gives 4.
    return (int) std::nearbyint (x);
}

const juce::String filledStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85"));
const juce::String hollowStar = juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86"));
} // namespace

//============================================================================== "cats"
int QVBankBrowser::CatModel::getNumRows()
{
    // Row r shows folder r - viewRows, so row numbers and folder indexes must be converted
    // wherever they meet.
    return owner == nullptr ? 0 : owner->lists.folders.size() + BankLists::viewRows;
}

void QVBankBrowser::CatModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (owner == nullptr)
        return;

    const auto& palette = GuiPalette::get();
    const auto& bankLists = owner->lists;
    const auto h = (float) height;
    const auto folder = row - BankLists::viewRows;

    // The list box may still ask for a row after the folders have shrunk; such a row is left
    // unpainted.
    if (row >= BankLists::viewRows && ! juce::isPositiveAndBelow (folder, bankLists.folders.size()))
        return;

    if (selected)
        g.fillAll (palette[53]);

    // Drawn after the selection fill, so the drop target stays visible on a selected row too.
    if (row == owner->dragHoverRow)
    {
        g.fillAll (palette[54]);
        g.setColour (palette[48]);
        g.drawRect (0, 0, width, height, juce::jmax (1, nearest (0.1f * h)));
    }

    // Favorites, and Search while it shows results, are lit in the accent, as bright as the row's
    // fill needs for the name to read.
    const auto fill = selected ? palette[5].overlaidWith (palette[53]) : palette[5];
    const auto lit = row == 0 || (row == searchRow && bankLists.categoryMode == BankLists::searchView);
    const auto colour = lit ? ColourContrast::brightenedOver (palette[48], fill) : selected ? palette[23] : palette[24];
    // Nested folders step right by a rounded 0.55 of the row height per level: at height 20 a
    // folder of depth 2 starts 2 * 11 = 22 pixels further in.
    const auto indent = row >= BankLists::viewRows ? bankLists.folderDepth (folder) * nearest (0.55f * h) : 0;
    const auto x = nearest (0.4f * h) + indent;

    auto font = juce::Font (0.6f * h);
    font.setBold (selected);
    g.setFont (font);
    g.setColour (colour);
    auto text = bankLists.folderRowText (row);
    auto textX = x;

    // The window's typeface has no magnifier glyph: the search row draws it as a shape of the same width.
    if (row == searchRow)
    {
        const auto glyphWidth = font.getStringWidthFloat ("M");
        const auto radius = 0.2f * h;
        const juce::Point<float> centre ((float) x + radius + 0.05f * h, 0.46f * h);
        g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), 0.08f * h);
        // The handle runs diagonally down to the right. An offset of 0.7 radius on both axes lies
        // about on the ring itself, so the line starts there and does not cross the lens.
        g.drawLine ({ centre.translated (0.7f * radius, 0.7f * radius), centre.translated (1.5f * radius, 1.5f * radius) }, 0.1f * h);
        // The first character of the row text stands where the shape is now drawn, so it is cut
        // off and the rest moves right by the width of an "M".
        text = text.substring (1);
        textX = x + juce::roundToInt (glyphWidth);
    }

    g.drawText (text, textX, 0, width - nearest (0.2f * h) - textX, height, juce::Justification::centredLeft, true);
}

void QVBankBrowser::CatModel::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (owner == nullptr)
        return;

    auto& browser = *owner;
    auto& bankLists = browser.lists;

    // A press already delivered by the hold must not act a second time as a plain click.
    // Right-button events pass, so they can still reach the menu below.
    if (browser.catsHold.hasDelivered (event.mouseDownTime) && ! event.mods.isRightButtonDown())
        return;

    // Clicks in the file list set this to false, so it tells which of the two lists was used last.
    bankLists.folderIsTarget = true;

    if (row == 0)
    {
        bankLists.showFavourites();
    }
    else if (row == 1)
    {
        // A click on Search only moves the keyboard focus; it does not change the category mode
        // here.
        browser.search.grabKeyboardFocus();
    }
    else if (! (bankLists.categoryMode == BankLists::folderView && bankLists.currentFolder == row - BankLists::viewRows))
    {
        // Reached only when the folder is not already on show, so clicking the current folder
        // again does not select it anew or clear the search text.
        bankLists.selectFolder (row - BankLists::viewRows);
        browser.clearSearch();
    }

    bankLists.selectFolderRow (row);

    if (event.mods.isRightButtonDown())
        browser.showFolderMenu (row, event);
}

void QVBankBrowser::CatModel::backgroundClicked (const juce::MouseEvent& event)
{
    // Row -1 lies below every folder row, so the menu opens without a folder and offers only the
    // bank-wide items.
    if (owner != nullptr && event.mods.isRightButtonDown())
        owner->showFolderMenu (-1, event);
}

//============================================================================== "files"
int QVBankBrowser::getNumRows()
{
    return lists.fileRows.size();
}

// Painting and hit testing both use this box, so the drawn star and its clickable area stay the
// same. A row height of 24 gives a margin of 3 and a side of 18; the lower limits keep the box at
// least one pixel wide in tiny rows.
juce::Rectangle<int> QVBankBrowser::starBox (int rowHeight)
{
    const auto margin = juce::jmax (1, rowHeight / 8);
    const auto side = juce::jmax (1, rowHeight - 2 * margin);
    return { margin, margin, side, side };
}

bool QVBankBrowser::hitsRowStar (int row, const juce::MouseEvent& event) const
{
    if (! juce::isPositiveAndBelow (row, lists.fileRows.size()))
        return false;

    const auto* rowComponent = files.getComponentForRowNumber (row);
    // The place of the press decides, not the place of the release. The event may come from
    // another component, so the point is first converted to the row's coordinates; a row without a
    // component on screen uses the point as it is.
    const auto down = rowComponent != nullptr ? rowComponent->getLocalPoint (event.eventComponent, event.mouseDownPosition)
                                              : event.mouseDownPosition;
    return starBox (files.getRowHeight()).contains (down.roundToInt());
}

void QVBankBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, lists.fileRows.size()))
        return;

    const auto& palette = GuiPalette::get();
    const auto& path = lists.fileRows[row];
    const auto h = (float) height;

    if (selected)
        g.fillAll (palette[53]);

    const auto box = starBox (height);
    const auto favourite = lists.isRowFavourite (row);
    g.setColour (favourite ? palette[favouriteStarWord] : palette[24]);
    g.setFont (juce::Font (0.95f * (float) box.getWidth()));
    g.drawFittedText (favourite ? filledStar : hollowStar, box, juce::Justification::centred, 1);

    const auto x0 = box.getRight() + nearest (0.3f * h);
    const auto right = width - nearest (0.2f * h);
    auto available = juce::jmax (0, right - x0);

    if (lists.categoryMode != BankLists::folderView)
    {
        const auto label = lists.rowFolderLabel (path);
        const juce::Font labelFont (0.5f * h);
        // The folder label takes at most half of the free width, so a long label cannot push out
        // the preset name. With 200 pixels free, a row height of 20 and a label 130 wide, 130 + 8
        // is cut to 100 and the name keeps the other 100.
        const auto labelWidth = juce::jmin ((int) std::ceil (labelFont.getStringWidthFloat (label)) + nearest (0.4f * h), available / 2);
        g.setColour (palette[24]);
        g.setFont (labelFont);
        g.drawText (label, right - labelWidth, 0, labelWidth, height, juce::Justification::centredRight, true);
        available -= labelWidth;
    }

    g.setColour (palette[23]);
    g.setFont (juce::Font (0.6f * h));
    g.drawText (q19p::readableText (BankLists::stemOf (path)), x0, 0, available, height, juce::Justification::centredLeft, true);
}

void QVBankBrowser::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // True only if this very press moved the selection to this row. Comparing the press times
    // rules out a selection change left over from an earlier press.
    const auto pressMovedSelection = selectionChangedByPress && lastSelectedRow == row && selectionPressTime != 0
                                  && selectionPressTime == event.mouseDownTime.toMilliseconds();
    // Copied first, because any selection change made below runs selectedRowsChanged, which
    // overwrites the member.
    const auto noted = previousSelectedRow;
    selectionChangedByPress = false;

    if (filesHold.hasDelivered (event.mouseDownTime) && ! event.mods.isRightButtonDown())
        return;

    lists.folderIsTarget = false;

    if (event.mods.isRightButtonDown())
    {
        // The row is selected before the menu opens, so the menu and the highlighted row agree.
        lists.selectFileRow (row, true);
        showPresetMenu (row, event);
        lists.updateSelectionText (row);
        return;
    }

    if (hitsRowStar (row, event))
    {
        toggleStar (row);

        // A click on a star should not move the selection. If row 2 was selected and the star of
        // row 5 is pressed, the press selects 5 and this goes back to 2; without a valid earlier
        // row, nothing stays selected.
        if (pressMovedSelection)
        {
            if (! juce::isPositiveAndBelow (noted, lists.fileRows.size()) || noted == row)
                files.deselectAllRows();
            else
                files.selectRow (noted, true, true);
        }

        return;
    }

    lists.updateSelectionText (row);

    // The second press of a double-click loads nothing: the double-click itself finishes it.
    if (event.getNumberOfClicks() > 1)
        return;

    loader.loadPresetAt (row, false);
    // Lets listBoxItemDoubleClicked see that the first press has already loaded this row.
    rowLoadedByClick = row;
}

void QVBankBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent& event)
{
    // Both presses have already been handled as star clicks, so a double-click there must not load
    // the preset.
    if (hitsRowStar (row, event))
        return;

    // Loading the row again would replace the go-back record with the preset its first press
    // just loaded; it only closes the browser when that load is still the current preset.
    const auto alreadyLoaded = row == rowLoadedByClick && juce::isPositiveAndBelow (row, lists.fileRows.size())
                            && pluginProcessor.getCurrentPresetIdentity().path == lists.fileRows[row];
    // The record serves one double-click only; a stale row number could otherwise match a
    // different load later.
    rowLoadedByClick = -1;

    if (alreadyLoaded)
        setOpen (false);
    else
        loader.loadPresetAt (row, true);
}

void QVBankBrowser::backgroundClicked (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        showPresetMenu (-1, event);
}

void QVBankBrowser::selectedRowsChanged (int)
{
    // The old selection moves to previousSelectedRow before the new one is read; in the other
    // order the row to go back to would be lost.
    previousSelectedRow = lastSelectedRow;
    lastSelectedRow = files.getSelectedRow();
    lists.selectedFileRow = lastSelectedRow;
    selectionChangedByPress = false;
    selectionPressTime = 0;

    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        // isDragging is true as soon as a button is held, so it marks a change made during a
        // press. Changes by keyboard or by code with no button down leave the flag false and the
        // time 0.
        if (source.isDragging())
        {
            selectionChangedByPress = true;
            selectionPressTime = source.getLastMouseDownTime().toMilliseconds();
            break;
        }
    }
}

void QVBankBrowser::toggleStar (int row)
{
    if (! juce::isPositiveAndBelow (row, lists.fileRows.size()))
        return;

    // A copy, since the rows can be replaced while the path is still needed for the status text.
    const auto path = lists.fileRows[row];
    juce::String message;
    juce::StringArray stored;
    const auto starred = q19p::toggleFavourite (juce::File (path), message, &stored);

    // A message means the change failed, so the favourites in memory stay as they were.
    if (message.isNotEmpty())
    {
        showStatus (message);
        return;
    }

    lists.setFavourites (std::move (stored));

    // In the folder view only the star's look changes. The other views may gain or lose rows, so
    // their list is built again.
    if (lists.categoryMode == BankLists::folderView)
        files.repaintRow (row);
    else
        requestViewRefresh();

    cats.repaint();
    showStatus (q19p::quoted (BankLists::stemOf (path)) + (starred ? " starred." : " un-starred."));
}

void QVBankBrowser::requestViewRefresh()
{
    // Posted, not called directly, because the click handler that toggled the star still uses the
    // current row numbers. The safe pointer covers a browser deleted before the message arrives.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<QVBankBrowser> (this)]
    {
        if (safe != nullptr)
            safe->refreshCurrentView();
    });
}

void QVBankBrowser::refreshCurrentView()
{
    if (lists.categoryMode == BankLists::folderView)
        return;

    // Remembered as a path, because a row number means nothing once the rows are rebuilt.
    const auto selected = lists.selectedPath();

    if (lists.categoryMode == BankLists::favouritesView)
        lists.showListedFavourites();
    else if (lists.runSearch)
        lists.runSearch();

    files.updateContent();

    // A preset that has left the view, such as one just un-starred in Favorites, gives a negative
    // row and is not selected again.
    if (const auto row = lists.findFileRow (selected); row >= 0)
    {
        lists.selectFileRow (row, false);
        lists.updateSelectionText (row);
    }

    cats.repaint();
}

//==============================================================================
void QVBankBrowser::deliverHold (juce::ListBox& list, juce::ListBoxModel& model, const juce::MouseEvent& event)
{
    // The event may belong to a row component, while getRowContainingPosition expects list
    // coordinates. A hold on a row then takes the same path as a click on it, and a hold elsewhere
    // counts as a click on the background.
    const auto local = event.getEventRelativeTo (&list);
    const auto x = local.getPosition().x;
    const auto row = list.getRowContainingPosition (x, local.getPosition().y);

    if (juce::isPositiveAndBelow (x, list.getWidth()) && row >= 0 && row < model.getNumRows())
        model.listBoxItemClicked (row, local);
    else
        model.backgroundClicked (local);
}
