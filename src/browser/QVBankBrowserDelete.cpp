// DELETE: the selected preset, or the highlighted folder with everything in it, goes to the
// desktop's Trash after a question in the confirmation panel, so it can always be put back.

#include "browser/QVBankBrowser.h"

#include "browser/QVBankBar.h"
#include "presetbank/BankPaths.h"
#include "presetbank/DesktopTrash.h"
#include "presetbank/Favourites.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetNames.h"
#include "presetbank/SafeWrites.h"
#include "processor/PluginProcessor.h"

using q19p::quoted;

namespace
{
// Used both when the highlighted list entry is index 0 and when a folder path turns out to name
// the bank root.
const juce::String bankRootIsNoFolder = "That is the preset bank itself, not a folder. Select a folder to delete it.";

// The name is taken from the path alone, so this also works once nothing is left on the disk. The
// consequence closes the message, so each caller states what it left undone.
juce::String folderGone (const juce::File& folder, const juce::String& consequence)
{
    return "The folder " + quoted (folder.getFileName()) + " is gone (renamed, moved or deleted by another instance, or outside Q19). " + consequence;
}

// Adds a bare "s" for every count but 1, so 0 gives "0 presets" and the noun must have a regular
// plural.
juce::String plural (int count, const juce::String& noun)
{
    return juce::String (count) + " " + noun + (count == 1 ? "" : "s");
}

// Words the question from one count of the folder. With a complete listing, 2 presets and 1 other
// file give "It contains 2 presets and 1 other file, which go with it. You can put them back from
// the Trash."
juce::String folderQuestion (const juce::File& folder, const q19p::FolderContents& contents)
{
    const auto presets = contents.presets, others = contents.others;
    const auto readable = contents.complete;

    auto question = "Move the folder " + quoted (folder.getFileName()) + " to the Trash?\n\n";

    // What cannot be listed goes with the folder all the same: the question never calls it empty.
    if (! readable && presets + others == 0)
        return question + (! contents.readable ? "Its contents cannot be read (no permission), so what is inside is unknown;"
                                               : "Some of its folders cannot be read (no permission), so what they hold is unknown;")
             + " all of it goes with it. You can put it back from the Trash.";

    // An incomplete listing with nothing counted has already returned above, so a zero here really
    // means empty.
    if (presets + others == 0)
        return question + "It is empty.";

    // With unreadable subfolders the count is only a lower bound, hence "at least".
    question << "It contains " << (readable ? "" : "at least ") << plural (presets, "preset");

    if (others > 0)
        question << " and " << plural (others, "other file");

    // The verb follows the sum of both counts: 1 preset alone "goes", 1 preset and 1 other file
    // "go".
    question << (presets + others == 1 ? ", which goes with it." : ", which go with it.");

    if (! readable)
        question << " Some of its folders cannot be read (no permission); what they hold goes with it too.";

    return question + " You can put them back from the Trash.";
}

// A move into the Trash is one rename after its record is written: nothing of the entry went.
juce::String trashRefusal (const juce::String& failure, const q19p::FailureCause& cause)
{
    return q19p::withFailureReason (failure, cause) + " It was NOT deleted.";
}

// True for the entry's own path and for anything below it. A path that fileOf maps to no file is
// refused first, so it never reaches the juce::File constructor, which expects an absolute path.
bool isSameOrInside (const juce::String& path, const juce::File& entry)
{
    return BankLists::fileOf (path) != juce::File() && (path == entry.getFullPathName() || juce::File (path).isAChildOf (entry));
}

// Walks the component tree depth first, parent before children. The loop runs over the live child
// list, so checkDeleted must not add or remove components among the siblings being visited.
void checkEveryBarIn (juce::Component& component)
{
    if (auto* bar = dynamic_cast<QVBankBar*> (&component))
        bar->checkDeleted();

    for (auto* child : component.getChildren())
        checkEveryBarIn (*child);
}
} // namespace

//==============================================================================
void QVBankBrowser::deleteSelected()
{
    // folderIsTarget decides what DELETE acts on: while it is false only the selected preset
    // counts, even if a folder is highlighted on the left.
    if (! lists.folderIsTarget)
    {
        const auto row = files.getSelectedRow();

        // The row is -1 without a selection, which the range check refuses along with rows past
        // the end. The question keeps a copy of the path, not the row, because the list may be
        // rebuilt before OK is clicked.
        if (! juce::isPositiveAndBelow (row, lists.fileRows.size()))
            showStatus ("Select a preset to delete, or pick a folder on the left.");
        else if (const auto path = lists.fileRows[row]; q19p::isDefaultPresetFile (path))
            showStatus (quoted ("Default") + " is the startup preset and cannot be deleted here. "
                                             "Save over it to change what a new instance starts with.");
        else
            showWarning ("Delete " + quoted (BankLists::stemOf (path)) + "?", [this, path] { trashPreset (path); });

        return;
    }

    if (lists.categoryMode == BankLists::folderView)
    {
        // Index 0 stands for the bank root, so with 3 entries only 1 and 2 can be deleted.
        if (lists.currentFolder < 1 || lists.currentFolder >= lists.folders.size())
            showStatus (bankRootIsNoFolder);
        else
            confirmTrashFolder (lists.folders[lists.currentFolder]);

        return;
    }

    showStatus (juce::String (lists.categoryMode == BankLists::favouritesView ? "Favorites" : "Search")
                + " is a view, not a folder. Click a preset to delete it, or pick a folder on the left.");
}

void QVBankBrowser::confirmTrashFolder (const juce::String& folder, const juce::String& preamble)
{
    const auto file = BankLists::fileOf (folder);

    // This has to come before the next check: the root is not strictly inside the bank, so it
    // would otherwise be reported as gone.
    if (file != juce::File() && q19p::samePath (file, scanner.getBankRoot()))
    {
        showStatus (bankRootIsNoFolder);
        return;
    }

    if (! isTrashableFolder (file))
    {
        showStatus (folderGone (file, "Nothing was deleted."));
        scanner.excludeFolder (folder);
        refreshBank();
        return;
    }

    // The count is both shown in the question and handed to trashFolder, which compares it with
    // the folder at the time of the move.
    auto counted = q19p::readFolderContents (file);
    const auto question = preamble + folderQuestion (file, counted);
    // The question text must be finished before this line, since the count is moved into the
    // callback here.
    showWarning (question, [this, folder, counted = std::move (counted)] { trashFolder (folder, counted); });
}

// Runs from the panel's OK, so the file is checked again rather than relying on what was true when
// the question appeared.
void QVBankBrowser::trashPreset (const juce::String& path)
{
    const auto file = BankLists::fileOf (path);
    // Looks at the disk on each call, because it is asked once before the move and again after a
    // failed one.
    const auto isGone = [&file] { return ! q19p::inspect (file).isFile || ! q19p::isStrictlyInsideBank (file); };
    const auto sayGone = [this, &path]
    {
        showStatus (quoted (BankLists::stemOf (path))
                    + " is already gone (deleted or moved by another instance, or outside Q19). It was NOT moved to the Trash.");
        scanner.excludePath (path);
        refreshBank();
    };

    if (isGone())
    {
        sayGone();
        return;
    }

    // The arrows go on from the loaded preset's neighbours in the view it is deleted from.
    if (pluginProcessor.getCurrentPresetIdentity().path == path)
        if (const auto row = lists.findFileRow (path); row >= 0)
            loader.rememberNeighbours (row);

    // Stays empty unless the move hands back the list it stored; refreshBank then re-reads the
    // favourites itself.
    std::optional<juce::StringArray> storedFavourites;
    juce::String favouritesMessage;
    const auto trash = [&file] { return q19p::moveToTrash (file); };

    // The cause is constructed before the move starts and stays in scope through the failure
    // branch, where trashRefusal takes the reason from it.
    if (const q19p::FailureCause cause; ! q19p::trashWithFavourites (file, trash, favouritesMessage, &storedFavourites))
    {
        // Another instance deleting it too may have moved it first: what failed then is its move.
        if (isGone())
        {
            sayGone();
            return;
        }

        // The name's length is looked at only after a failure, to choose between advice to rename
        // and the general reason.
        showStatus (q19p::nameFitsTrashRecord (file)
                        ? trashRefusal ("Could not move that preset to the Trash.", cause)
                        : "Could not move that preset to the Trash: its file name is too long for the Trash to record. "
                          "Rename it to a shorter name, then delete it. It was NOT deleted.");
        return;
    }

    // Reached only after a successful move. The loaded preset and the scanner are brought up to
    // date before the lists are rebuilt.
    followTrashedEntry (file);
    scanner.excludePath (path);
    refreshBank (storedFavourites);
    showStatus (juce::String ("Deleted (moved to the Trash).")
                + (favouritesMessage.isEmpty() ? "" : " Its star is still listed: the favorites list could not be saved."));
}

// Ends in one of three ways: a failure is reported, changed contents bring the question back, and
// otherwise the lists and the loaded preset follow the folder.
void QVBankBrowser::trashFolder (const juce::String& folder, const q19p::FolderContents& counted)
{
    const auto file = BankLists::fileOf (folder);

    const auto sayGone = [this, &file, &folder]
    {
        showStatus (folderGone (file, "It was NOT moved to the Trash, and no stars were changed."));
        showParentOfTrashedFolder (folder);
    };

    if (! isTrashableFolder (file))
    {
        sayGone();
        return;
    }

    const q19p::FailureCause cause;
    // Starts as failed, so a callback that never ran counts as a failure. The branches below read
    // this value, which tells more than a plain true or false.
    auto outcome = q19p::CountedFolderTrash::failed;
    std::optional<juce::StringArray> storedFavourites;
    juce::String favouritesMessage;
    q19p::trashWithFavourites (file, [&]
    {
        outcome = q19p::moveCountedFolderToTrash (file, counted);
        return outcome != q19p::CountedFolderTrash::failed;
    }, favouritesMessage, &storedFavourites);

    if (outcome == q19p::CountedFolderTrash::failed)
    {
        // Another instance deleting it too may have moved it first: what failed then is its move.
        if (! isTrashableFolder (file))
        {
            sayGone();
            return;
        }

        showStatus (q19p::nameFitsTrashRecord (file)
                        ? trashRefusal ("Could not move that folder to the Trash.", cause)
                        : "Could not move that folder to the Trash: its name is too long for the Trash to record. "
                          "Rename it to a shorter name, then delete it.");
        return;
    }

    // Something was saved, moved or changed in it since the question counted it (another instance,
    // the file manager): what the user agreed to is not what it holds, so the question comes again.
    if (outcome == q19p::CountedFolderTrash::changed)
    {
        // confirmTrashFolder counts afresh, so if 3 presets were agreed to and a fourth has
        // appeared, the new question names 4 and needs its own OK.
        refreshBank (storedFavourites);
        confirmTrashFolder (folder, "Its contents changed since you were asked, so nothing was moved.\n\n");
        return;
    }

    // The arrows from a loaded preset inside go on from the presets around the folder, found
    // while the lists still hold it.
    if (isSameOrInside (pluginProcessor.getCurrentPresetIdentity().path, file))
        loader.rememberNeighboursAround (folder);

    // Must follow the neighbour lookup above, because it can make the processor forget the current
    // preset whose path that lookup tests.
    followTrashedEntry (file);
    showParentOfTrashedFolder (folder, storedFavourites);
    const auto moved = outcome == q19p::CountedFolderTrash::moved
                           ? "Folder " + quoted (file.getFileName()) + " moved to the Trash."
                           : "Folder " + quoted (file.getFileName()) + " went to the Trash although something was saved or changed "
                             "in it at that moment, and could not be put back: something else took its name. Put it back "
                             "from the Trash under another name.";
    showStatus (moved + (favouritesMessage.isEmpty() ? "" : " Its stars are still listed: the favorites list could not be saved."));
}

// The arguments must not refer to the processor's own strings, as the first call drops the current
// preset before they are read. followTrashedEntry passes them from its local copy.
void QVBankBrowser::markLoadedPresetTrashed (const juce::String& path, const juce::String& name)
{
    pluginProcessor.forgetCurrentPresetFile();
    pluginProcessor.setMissingPresetPath (juce::File (path), name);

    // The bar would notice at its next poll; it shows the preset as deleted at once instead.
    checkEveryBarIn (*getTopLevelComponent());
}

// Serves presets and folders alike: trashing a folder "Pads" also marks a loaded preset stored
// anywhere below it. The state kept from before a load is dropped whether or not the loaded preset
// was hit.
void QVBankBrowser::followTrashedEntry (const juce::File& trashed)
{
    scanner.noteOwnWrite();

    if (const auto loaded = pluginProcessor.getCurrentPresetIdentity(); isSameOrInside (loaded.path, trashed))
        markLoadedPresetTrashed (loaded.path, loaded.name);

    pluginProcessor.dropStateBeforeLoadFor (trashed);
}

// Inspects the entry itself, so a link to a folder is refused. The answer holds only for the
// moment, which is why trashFolder asks before the move and again after a failure.
bool QVBankBrowser::isTrashableFolder (const juce::File& folder) const
{
    return q19p::inspectEntryItself (folder).isFolder && q19p::isStrictlyInsideBank (folder);
}

// The parent is looked up before the refresh rebuilds the lists: "/Bank/Pads/Soft" leads to
// "/Bank/Pads", and an unlisted parent gives -1, raised to 0 for the root. Clearing folderIsTarget
// keeps a second DELETE from going for the parent folder.
void QVBankBrowser::showParentOfTrashedFolder (const juce::String& folder, const std::optional<juce::StringArray>& storedFavourites)
{
    scanner.excludeFolder (folder);
    lists.currentFolder = juce::jmax (0, lists.findFolderIndex (folder.upToLastOccurrenceOf ("/", false, false)));
    lists.folderIsTarget = false;
    refreshBank (storedFavourites);
}
