// The bank browser's hint and status line: which text the strip under the lists shows, the hover
// help of its controls and presets, and the status messages of every browser action.

#include "browser/QVBankBrowser.h"

#include "browser/BrowserPanels.h"
#include "gui-shared/HelpLineHook.h"
#include "presetbank/DiskNames.h"
#include "presetbank/PresetNames.h"
#include "presetbank/PresetRecords.h"

namespace
{
// A hook that was never set counts as help being on; only one that is set and returns false
// switches it off.
bool helpLineSwitchedOff()
{
    const auto& enabled = helpLineEnabledHook();
    return enabled && ! enabled();
}
} // namespace

//==============================================================================
void QVBankBrowser::showStatus (const juce::String& message)
{
    // Names in a message are shown with their bytes that are not text as "?".
    const auto text = q19p::readableText (message);

    // With the browser hidden, the text goes to onHiddenStatus, or is dropped if nobody has set
    // that callback.
    if (! isVisible())
    {
        if (onHiddenStatus)
            onHiddenStatus (text);

        return;
    }

    // From here until it stops showing, this text wins over everything else in getHintText().
    status.show (text);
    repaint();

    // A message issued while the save panel is open is readable in the panel too.
    if (savePanel != nullptr && savePanel->isVisible())
    {
        // panelStatus is held apart from status so that updatePanelHelp() can tell a message is
        // still up and leave it in place of the field help.
        panelStatus.show (text);
        savePanel->setHelpText (text);
    }
}

// Returns true when the tags may be stored. On a fault the user has already been told, so a caller
// only has to stop.
bool QVBankBrowser::checkTags (const juce::String& tagText)
{
    if (const auto fault = q19p::validateTags (tagText); fault.isNotEmpty())
    {
        showStatus (capitalizeFirstLetter (fault));
        return false;
    }

    return true;
}

bool QVBankBrowser::checkDescription (const juce::String& text)
{
    // The validator also receives the description the panel was opened with, so it can judge the
    // new text against the old.
    if (const auto fault = q19p::validateDescription (text, savePanel->getDescriptionCameWith()); fault.isNotEmpty())
    {
        showStatus (capitalizeFirstLetter (fault));
        return false;
    }

    return true;
}

//==============================================================================
juce::String QVBankBrowser::getHintText() const
{
    // The order is the priority: a running status message, then help for what is under the
    // pointer, then the selection's text, and last the default hint. A source that is empty lets
    // the next one through.
    if (status.isShowing())
        return status.getText();

    if (hoverText.isNotEmpty())
        return hoverText;

    if (lists.selectionText.isNotEmpty())
        return lists.selectionText;

    return buildDefaultHint();
}

juce::String QVBankBrowser::buildDefaultHint() const
{
    return BrowserHint::defaultHint ({ lists.categoryMode == BankLists::searchView, search.getText(), lists.matchCount,
                                       scanner.getBankIndex().get(), favouritesOnly });
}

// Builds the text for one preset from the bank index if that has its details, otherwise from
// presetDetails. Both lookups get the file's present write time along with the path.
juce::String QVBankBrowser::presetHoverText (const juce::String& path)
{
    const auto lastWriteMs = BankLoader::fileTimeMs (path);
    auto details = BrowserHint::indexedDetails (path, lastWriteMs, scanner.getBankIndex().get());

    // This may still find nothing. The text is then built without details, and
    // presetDetailsArrived() runs the lookup again later.
    if (! details.has_value())
        details = presetDetails.find (path, lastWriteMs);

    return BrowserHint::presetHoverText (path, details);
}

// Repeats the hover lookup, so a preset under a resting pointer gets its fuller text without a
// mouse move. Nothing is done while the save panel is open.
void QVBankBrowser::presetDetailsArrived()
{
    if (isVisible() && ! savePanel->isVisible())
        updateHoverText();
}

// The pointer's place as its events left it: outside the browser, a place no control covers.
juce::Point<int> QVBankBrowser::pointerPosition() const
{
    return pointer.getPosition().value_or (juce::Point<int> { -1, -1 });
}

void QVBankBrowser::updateHoverText()
{
    // Repaints only when the text differs, so moving the pointer within one row or control costs
    // no redraw.
    if (const auto text = hoverTextAt (pointerPosition()); text != hoverText)
    {
        hoverText = text;
        repaint();
    }
}

void QVBankBrowser::updatePanelHelp()
{
    // A message that is showing and has not expired keeps its place; once expire() returns true,
    // field help takes over again.
    if (panelStatus.isShowing() && ! panelStatus.expire())
        return;

    // Field bounds are relative to the panel, so the pointer is converted from browser coordinates
    // first.
    savePanel->setHelpText (panelHelpAt (savePanel->getLocalPoint (this, pointerPosition())));
}

// Help for the panel field under a point given in panel coordinates, or empty text over anything
// else. The number handed to panelFieldHelp() selects the text.
juce::String QVBankBrowser::panelHelpAt (juce::Point<int> position) const
{
    if (helpLineSwitchedOff())
        return {};

    const auto& panel = *savePanel;
    const auto over = [position] (const juce::Component& field)
    { return field.isVisible() && field.getBounds().contains (position); };

    if (over (panel.nameField))
        return BrowserHint::panelFieldHelp (nameFieldHelpCode());
    if (over (panel.descriptionField))
        return BrowserHint::panelFieldHelp (3);
    if (over (panel.roleToggle))
        return BrowserHint::panelFieldHelp (4);
    if (over (panel.tagsField))
        return BrowserHint::panelFieldHelp (5);
    return {};
}

// The name field serves several jobs, and the panel's mode flags decide which help it gets. The
// folder flag is tested first: as showFolderPanel() leaves things, folderPanel set and
// renamingFolder empty, the result is 1. Read-only matters only when no mode flag is set.
int QVBankBrowser::nameFieldHelpCode() const
{
    if (folderPanel)
        return renamingFolder.isNotEmpty() ? 6 : 1;

    if (editingDescription)
        return 2;

    if (renamingPreset)
        return 7;

    return savePanel->nameField.isReadOnly() ? 8 : 0;
}

juce::String QVBankBrowser::hoverTextAt (juce::Point<int> position)
{
    if (files.isVisible() && files.getBounds().contains (position))
    {
        // The list box wants coordinates relative to itself, so its own position is subtracted.
        const auto inList = position - files.getPosition();
        const auto row = files.getRowContainingPosition (inList.x, inList.y);

        // Below the last preset there is no valid row, and the pointer falls through to the
        // general help for the list.
        if (juce::isPositiveAndBelow (row, lists.fileRows.size()))
            return presetHoverText (lists.fileRows[row]);
    }

    // Presets are described whatever the window's help line says; the controls only while it is on.
    if (helpLineSwitchedOff())
        return {};

    return controlHoverText (position);
}

// Help for the controls, given a point in browser coordinates. The two lists are tested first
// because their text needs no table; hidden controls never match.
juce::String QVBankBrowser::controlHoverText (juce::Point<int> position) const
{
    const auto over = [position] (const juce::Component& control)
    { return control.isVisible() && control.getBounds().contains (position); };

    if (over (cats))
        return "Click a folder to show its presets. Drag a preset onto a folder to move it. Right-click to add, rename, or delete.";

    // Reached when the pointer is in the list but not on a preset, since hoverTextAt() answers for
    // the rows.
    if (over (files))
    {
        if (lists.categoryMode == BankLists::favouritesView)
            return "Starred presets from across the bank. Click a preset's star to unstar it.";

        if (lists.categoryMode == BankLists::searchView)
            return "Presets matching every word you typed. Click to load; double-click to load and close.";

        return "Click to load; double-click to load and close. Click the star to add a favorite. Right-click for more.";
    }

    // Built anew on each call because the RENAME and DELETE texts depend on lists.folderIsTarget,
    // which says whether those buttons act on the folder or on the preset.
    const std::pair<const juce::Component*, juce::String> controls[] = {
        { &newFolderButton, "Creates a folder inside the selected folder." },
        { &saveButton, "Overwrites the preset you loaded, in its own folder, keeping its name and description. Nothing loaded? Use SAVE AS." },
        { &saveAsButton, "Names a new preset. Saved from MID/SIDE/L/R it becomes a ROLE preset: it restores that mode on load, "
                         "gets the mode appended to its name, and seeds the description." },
        { &renameButton, lists.folderIsTarget
                             ? "Renames the FOLDER highlighted on the left, because that is what you clicked last. The presets inside keep their own names untouched."
                             : "Renames the selected preset and re-edits its description. The role suffix is kept correct automatically. "
                               "Click a folder on the left first if you mean to rename the folder." },
        { &deleteButton, lists.folderIsTarget ? "Moves the selected folder and everything in it to the Trash."
                                              : "Moves the selected preset to the Trash." },
        { &closeButton, "Closes the browser. Nothing is saved or discarded by closing." },
        { &search, "Search names, folders, descriptions, and tags. Start a word with # to search tags only." },
        { &tagsButton, "Add or remove tags for this preset. Choose New tag... to create one." },
        { &star, "While lit, search results are restricted to favorites. It stacks with the search box; nothing else does." },
    };

    for (const auto& [control, text] : controls)
        if (over (*control))
            return text;

    return {};
}
