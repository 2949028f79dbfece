// NEW FOLDER in the bank browser, and moving presets and folders into other folders of the bank.

#include "browser/QVBankBrowser.h"

#include "browser/BrowserPanels.h"
#include "presetbank/Favourites.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetNames.h"
#include "presetbank/SafeWrites.h"
#include "processor/PluginProcessor.h"
#include "vocabulary/Identifiers.h"

using q19p::quoted;

namespace
{
// Stands in for folder index 0 in messages, where other folders appear by their quoted name.
constexpr auto bankTop = "the top of the bank";
} // namespace

//==============================================================================
void QVBankBrowser::openNewFolderPanel()
{
    // The other views gather presets from several folders, so they offer no single parent for a
    // new one.
    if (lists.categoryMode != BankLists::folderView)
    {
        showStatus ("Pick a folder on the left first; " + loader.viewTitle() + " is a view, not a place a folder can go inside.");
        return;
    }

    showFolderPanel();
}

// Borrows the save panel to ask for a folder name: the fields that describe a preset are hidden
// and OK is pointed at createOrRenameFolder(). The folderPanel flag also changes which help
// nameFieldHelpCode() picks for the name field.
void QVBankBrowser::showFolderPanel()
{
    resetSavePanel();
    folderPanel = true;
    // An empty renamingFolder is what sends createOrRenameFolder() down its create path instead of
    // the rename one.
    renamingFolder = {};

    const auto current = lists.currentFolder;
    // The parent is kept as a path, not an index, so a list rebuilt while the panel is open cannot
    // redirect the new folder. An index outside the list leaves it empty.
    newFolderParent = juce::isPositiveAndBelow (current, lists.folders.size()) ? lists.folders[current] : juce::String();

    auto& panel = *savePanel;
    panel.setInformationText ("The new folder goes inside " + (current == 0 ? juce::String (bankTop) : quoted (lists.folderLabel (current)))
                              + ". Right-click a folder to create one inside that folder instead.");

    // Hiding these also takes them out of the Tab order and the hover help, since
    // canTakePanelFocus() and panelHelpAt() both test visibility. The casts give the braced list
    // one element type.
    for (auto* part : { static_cast<juce::Component*> (&panel.roleToggle), static_cast<juce::Component*> (&panel.descriptionLabel),
                        static_cast<juce::Component*> (&panel.descriptionField), static_cast<juce::Component*> (&panel.tagsLabel),
                        static_cast<juce::Component*> (&panel.tagsField), static_cast<juce::Component*> (&panel.descriptionCounter),
                        static_cast<juce::Component*> (&panel.tagsCounter) })
        part->setVisible (false);

    panel.nameLabel.setText ("FOLDER NAME", juce::dontSendNotification);
    panel.nameField.clear();
    panel.okButton.onClick = [this] { createOrRenameFolder(); };

    panel.toFront (false);
    // Made visible before the focus request, because JUCE gives keyboard focus to components that
    // are on screen.
    panel.setVisible (true);
    panel.nameField.grabKeyboardFocus();
}

// OK handler of the folder panel. Each refusal on the create path returns before hideSavePanel(),
// so the panel stays open with the typed name and the user can correct it.
void QVBankBrowser::createOrRenameFolder()
{
    if (renamingFolder.isNotEmpty())
    {
        renameFolderFromPanel();
        return;
    }

    const auto name = savePanel->nameField.getText().trim();

    // The validator answers with the fault as text, empty when the name passes. Folder names go
    // through the same check as preset names.
    if (const auto fault = q19p::validatePresetName (name); fault.isNotEmpty())
    {
        showStatus (capitalizeFirstLetter (fault));
        return;
    }

    const auto root = scanner.getBankRoot();
    // juce::File expects an absolute path, so an empty or relative string becomes an empty File
    // here.
    const auto parent = juce::File::isAbsolutePath (newFolderParent) ? juce::File (newFolderParent) : juce::File();
    const auto target = q19p::fileInFolder (parent, name);

    // The root is recognized by comparing paths, while any other parent must be inspected as a
    // folder of the bank. The test against an empty File keeps a missing parent from matching a
    // root that is empty too.
    const auto parentIsRoot = parent != juce::File() && q19p::samePath (parent, root);

    if (! (parentIsRoot || q19p::inspectBankEntry (parent, root) == q19p::BankEntryKind::folder))
    {
        showStatus (quoted (parent.getFileName()) + " is no longer in the bank. Nothing was created.");
        return;
    }

    // The parent was chosen when the panel opened, so the disk is asked again now. A folder and a
    // file of that name get different messages, because only the file calls for another name.
    if (const auto there = q19p::inspectEntryItself (target); there.isFolder)
    {
        showStatus ("Folder " + quoted (name) + " already exists.");
        return;
    }
    else if (there.exists)
    {
        showStatus ("A file named " + quoted (name) + " is in the way. Pick another name.");
        return;
    }

    // The cause is declared in the if so that it exists before the create call runs and is still
    // in scope when the message is built.
    if (const q19p::FailureCause cause; q19p::createBankFolder (target).failed())
    {
        showStatus (q19p::withFailureReason ("Could not create that folder.", cause));
        return;
    }

    scanner.noteOwnWrite();
    hideSavePanel();
    refreshBank();
    // Needs the refreshed list: showFolderAt() looks the new folder up by path in lists.folders
    // and selects nothing if it is absent.
    showFolderAt (target);
    showStatus ("Folder " + quoted (name) + " ready; SAVE AS puts new presets in it.");
}

//==============================================================================
void QVBankBrowser::moveFolder (const juce::String& folder, int destinationIndex)
{
    const auto source = juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File();
    const auto name = source.getFileName();
    const auto kind = q19p::inspectBankEntry (source, scanner.getBankRoot());

    // A file where the folder used to be counts as gone too. The stale path is excluded in the
    // scanner before the refresh.
    if (kind == q19p::BankEntryKind::missing || kind == q19p::BankEntryKind::file)
    {
        showStatus ("The folder " + quoted (name) + " is gone (renamed, moved or deleted outside Q19). Nothing was moved.");
        scanner.excludeFolder (folder);
        refreshBank();
        return;
    }

    if (kind != q19p::BankEntryKind::folder)
    {
        showStatus (quoted (name) + " is not a folder of the bank. Nothing was moved.");
        return;
    }

    // Must come before lists.folders is indexed below, since this is also the range check. It has
    // already shown its message when it fails.
    if (! checkDestinationFolder (destinationIndex))
        return;

    const juce::File destination (lists.folders[destinationIndex]);
    const auto label = destinationIndex == 0 ? juce::String (bankTop) : quoted (lists.folderLabel (destinationIndex));

    // A folder cannot become its own descendant: moving Bank/A into Bank/A/B would put the target
    // inside the tree being moved.
    if (q19p::samePath (destination, source) || destination.isAChildOf (source))
    {
        showStatus ("Cannot move " + quoted (name) + " inside itself.");
        return;
    }

    // Without this test the target would equal the source, and moveIntoFolder() would report the
    // folder itself as a name clash.
    if (q19p::samePath (source.getParentDirectory(), destination))
    {
        showStatus (quoted (name) + " is already in " + label + ".");
        return;
    }

    const auto moved = moveIntoFolder (source, q19p::fileInFolder (destination, name), destinationIndex,
                                       label + " already has a folder called " + quoted (name) + ". Rename one of them first; nothing was moved.",
                                       "Could not move folder " + quoted (name) + " to " + label + ".");

    // An empty result means moveIntoFolder() has already told the user why.
    if (! moved.has_value())
        return;

    const auto& [stars, favMessage, storedFavourites] = *moved;

    // A negative count is the number of stars left behind, so -2 reads as "2 star(s) inside DID
    // NOT FOLLOW". The folder has moved by then, so lost stars are appended to the success
    // message, not reported as a failed move.
    showStatus ("Moved folder " + quoted (name) + " to " + label + ", with everything in it."
                + (stars < 0 ? " " + juce::String (-stars) + " star(s) inside DID NOT FOLLOW: the destination folder's name holds a character "
                                                             "the favorites list cannot store. Rename it and star them again."
                             : juce::String())
                + (favMessage.isEmpty() ? juce::String() : juce::String (" The stars inside DID NOT FOLLOW: the favorites list could not be saved.")));
}

// Same sequence as moveFolder(), with checks that suit one preset: the extension must match, and
// the default preset stays where it is.
void QVBankBrowser::movePreset (const juce::String& path, int destinationIndex)
{
    const auto source = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    const auto name = BankLists::stemOf (path);
    const auto kind = q19p::inspectBankEntry (source, scanner.getBankRoot());

    // A folder at this path means the preset is no longer there. An empty path gets the same
    // message but has nothing to exclude.
    if (path.isEmpty() || kind == q19p::BankEntryKind::missing || kind == q19p::BankEntryKind::folder)
    {
        showStatus (quoted (name) + " is gone (deleted or moved outside Q19). Nothing was moved.");

        if (path.isNotEmpty())
            scanner.excludePath (path);

        refreshBank();
        return;
    }

    if (kind != q19p::BankEntryKind::file || ! source.hasFileExtension (ProductStrings::presetExtension))
    {
        showStatus (quoted (name) + " is not a preset of the bank. Nothing was moved.");
        return;
    }

    // Tested before the destination, so the startup preset is refused whichever folder it is
    // dropped on.
    if (q19p::isDefaultPresetFile (path))
    {
        showStatus (quoted ("Default") + " is the startup preset and stays in the bank root. Nothing was moved.");
        return;
    }

    if (! checkDestinationFolder (destinationIndex))
        return;

    const juce::File destination (lists.folders[destinationIndex]);
    const auto label = destinationIndex == 0 ? juce::String (bankTop) : quoted (destination.getFileName());

    if (q19p::samePath (source.getParentDirectory(), destination))
    {
        showStatus (quoted (name) + " is already in " + label + ".");
        return;
    }

    const auto target = q19p::fileInFolder (destination, source.getFileName());
    const auto moved = moveIntoFolder (source, target, destinationIndex,
                                       label + " already has a " + quoted (name) + ". Rename one of them first; nothing was moved.",
                                       "Could not move " + quoted (name) + " to " + label + ".");

    if (! moved.has_value())
        return;

    const auto& [stars, favMessage, storedFavourites] = *moved;
    // moveIntoFolder() has switched to the destination and refreshed the lists, so the preset is
    // looked up under its new path.
    selectFileRowByPath (target.getFullPathName());

    showStatus ("Moved " + quoted (name) + " to " + label + "."
                + (stars < 0 ? juce::String (" ITS STAR DID NOT FOLLOW: that folder's name holds a character the favorites list cannot store. "
                                             "Rename the folder and star it again.")
                             : juce::String())
                + (favMessage.isEmpty() ? juce::String() : juce::String (" ITS STAR DID NOT FOLLOW: the favorites list could not be saved.")));
}

//==============================================================================
bool QVBankBrowser::checkDestinationFolder (int folderIndex)
{
    const auto root = scanner.getBankRoot();
    const auto listed = juce::isPositiveAndBelow (folderIndex, lists.folders.size());
    const auto folder = listed ? juce::File (lists.folders[folderIndex]) : juce::File();

    // Index 0 has to be the scanner's present root and a folder on disk; the others have to be
    // inspected as folders of the bank. The conditional sits inside the &&, so an index out of
    // range fails both ways.
    if (listed && (folderIndex == 0 ? q19p::samePath (folder, root) && q19p::inspect (root).isFolder
                                    : q19p::inspectBankEntry (folder, root) == q19p::BankEntryKind::folder))
        return true;

    showStatus ("That folder is no longer in the bank. Nothing was moved.");
    refreshBank();
    return false;
}

// Shared last stage of both moves. An empty optional means nothing moved and the user has been
// told; otherwise the outcome carries the star results for the caller's message.
std::optional<QVBankBrowser::MoveOutcome> QVBankBrowser::moveIntoFolder (const juce::File& source, const juce::File& target,
                                                                          int destinationIndex, const juce::String& takenText,
                                                                          const juce::String& failedText)
{
    if (q19p::somethingExistsAt (target))
    {
        showStatus (takenText);
        return {};
    }

    // Read before the move, because afterwards nothing is left at the source to inspect.
    const auto isFolder = q19p::inspectEntryItself (source).isFolder;
    MoveOutcome outcome;

    if (const q19p::FailureCause cause;
        ! q19p::moveWithFavourites (source, target, outcome.stars, outcome.favMessage, &outcome.storedFavourites))
    {
        showStatus (failedText + " " + q19p::moveFailureReason (source, target, cause) + " Nothing was moved.");
        return {};
    }

    // A folder passes no new name, so a loaded preset inside it keeps its own; a moved preset
    // passes the stem of its target.
    followMovedEntry (source, target, isFolder ? juce::String() : target.getFileNameWithoutExtension());

    // The old path is excluded and the write noted before the refresh, which also receives the
    // favorites the move stored.
    if (isFolder)
        scanner.excludeFolder (source.getFullPathName());
    else
        scanner.excludePath (source.getFullPathName());

    scanner.noteOwnWrite();
    lists.currentFolder = destinationIndex;
    refreshBank (outcome.storedFavourites);
    return outcome;
}

// Keeps the processor's record of the loaded preset pointing at the right file after a move. The
// lock spans the read and the update, so another thread that takes it cannot swap the preset in
// between.
void QVBankBrowser::followMovedEntry (const juce::File& from, const juce::File& to, const juce::String& newName)
{
    // One step under the preset lock: the audio thread never takes it, and nothing here calls back.
    const juce::ScopedLock lock (pluginProcessor.getPresetLock());
    const auto current = pluginProcessor.getCurrentPresetIdentity();

    // An empty result means the loaded preset needs no new path. Otherwise the recorded write time
    // is carried over unchanged.
    if (const auto moved = followRenamedPath (current.path, from, to); moved.isNotEmpty())
        pluginProcessor.setCurrentPreset (juce::File (moved), newName.isNotEmpty() ? newName : current.name, current.lastWriteMs);

    pluginProcessor.rewritePresetPaths (from, to);
}

void QVBankBrowser::showFolderAt (const juce::File& folder)
{
    for (int i = 0; i < lists.folders.size(); ++i)
    {
        if (q19p::samePath (juce::File (lists.folders[i]), folder))
        {
            lists.selectFolder (i);
            // The view rows come before the folders in the left list, so folder i sits at row i +
            // viewRows.
            lists.selectFolderRow (i + BankLists::viewRows);
        }
    }
}
