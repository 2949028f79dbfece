// The bank browser's three writes of the current sound: SAVE over the loaded preset, SAVE AS a new
// preset in the shown folder, and the startup default in the bank root.

#include "browser/QVBankBrowser.h"

#include "browser/BrowserPanels.h"
#include "presetbank/DesktopTrash.h"
#include "presetbank/DiskNames.h"
#include "presetbank/Favourites.h"
#include "presetbank/PresetExtras.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PresetNames.h"
#include "presetbank/SafeWrites.h"
#include "processor/PluginProcessor.h"

using q19p::quoted;

namespace
{
// The loaded file as it must still be when it is written over: the version on disk now, carrying
// the time it had when it was loaded, so a write fails when it changed since. The time is never 0
// here: checkSaveOver refuses a loaded preset whose version is unknown.
q19p::FileVersion loadedVersion (const juce::File& loaded, juce::int64 loadedTime)
{
    auto version = q19p::versionOf (q19p::inspect (loaded));
    version.lastWriteMs = loadedTime;
    return version;
}

bool canBeListed (const juce::File& folder)
{
    return q19p::listFolderKinds (folder, [] (const q19p::NamedEntry&) { return true; });
}

// What took a preset away right after its write, as the disk showed it once every other
// instance's move was over. Something outside Q19 may move it again at any time, so the text says
// when it looked.
juce::String takenAwayAfterWrite (const juce::File& target, const juce::String& name)
{
    const auto written = "The preset " + quoted (name) + " was written into " + quoted (target.getParentDirectory().getFileName());

    if (! q19p::inspect (target.getParentDirectory()).isFolder)
        return written + ", but that folder was moved away at that moment (deleted or moved by another instance, or outside "
                         "Q19) and took the preset with it: it was NOT in the bank when Q19 looked again.";

    return written + ", but the preset was moved away at that moment (deleted or moved by another instance, or outside Q19): "
                     "it was NOT in the bank when Q19 looked again.";
}
} // namespace

//==============================================================================
void QVBankBrowser::refreshFixedSaveName()
{
    const auto role = pluginProcessor.getRole();
    const auto withRole = role != 0 && savePanel->roleToggle.getToggleState();
    const auto stem = pluginProcessor.getCurrentPresetPath().getFileNameWithoutExtension();
    savePanel->nameField.setText (q19p::readableText (q19p::applyRoleSuffix (stem, withRole, role)), false);
}

void QVBankBrowser::confirmSave (bool saveAs)
{
    auto& panel = *savePanel;
    const auto dropRole = panel.roleToggle.isVisible() && ! panel.roleToggle.getToggleState();
    const auto name = saveAs ? panel.nameField.getText().trim()
                             : pluginProcessor.getCurrentPresetPath().getFileNameWithoutExtension();

    if (saveAs)
    {
        if (const auto fault = q19p::validatePresetName (name); fault.isNotEmpty())
        {
            showStatus (capitalizeFirstLetter (fault));
            return;
        }
    }

    if (name.isEmpty())
    {
        showStatus ("There is nothing loaded to overwrite any more (the host restored this session's state). Use SAVE AS.");
        hideSavePanel();
        return;
    }

    if (! checkDescription (panel.descriptionField.getText()) || ! checkTags (panel.tagsField.getText()))
        return;

    savePreset (name, panel.descriptionField.getText(), panel.tagsField.getText(), dropRole, saveAs);
}

void QVBankBrowser::savePreset (const juce::String& name, const juce::String& description, const juce::String& tagsText,
                                bool dropRole, bool saveAs)
{
    auto preset = pluginProcessor.capturePreset (name, description, dropRole);
    preset.tags = q19p::splitTags (tagsText);

    const auto folder = juce::isPositiveAndBelow (lists.currentFolder, lists.folders.size())
                            ? juce::File (lists.folders[lists.currentFolder]) : juce::File();
    const auto loadedTime = pluginProcessor.getCurrentPresetTime();
    const auto loaded = pluginProcessor.getCurrentPresetPath();
    const auto loadedPath = loaded == juce::File() ? juce::String() : loaded.getFullPathName();

    const auto check = q19p::checkSaveOver (loadedPath, loadedTime, folder, saveAs, preset.name);

    if (check.message.isNotEmpty())
    {
        showStatus (check.message);
        return;
    }

    const auto& target = check.target;
    const auto& renameFrom = check.fileToRename;
    // The name of a file whose name holds bytes that are not text, as it is shown and remembered.
    const auto shownName = q19p::readableText (preset.name);

    // A folder renamed, deleted or swapped for a link since it was listed: the write would re-create
    // it under its old name or go through the link outside the bank. The root may be made afresh.
    const auto folderOfTarget = target.getParentDirectory();
    const auto root = q19p::getBankRoot();

    if (! q19p::samePath (folderOfTarget, root)
        && q19p::inspectBankEntry (folderOfTarget, root) != q19p::BankEntryKind::folder)
    {
        showStatus (quoted (folderOfTarget.getFileName())
                    + " is no longer a folder of the bank (renamed, moved, deleted or replaced by another instance, or outside Q19). "
                      "Nothing was saved.");
        return;
    }

    const auto rename = renameFrom != juce::File() && ! q19p::samePath (renameFrom, target);
    const auto overLoaded = ! saveAs && (rename || q19p::samePath (target, loaded));
    const q19p::FailureCause cause;
    const auto failure = [&] (const juce::File& file, const juce::String& fallback)
    {
        return saveFailureMessage (loaded, loadedTime, saveAs, preset.name, file, q19p::withFailureReason (fallback, cause));
    };
    juce::String favMessage;

    if (rename)
    {
        if (! q19p::writePresetFile (renameFrom, preset, nullptr, loadedVersion (renameFrom, loadedTime), false))
        {
            showStatus (failure (renameFrom, "Could not write that file. Nothing was changed."));
            return;
        }

        scanner.noteOwnWrite();

        if (int stars = 0; ! q19p::moveWithFavourites (renameFrom, target, stars, favMessage))
        {
            const auto oldName = q19p::readableText (renameFrom.getFileNameWithoutExtension());
            pluginProcessor.setCurrentPresetFile (renameFrom, oldName);
            loader.loadedName = oldName;
            hideSavePanel();
            refreshBank();

            if (onPresetLoaded)
                onPresetLoaded (loader.loadedName);

            showStatus ("Saved, but could not rename the file to " + quoted (preset.name)
                        + " (something took that name, or permissions). The name will follow on the next save.");
            return;
        }

        scanner.noteOwnWrite();
        pluginProcessor.setCurrentPresetFile (target, shownName);

        {
            const juce::ScopedLock lock (pluginProcessor.getPresetLock());
            pluginProcessor.getABSlotStore().rewritePresetPaths (renameFrom, target, shownName, 0, 0);
        }

        scanner.excludePath (renameFrom.getFullPathName());
    }
    else
    {
        // Only the loaded file itself is ever replaced; any other target must still be free when
        // the write lands, so a preset another instance created meanwhile stays as it is.
        const auto expected = overLoaded ? loadedVersion (target, loadedTime) : q19p::FileVersion();

        if (! q19p::writePresetFile (target, preset, nullptr, expected, ! overLoaded))
        {
            showStatus (failure (target, "Could not write that file."));
            return;
        }

        scanner.noteOwnWrite();
    }

    pluginProcessor.clearStateBeforeLoad();
    pluginProcessor.applyPresetMode (preset);
    pluginProcessor.setCurrentPresetFile (target, shownName);
    loader.loadedName = shownName;
    hideSavePanel();
    refreshBank();

    // SAVE AS writes into the folder shown, so its new row is missing only when that folder could
    // not be listed, or when the preset was taken away as the lists were read.
    auto listed = selectFileRowByPath (target.getFullPathName()) || ! saveAs;

    if (! listed)
    {
        // Another instance's DELETE may have the folder in the Trash for a moment, to look inside
        // and put it back. Once its move is over, the disk says where the preset is: a folder that
        // can be listed and holds it was away only for that moment, and read again it shows the preset.
        q19p::waitForTrashMoves (folderOfTarget);

        if (canBeListed (folderOfTarget) && q19p::inspect (target).isFile)
        {
            refreshBank();
            listed = lists.showFolderOf (target.getFullPathName()) && selectFileRowByPath (target.getFullPathName());
        }
    }

    if (onPresetLoaded)
        onPresetLoaded (loader.loadedName);

    // "Saved" is said only of a preset that is in the bank.
    if (! listed && ! q19p::inspect (target).isFile)
    {
        showStatus (takenAwayAfterWrite (target, shownName));
        return;
    }

    const auto defaultFile = q19p::getDefaultPresetFile();
    const auto keptDefault = ! saveAs && renameFrom == juce::File() && ! q19p::samePath (target, defaultFile)
                          && q19p::samePath (target.getParentDirectory(), defaultFile.getParentDirectory())
                          && target.getFileNameWithoutExtension().startsWith ("Default");

    // Named by what loading it does to an instance's mode, in the words of the save panel.
    const auto modeSet = modeSetByLoading (preset);
    const auto kind = keptDefault          ? juce::String (" - your startup Default is kept unchanged")
                    : preset.hasRole       ? " (role " + roleName (preset.role) + ")"
                    : modeSet.isNotEmpty() ? " (loading will set instances to " + modeSet + ")"
                                           : juce::String (" (tone preset)");
    const auto starNote = favMessage.isNotEmpty()
                            ? juce::String ("Its star DID NOT FOLLOW the new name: the favorites list could not be saved.")
                            : juce::String();
    const auto listNote = listed ? juce::String()
                                 : juce::String (", but it cannot be listed: its folder cannot be read (no permission).");
    showStatus (q19p::withSentence ("Saved " + shownName + kind + listNote, starNote));
}

juce::String QVBankBrowser::saveFailureMessage (const juce::File& loaded, juce::int64 loadedTime, bool saveAs,
                                                const juce::String& name, const juce::File& file,
                                                const juce::String& fallback) const
{
    const auto loadedPath = loaded == juce::File() ? juce::String() : loaded.getFullPathName();
    const auto folder = juce::isPositiveAndBelow (lists.currentFolder, lists.folders.size())
                            ? juce::File (lists.folders[lists.currentFolder]) : juce::File();

    if (const auto again = q19p::checkSaveOver (loadedPath, loadedTime, folder, saveAs, name); again.message.isNotEmpty())
        return again.message;

    if (const auto why = q19p::checkWritableTarget (file); why.isNotEmpty())
        return why;

    return fallback;
}

void QVBankBrowser::saveStartupDefault()
{
    auto preset = pluginProcessor.capturePreset ("Default", "Loaded on every new instance of Q19.", true);
    const auto defaultFile = q19p::getDefaultPresetFile();

    if (PresetData existing; q19p::readPresetFile (defaultFile, existing))
    {
        preset.tags = existing.tags;

        // Whole: the read above cuts a long description short for display.
        if (existing.description.trim().isNotEmpty())
            preset.description = q19p::readWholeDescription (defaultFile);
    }

    const q19p::FailureCause cause;

    if (! q19p::writePresetFile (defaultFile, preset, &pluginProcessor, {}, false))
    {
        const auto why = q19p::checkWritableTarget (defaultFile);
        showStatus (why.isNotEmpty() ? why : q19p::withFailureReason ("Could not write the startup default.", cause));
        return;
    }

    scanner.noteOwnWrite();
    pluginProcessor.clearStateBeforeLoad();

    if (const auto current = pluginProcessor.getCurrentPresetIdentity();
        juce::File::isAbsolutePath (current.path) && q19p::samePath (juce::File (current.path), defaultFile))
        pluginProcessor.setCurrentPresetFile (defaultFile, current.name);

    refreshBank();
    lists.selectFolder (0);
    clearSearch();
    lists.selectFolderRow (BankLists::viewRows);
    selectFileRowByPath (defaultFile.getFullPathName());
    showStatus ("Saved as the startup default (in the bank root); every new insert of Q19 starts here. Save over it again to change it.");
}
