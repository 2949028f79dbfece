// RENAME in the bank browser: a preset's name, description and tags in one panel, or a folder's
// name; and the hint line's selected-preset text, which opens RENAME when clicked.

#include "browser/QVBankBrowser.h"

#include "browser/BrowserPanels.h"
#include "presetbank/DiskNames.h"
#include "presetbank/Favourites.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetExtras.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PresetNames.h"
#include "presetbank/SafeWrites.h"
#include "processor/PluginProcessor.h"
#include "vocabulary/Identifiers.h"

using q19p::quoted;

namespace
{
// Why the preset at path cannot be renamed although something stands there: a link, a special
// file or a path that leaves the bank is never renamed. Empty when it is a preset of the bank.
juce::String refusalForPresetEntry (q19p::BankEntryKind kind, const juce::File& file, const juce::String& name)
{
    // renamePreset deals with missing entries and folders before it asks, so what is refused here
    // is any other kind of entry, or a plain file without the preset extension.
    if (kind == q19p::BankEntryKind::file && file.hasFileExtension (ProductStrings::presetExtension))
        return {};

    return quoted (name) + " is not a preset of the bank. Nothing was renamed.";
}
} // namespace

//==============================================================================
void QVBankBrowser::openRename()
{
    const auto row = files.getSelectedRow();
    const auto hasRow = juce::isPositiveAndBelow (row, lists.fileRows.size());

    // A selected preset row goes before the folder: the folder is renamed only when it is the
    // target and no row is selected.
    if (lists.folderIsTarget && ! hasRow)
    {
        if (lists.categoryMode != BankLists::folderView)
            showStatus (loader.viewTitle() + " is a view, not a folder. Click a preset to rename it, or pick a folder on the left.");
        else if (lists.currentFolder < 1 || lists.currentFolder >= lists.folders.size())
            showStatus ("That is the preset bank itself, not a folder. Select a folder to rename it.");
        else
            openRenameFolderPanel (lists.folders[lists.currentFolder]);

        return;
    }

    if (! hasRow)
    {
        showStatus ("Select a preset to rename, or pick a folder on the left.");
        return;
    }

    resetSavePanel();
    renamingPreset = true;

    const auto path = lists.fileRows[row];

    if (q19p::isDefaultPresetFile (path))
    {
        showStatus (quoted ("Default") + " is the startup preset and cannot be renamed. Every new instance looks for it by that name.");
        resetSavePanel();
        return;
    }

    // Taken before the file is read. A change that lands during the read then gives the file
    // another time than this one, and renamePreset refuses; taken afterwards, the change would
    // pass unnoticed.
    const auto openTime = BankLoader::fileTimeMs (path);
    PresetData preset;

    if (! juce::File::isAbsolutePath (path) || ! q19p::readPresetFile (juce::File (path), preset))
    {
        showStatus (BankLoader::readFailureMessage (path, "nothing renamed"));
        return;
    }

    auto& panel = *savePanel;
    const auto oldName = BankLists::stemOf (path);

    panel.setInformationText (storedRoleLine (preset, "the name will keep its suffix"));
    panel.nameField.setText (q19p::readableText (oldName), false);
    panel.fillDescription (q19p::applyRoleSentence (preset.description, false, 0));
    panel.tagsField.setText (q19p::joinTags (preset.tags), false);
    panel.updateTagsCounter();
    // The handler holds its own copies, so OK renames the preset the form was opened for, even if
    // the selection or the lists have changed since.
    panel.okButton.onClick = [this, preset, path, oldName, openTime] { renamePreset (preset, path, oldName, openTime); };

    panel.toFront (false);
    panel.setVisible (true);
    panel.nameField.grabKeyboardFocus();
}

// All checks come first, and each refusal returns with the disk untouched and the form still open,
// so the typed text can be corrected. Then the file is moved together with its star, the texts
// inside are rewritten, and the processor, the A/B slots, the scanner and the shown name are told
// of the new path. The list is read again last. The same path serves an edit of description or
// tags alone, where old and new file are the same.
void QVBankBrowser::renamePreset (const PresetData& preset, const juce::String& path, const juce::String& oldName,
                                  juce::int64 openTime)
{
    auto& panel = *savePanel;
    auto newName = panel.nameField.getText().trim();

    // The name as the field showed it keeps a name whose bytes are not all text exactly as it is.
    if (newName == q19p::readableText (oldName))
        newName = oldName;
    else if (refuseStandInsFromOldName (newName, oldName))
        return;

    if (const auto fault = q19p::validatePresetName (newName); fault.isNotEmpty())
    {
        showStatus (capitalizeFirstLetter (fault));
        return;
    }

    const auto descriptionText = panel.descriptionField.getText();
    const auto tagsText = panel.tagsField.getText();

    if (! checkDescription (descriptionText) || ! checkTags (tagsText))
        return;

    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    // The disk is asked again because the form may have been open for a long time, and another
    // instance or a file manager may have changed the entry.
    const auto kind = q19p::inspectBankEntry (file, scanner.getBankRoot());

    if (kind == q19p::BankEntryKind::missing || kind == q19p::BankEntryKind::folder)
    {
        reportRenamedPresetGone (file, oldName);
        return;
    }

    if (const auto refusal = refusalForPresetEntry (kind, file, oldName); refusal.isNotEmpty())
    {
        showStatus (refusal);
        return;
    }

    // The form was filled from the contents at openTime; writing those texts over a newer version
    // would undo someone else's edit.
    if (q19p::changedOnDisk (file, openTime))
    {
        showStatus (quoted (oldName) + " changed on disk since you opened RENAME (another instance, or the file manager). "
                    "Nothing was renamed - close this and reopen RENAME to work from the current contents.");
        return;
    }

    // Starts from the preset as read, so its sound values and role stay and only name, description
    // and tags change.
    auto edited = preset;
    edited.name = q19p::applyRoleSuffix (newName, preset.hasRole, preset.role);
    edited.description = q19p::applyRoleSentence (descriptionText, preset.hasRole, preset.role);
    edited.tags = q19p::splitTags (tagsText);

    // Checked a second time because the role suffix has changed the name since the first check.
    if (const auto fault = q19p::validatePresetName (edited.name); fault.isNotEmpty())
    {
        showStatus (capitalizeFirstLetter (fault));
        return;
    }

    const auto target = q19p::fileInFolder (file.getParentDirectory(), edited.name + ProductStrings::presetExtension);

    // Only another file counts: the same inode under its old spelling is what a case-only rename moves.
    if (const auto there = q19p::inspectEntryItself (target); there.exists && ! there.isFolder && ! q19p::sameDiskEntry (target, file))
    {
        showStatus (quoted (edited.name) + " already exists there. Nothing was renamed.");
        return;
    }

    // Both times are read before the move: afterwards nothing may stand at the old path, and the
    // processor's record is about to be replaced. Equal times mean the loaded preset was still up
    // to date when it was renamed.
    const auto oldTime = BankLoader::fileTimeMs (path);
    const auto loadedTime = pluginProcessor.getCurrentPresetTime();

    juce::String favMessage;
    int stars = 0;
    std::optional<juce::StringArray> storedFavourites;

    // The cause is declared in the condition so that it exists before the move is tried and is
    // still in reach for the message.
    if (const q19p::FailureCause cause; ! q19p::moveWithFavourites (file, target, stars, favMessage, &storedFavourites))
    {
        showStatus ("Could not rename that file to " + quoted (edited.name) + ". " + q19p::moveFailureReason (file, target, cause)
                    + " Nothing was renamed.");
        return;
    }

    // The move comes first, so a failed move leaves the file as it was. If only this step fails,
    // the preset already has its new name with its old texts, and the closing status says so.
    const auto written = q19p::rewritePresetTexts (target, edited);

    const auto currentPath = pluginProcessor.getCurrentPresetPath();
    const auto isLoaded = q19p::samePath (currentPath, file);
    const auto hasCurrent = currentPath != juce::File();
    pluginProcessor.dropStateBeforeLoadFor (file);

    if (isLoaded)
    {
        // A file changed outside before the rename keeps its old recorded time, so it still reads as changed.
        if (loadedTime == oldTime)
            pluginProcessor.setCurrentPresetFile (target, edited.name);
        else
            pluginProcessor.setCurrentPreset (target, edited.name, loadedTime);
    }

    {
        // Read after the texts were rewritten, since that write can change the file's time, and
        // before the lock is taken, so the lock is not held during the disk access.
        const auto newTime = BankLoader::fileTimeMs (target.getFullPathName());
        const juce::ScopedLock lock (pluginProcessor.getPresetLock());
        pluginProcessor.getABSlotStore().rewritePresetPaths (file, target, q19p::readableText (edited.name), oldTime, newTime);
    }

    // When only the description or tags changed, the path is the same, and excluding it would hit
    // the preset that was just written.
    if (! q19p::samePath (file, target))
        scanner.excludePath (path);

    scanner.noteOwnWrite();

    // With a loaded path the path decides, since two folders can hold presets of the same name.
    // Without one, only the shown name is left to compare.
    if (hasCurrent ? isLoaded : loader.loadedName == q19p::readableText (oldName))
    {
        loader.loadedName = q19p::readableText (edited.name);

        if (onPresetRenamed)
            onPresetRenamed (loader.loadedName);
    }

    hideSavePanel();
    refreshBank (storedFavourites);
    // Row numbers may differ after the refresh, because the new name can sort elsewhere, so the
    // row is found by path.
    selectFileRowByPath (target.getFullPathName());

    showStatus (q19p::withSentence ("Renamed to " + edited.name
                                        + (written ? juce::String()
                                                   : juce::String (", but could not update the file's contents - its description and tags are still the old ones.")),
                                    favMessage.isEmpty() ? juce::String() : juce::String ("Its star DID NOT FOLLOW: the favorites list could not be saved.")));
}

// True means the rename was refused and the caller must stop. With an old name shown as "Pad?",
// where ? stands for a raw byte, "Pad? 2" is refused, because a real question mark would replace
// that byte, while "Pade 2" goes on. An untouched "Pad?" does not get this far: both callers
// compare with the shown name first.
bool QVBankBrowser::refuseStandInsFromOldName (const juce::String& newName, const juce::String& oldName)
{
    if (! (newName.containsChar ('?') && q19p::holdsRawBytes (oldName)))
        return false;

    showStatus ("Each ? in the old name stands for a byte that is not text. Type the letters you mean in their place. Nothing was renamed.");
    return true;
}

// The parent folder is checked first: when it is gone the preset is missing too, and the folder is
// the real reason.
void QVBankBrowser::reportRenamedPresetGone (const juce::File& file, const juce::String& oldName)
{
    if (! q19p::inspect (file.getParentDirectory()).isFolder)
        showStatus ("The folder that held " + quoted (oldName) + " was renamed, moved or deleted outside Q19. Q19 does not guess "
                    "which folder it became. Nothing was renamed - close this, find the preset in the browser and rename it there.");
    else if (q19p::inspect (file).isFolder)
        showStatus ("A folder now has the name " + quoted (oldName) + ". The preset file is gone. Nothing was renamed.");
    else
        showStatus (quoted (oldName) + " is gone (moved or deleted outside Q19). Nothing was renamed.");
}

//==============================================================================
void QVBankBrowser::openRenameFolderPanel (const juce::String& folder)
{
    showFolderPanel();
    // Set after showFolderPanel because resetSavePanel clears it; a reset after this line would
    // lose the folder that renameFolderFromPanel reads.
    renamingFolder = folder;

    auto& panel = *savePanel;
    panel.nameField.setText (q19p::readableText (juce::File (folder).getFileName()), false);
    panel.setInformationText ("Rename the folder. The presets inside keep their own names untouched.");
    panel.nameLabel.setText ("RENAME FOLDER", juce::dontSendNotification);
    panel.repaint();
}

// Works in the same order as renamePreset: checks, move with stars, records, refresh. A refusal
// leaves the form open, and an unchanged name just closes it without touching the disk.
void QVBankBrowser::renameFolderFromPanel()
{
    const auto name = savePanel->nameField.getText().trim();
    // Kept from before the move, so that the same preset can be selected again under its new path.
    const auto selectedPath = lists.selectedPath();
    const juce::File folder (renamingFolder);
    const auto oldName = folder.getFileName();

    if (name == q19p::readableText (oldName))
    {
        hideSavePanel();
        return;
    }

    if (refuseStandInsFromOldName (name, oldName))
        return;

    if (const auto fault = q19p::validatePresetName (name); fault.isNotEmpty())
    {
        showStatus (capitalizeFirstLetter (fault));
        return;
    }

    const auto target = q19p::fileInFolder (folder.getParentDirectory(), name);

    // A plain file under the old name also means the folder itself is gone, so it gets the same
    // message as a missing entry.
    if (const auto kind = q19p::inspectBankEntry (folder, scanner.getBankRoot()); kind != q19p::BankEntryKind::folder)
    {
        showStatus (quoted (oldName) + (kind == q19p::BankEntryKind::missing || kind == q19p::BankEntryKind::file
                                            ? " is no longer in the bank. Nothing was renamed."
                                            : " is not a folder of the bank. Nothing was renamed."));
        return;
    }

    // On a disk that ignores case, "leads" already exists when "Leads" is renamed to it; being the
    // same entry, it does not block the rename.
    if (q19p::somethingExistsAt (target) && ! q19p::sameDiskEntry (target, folder))
    {
        showStatus (quoted (name) + " already exists.");
        return;
    }

    juce::String favMessage;
    int stars = 0;
    std::optional<juce::StringArray> storedFavourites;

    if (const q19p::FailureCause cause; ! q19p::moveWithFavourites (folder, target, stars, favMessage, &storedFavourites))
    {
        showStatus ("Could not rename that folder to " + quoted (name) + ". " + q19p::moveFailureReason (folder, target, cause)
                    + " Nothing was renamed.");
        return;
    }

    followMovedEntry (folder, target, {});
    // Uses the old path, so it has to come before renamingFolder is cleared below.
    scanner.excludeFolder (renamingFolder);
    scanner.noteOwnWrite();

    renamingFolder = {};
    hideSavePanel();
    refreshBank (storedFavourites);
    showFolderAt (target);

    // The selected path still names the old folder, so it is carried over to the new one before
    // its row is looked up. An empty result leaves the selection alone.
    if (const auto moved = followRenamedPath (selectedPath, folder, target); moved.isNotEmpty())
        selectFileRowByPath (moved);

    showStatus ("Folder renamed to " + quoted (name) + "."
                + (favMessage.isEmpty() ? juce::String() : juce::String (" The stars inside DID NOT FOLLOW: the favorites list could not be saved.")));
}

//==============================================================================
bool QVBankBrowser::overClickableDescription (juce::Point<int> position) const
{
    // The strip can be clicked only while it shows the selected preset's text: no open panel, no
    // status, no hover text, and a valid row, where -1 for no selection fails. mouseMove and
    // mouseUp both ask here, so the hand cursor appears just where a click works.
    return hintStrip().contains (position) && ! isInlinePanelVisible() && ! status.isShowing() && hoverText.isEmpty()
        && juce::isPositiveAndBelow (files.getSelectedRow(), lists.fileRows.size());
}

void QVBankBrowser::mouseMove (const juce::MouseEvent& event)
{
    // An event of another component has its position in that component's coordinates, which would
    // not fit the hint strip.
    if (event.eventComponent != this)
        return;

    setMouseCursor (overClickableDescription (event.getPosition()) ? juce::MouseCursor::PointingHandCursor
                                                                    : juce::MouseCursor::NormalCursor);
}

void QVBankBrowser::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != this || ! overClickableDescription (event.getPosition()))
        return;

    // The click was on the preset's text, so a folder picked earlier stops being the target.
    lists.folderIsTarget = false;
    openRename();
}
