#pragma once

#include "presetbank/FileOperations.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <unordered_map>

// Where the preset bank lives and how presets inside it are named: bank paths are paths relative
// to the bank root with "/" between the parts, the form in which settings and sessions remember
// presets. Nothing here creates a folder unless its name says so.
namespace q19p
{
// Documents/Orvane/Q19 Zarith/Presets, where Documents is the user's documents folder as JUCE finds
// it, built from the exact bytes of its path (UserFolders): an existing folder wherever it lies, or a
// location inside the user's absolute home that need not exist yet (the writers of the bank create
// missing folders, Documents included, as other programs do). Empty when HOME is empty or relative:
// then there is no bank.
juce::File computeBankRoot();

// The bank root, kept for the life of the process once there is one.
juce::File getBankRoot();

// "Default.Q19Preset" in the bank root; empty when there is no bank.
juce::File getDefaultPresetFile();
// Whether the path is the Default's path (exact path identity); false when there is no bank.
bool isDefaultPresetFile (const juce::String& path);

// The bank path of a file or folder inside the bank, or empty; empty too for a path whose names hold
// a line break, a backslash or bytes that are not text, which the places that store bank paths cannot hold.
juce::String bankPathOf (const juce::File& file);

// Whether the deepest existing part of file's path, with its symbolic links followed, lies in root.
bool resolvesInsideBank (const juce::File& file, const juce::File& root);

// What stands at a path strictly below the bank root, looked at level by level without following a
// symbolic link. outside: the root itself, a path outside it, a path with "." or ".." parts, or one
// that passes through a link or a file; missing: nothing stands there (or a folder on the way is gone).
enum class BankEntryKind
{
    outside,
    missing,
    link,
    file,
    folder,
    other
};

BankEntryKind inspectBankEntry (const juce::File& entry, const juce::File& root);

// Whether the entry at the path lies below the bank root (never the root itself) with only real
// folders between them: what the browser may move to the Trash. The entry itself may be a link;
// moving it never touches what it leads to.
bool isStrictlyInsideBank (const juce::File& file);

// The file of a bank path, or the empty file when the path could lead outside the bank.
juce::File fileFromBankPath (const juce::String& bankPath);

// The existing entries of many bank paths, each as fileFromBankPath gives it when something stands
// there: each folder is checked and its links followed once for all its paths, not once for every
// path, and a folder that holds many of them is listed once instead of being looked into for each.
class BankFileFinder
{
public:
    BankFileFinder();

    // The file of the bank path when it is a file inside the bank; empty otherwise.
    juce::File existingFile (const juce::String& bankPath);
    // The same for a file or a folder.
    juce::File existingEntry (const juce::String& bankPath);
    // Whether existingFile would give a file, without making it.
    bool holdsFile (const juce::String& bankPath);

private:
    struct Folder
    {
        juce::File path;
        bool usable = false;      // its bank path holds no empty, ".", ".." or ":" part
        bool leadsInside = false; // its links followed, it lies in the bank
        int lookups = 0;
        std::optional<std::unordered_map<std::string, EntryKind>> listing; // names as bytes
    };

    struct Found
    {
        Folder* folder;
        juce::String name;
        std::optional<EntryKind> kind; // what stands there with links followed (never a link)
    };

    Found locate (const juce::String& bankPath);
    Folder& folderOf (const juce::String& relative);
    static std::optional<EntryKind> kindOf (Folder& folder, const juce::String& name);

    const juce::File root;
    std::unordered_map<juce::String, Folder> folders; // by their bank paths
};

// folder's path, a separator and name, with no further normalisation; empty when either is empty.
juce::File fileInFolder (const juce::File& folder, const juce::String& name);

// Whether the folder lists anything besides hidden entries: a bank root that holds nothing may be a
// drive not mounted.
bool holdsVisibleEntry (const juce::File& folder);

// Creates the folder and its missing parents; an existing folder is success.
juce::Result createBankFolder (const juce::File& folder);

// How much of a folder's tree could be listed (no permission for the rest): what is inside a
// folder that cannot be listed is not counted.
enum class TreeListing
{
    whole,
    partly, // the folder itself, but not every folder below it
    none    // not the folder itself
};

// Counts the presets and the other files (hidden ones left out) in a folder and its sub-folders.
// Only regular files count; no symbolic link is followed, neither into a folder nor to a file.
TreeListing countFolderFiles (const juce::File& folder, int& presets, int& others);

// The sentence for a loaded preset that is not a file any more.
juce::String checkLoadedPresetLocation (const juce::File& loaded);

// Whether the loaded file changed (time, name's letter case) or vanished since it was loaded at
// loadedLastWriteMs. 0 (a time that could not be read, a session that did not record it) is an
// unknown version, which counts as changed: nothing is written over a version nobody has seen.
bool changedOnDisk (const juce::File& loaded, juce::int64 loadedLastWriteMs);

// The name under which the file's folder lists it: its own name, else one equal ignoring case.
juce::String onDiskFileName (const juce::File& file);

// The message the processor keeps when it cannot write the Default.
juce::String defaultWriteFailureMessage (const juce::File& defaultFile);
} // namespace q19p
