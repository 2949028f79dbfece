/*
 * Turns bank paths into files and files back into bank paths, and tells what stands on disk at
 * either. Text checks on the parts of a path come first; then the disk is asked, with links
 * followed where the question is where a path leads, or level by level without following them
 * where it is what the entry itself is. getBankRoot supplies the shared root, and an empty
 * juce::File means "no bank" or "refused" and passes through fileInFolder unchanged.
 * BankFileFinder keeps what it learned about each folder, so one finder suits one batch of lookups
 * and does not notice later changes on disk.
 */
#include "presetbank/BankPaths.h"

#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"
#include "presetbank/FolderContents.h"
#include "presetbank/PresetNames.h"
#include "presetbank/UserFolders.h"
#include "vocabulary/Identifiers.h"

#include <algorithm>
#include <mutex>

namespace q19p
{
namespace
{
bool isSameOrInside (const juce::File& file, const juce::File& folder)
{
    return samePath (file, folder) || file.isAChildOf (folder);
}

// An empty part comes from a leading, doubled or trailing slash: "A//B" splits into "A", "" and
// "B" and is refused here.
bool isUsablePart (const juce::String& part)
{
    return part.isNotEmpty() && part != "." && part != "..";
}

bool isInsideBank (const juce::File& file, const juce::File& root)
{
    // isAChildOf compares path text and excludes the root itself; it cannot see links, hence the
    // second check on disk.
    return root != juce::File() && file.isAChildOf (root) && resolvesInsideBank (file, root);
}
} // namespace

// The deepest part of the path that exists must, with its symbolic links followed, still lie in
// the bank: a linked folder that leads elsewhere is not part of the bank.
bool resolvesInsideBank (const juce::File& file, const juce::File& root)
{
    auto existing = file;

    // The climb stops at the root even when the root does not exist yet. For root/A/B/x with only
    // A on disk, A is what gets checked.
    while (! samePath (existing, root) && ! somethingExistsAt (existing))
        existing = existing.getParentDirectory();

    // Nothing below the root exists, so no link there can lead away, and a root not yet created
    // could not be resolved below.
    if (samePath (existing, root))
        return true;

    // Both sides are resolved because the root may itself lie behind a link; a resolved entry
    // would not match its unresolved path. A path that cannot be resolved counts as outside.
    const auto realRoot = resolvedPath (root);
    const auto realExisting = resolvedPath (existing);
    return realRoot != juce::File() && realExisting != juce::File() && isSameOrInside (realExisting, realRoot);
}

juce::File computeBankRoot()
{
    const auto home = userHomeFolder();
    const auto documents = userFolderFor (home, "XDG_DOCUMENTS_DIR", "Documents");

    // The XDG Documents folder when it exists, wherever it lies, else ~/Documents, which the first
    // write creates as other programs do: nothing is ever created outside the home.
    if (home == juce::File() || ! (inspect (documents).isFolder || isSameOrInside (documents, home)))
        return {};

    return documents.getChildFile ("Orvane").getChildFile (ProductStrings::productName).getChildFile ("Presets");
}

juce::File getBankRoot()
{
    static std::mutex mutex;
    static juce::File root;

    const std::lock_guard<std::mutex> lock (mutex);

    // An empty result is not kept: while there is no bank, each call computes again. The lock
    // covers the test, the assignment and the copy returned.
    if (root == juce::File())
        root = computeBankRoot();

    return root;
}

juce::File getDefaultPresetFile()
{
    return fileInFolder (getBankRoot(), "Default" + ProductStrings::presetExtension);
}

bool isDefaultPresetFile (const juce::String& path)
{
    const auto defaultFile = getDefaultPresetFile();
    // juce::File expects an absolute path, so a relative one is turned away before the constructor
    // sees it.
    return defaultFile != juce::File() && juce::File::isAbsolutePath (path) && samePath (juce::File (path), defaultFile);
}

juce::String bankPathOf (const juce::File& file)
{
    const auto root = getBankRoot();

    if (file == juce::File() || ! isInsideBank (file, root))
        return {};

    const auto relative = file.getRelativePathFrom (root);

    for (const auto& part : juce::StringArray::fromTokens (relative, "/", {}))
        if (! isUsablePart (part))
            return {};

    if (holdsControlCharacter (relative) || relative.containsChar ('\\') || holdsRawBytes (relative))
        return {};

    return relative;
}

// A path where nothing stands counts as inside too, since outside is the one answer refused; a
// caller that needs an existing entry has to check for it.
bool isStrictlyInsideBank (const juce::File& file)
{
    return inspectBankEntry (file, getBankRoot()) != BankEntryKind::outside;
}

namespace
{
// Shared by fileFromBankPath and BankFileFinder, so that both refuse the same parts.
bool isUsableBankPathPart (const juce::String& part)
{
    return isUsablePart (part) && ! part.containsChar (':');
}
} // namespace

bool holdsVisibleEntry (const juce::File& folder)
{
    bool found = false;

    listFolderKinds (folder, [&] (const NamedEntry& entry)
    {
        // The listing goes on while the callback returns true, so it stops at the first visible
        // name. When nothing gets listed, the answer stays false.
        found = entry.bytes.front() != '.';
        return ! found;
    });

    return found;
}

juce::File fileFromBankPath (const juce::String& bankPath)
{
    const auto root = getBankRoot();

    if (bankPath.isEmpty() || root == juce::File())
        return {};

    const auto parts = juce::StringArray::fromTokens (bankPath, "/", {});

    // Checked before the parts are joined, so a path such as "../x" never becomes a file. The file
    // returned need not exist.
    for (const auto& part : parts)
        if (! isUsableBankPathPart (part))
            return {};

    const auto file = fileInFolder (root, parts.joinIntoString ("/"));
    return isInsideBank (file, root) ? file : juce::File();
}

// The root is copied once: a finder made while there is no bank finds nothing for its whole life.
BankFileFinder::BankFileFinder() : root (getBankRoot()) {}

juce::File BankFileFinder::existingFile (const juce::String& bankPath)
{
    const auto found = locate (bankPath);
    return found.kind == EntryKind::file ? fileInFolder (found.folder->path, found.name) : juce::File();
}

juce::File BankFileFinder::existingEntry (const juce::String& bankPath)
{
    const auto found = locate (bankPath);
    // An entry that is neither file nor folder counts here too, unlike in existingFile.
    return found.kind.has_value() ? fileInFolder (found.folder->path, found.name) : juce::File();
}

bool BankFileFinder::holdsFile (const juce::String& bankPath)
{
    return locate (bankPath).kind == EntryKind::file;
}

// What stands at the bank path, as a look at it following links would tell: a file, a folder or
// something else; nothing when nothing is there or the path leads outside the bank.
BankFileFinder::Found BankFileFinder::locate (const juce::String& bankPath)
{
    // "Bass/Deep/Sub" has its last slash at 9, giving folder "Bass/Deep" and name "Sub". "Sub"
    // alone gives -1, so the folder is the root and the whole text is the name.
    const auto slash = bankPath.lastIndexOfChar ('/');
    Found found { &folderOf (slash < 0 ? juce::String() : bankPath.substring (0, slash)), bankPath.substring (slash + 1), {} };

    // A slash at 0 needs its own refusal: "/Sub" would otherwise yield the empty folder path,
    // which means the root, and be found as "Sub".
    if (slash == 0 || ! found.folder->usable || ! isUsableBankPathPart (found.name))
        return found;

    const auto kind = kindOf (*found.folder, found.name);

    // A link is resolved by itself, whatever its folder's leadsInside says, because it can lead
    // out of the bank from a folder inside it, or back in from one outside.
    if (kind == EntryKind::link)
    {
        const auto file = fileInFolder (found.folder->path, found.name);
        const auto target = inspect (file);

        if (target.exists && resolvesInsideBank (file, root))
            found.kind = target.isFile ? EntryKind::file : target.isFolder ? EntryKind::folder : EntryKind::other;
    }
    else if (found.folder->leadsInside)
    {
        found.kind = kind; // an entry that is no link lies where its folder leads
    }

    return found;
}

// A folder of bank paths by its own bank path (empty for the root), checked and resolved once.
BankFileFinder::Folder& BankFileFinder::folderOf (const juce::String& relative)
{
    // try_emplace leaves an existing entry alone, so a refused folder is not checked again either.
    // The reference returned stays valid as the map grows, which Found's pointer relies on.
    const auto [found, added] = folders.try_emplace (relative);
    auto& folder = found->second;

    if (added && root != juce::File())
    {
        const auto parts = juce::StringArray::fromTokens (relative, "/", {});
        folder.path = relative.isEmpty() ? root : fileInFolder (root, relative);
        // The root has no parts and is not a child of itself, so the empty path is exempt from the
        // child test.
        folder.usable = std::all_of (parts.begin(), parts.end(), isUsableBankPathPart) && (relative.isEmpty() || folder.path.isAChildOf (root));
        folder.leadsInside = folder.usable && resolvesInsideBank (folder.path, root);
    }

    return folder;
}

// The entries of a folder that holds many of the paths are found in one listing of it; the first
// few are looked at one by one.
std::optional<EntryKind> BankFileFinder::kindOf (Folder& folder, const juce::String& name)
{
    constexpr int lookupsBeforeListing = 16;

    // Lookups 1 to 15 go to the disk singly and the 16th tries the listing. If that fails, the
    // counter moves past 16, so it is not tried again and single lookups continue.
    if (! folder.listing.has_value() && ++folder.lookups == lookupsBeforeListing)
    {
        std::unordered_map<std::string, EntryKind> listing;

        // Kept only on success: with a listing cut short, existing entries would seem to be gone.
        if (listFolderKinds (folder.path, [&] (const NamedEntry& named)
            {
                listing.emplace (named.bytes, named.kind);
                return true;
            }))
            folder.listing = std::move (listing);
    }

    if (folder.listing.has_value())
    {
        const auto found = folder.listing->find (bytesOfText (name));
        return found != folder.listing->end() ? std::optional<EntryKind> (found->second) : std::nullopt;
    }

    const auto itself = inspectEntryItself (fileInFolder (folder.path, name));

    if (! itself.exists)
        return {};

    return itself.isLink ? EntryKind::link : itself.isFile ? EntryKind::file : itself.isFolder ? EntryKind::folder : EntryKind::other;
}

BankEntryKind inspectBankEntry (const juce::File& entry, const juce::File& root)
{
    if (root == juce::File() || ! entry.isAChildOf (root))
        return BankEntryKind::outside;

    const auto parts = juce::StringArray::fromTokens (entry.getRelativePathFrom (root), "/", {});
    auto level = root;

    // For "Bass/Sub", root/Bass must be a real folder before root/Bass/Sub is looked at; the last
    // part decides the kind.
    for (int i = 0; i < parts.size(); ++i)
    {
        if (! isUsablePart (parts[i]))
            return BankEntryKind::outside;

        level = fileInFolder (level, parts[i]);
        const auto itself = inspectEntryItself (level);
        const auto isLast = i == parts.size() - 1;

        if (! itself.exists)
            return BankEntryKind::missing;

        // A link as the last part is the entry asked about; one on the way would take the rest of
        // the path elsewhere.
        if (itself.isLink)
            return isLast ? BankEntryKind::link : BankEntryKind::outside;

        if (isLast)
            return itself.isFolder ? BankEntryKind::folder : (itself.isFile ? BankEntryKind::file : BankEntryKind::other);

        if (! itself.isFolder)
            return BankEntryKind::outside;
    }

    // Reached only when there was no part to look at, since the last part returns inside the loop.
    return BankEntryKind::outside;
}

juce::File fileInFolder (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty())
        return {};

    // Joined as text because getChildFile would take a name starting with "~" for an absolute
    // path.
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

juce::Result createBankFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return juce::Result::fail ("There is no folder to create.");

    if (inspect (folder).isFolder)
        return juce::Result::ok();

    const auto parent = folder.getParentDirectory();

    // Parents are made from the top down. The top of the file system is its own parent, which ends
    // the recursion. A failure passes up unchanged, so the message names the folder that could not
    // be made; those already made stay.
    if (! samePath (parent, folder))
        if (const auto made = createBankFolder (parent); made.failed())
            return made;

    return makeFolder (folder) ? juce::Result::ok()
                               : juce::Result::fail ("Cannot create the folder " + folder.getFullPathName());
}

TreeListing countFolderFiles (const juce::File& folder, int& presets, int& others)
{
    presets = 0;
    others = 0;

    // No folder means nothing left uncounted, hence whole with both counts at 0.
    if (! inspect (folder).isFolder)
        return TreeListing::whole;

    const auto contents = readFolderContents (folder);
    presets = contents.presets;
    others = contents.others;
    return ! contents.readable ? TreeListing::none : (contents.complete ? TreeListing::whole : TreeListing::partly);
}

juce::String checkLoadedPresetLocation (const juce::File& loaded)
{
    // Expects a caller that already knows the file is gone: the last message is returned without
    // another look. The parent comes first because its loss explains the file's.
    if (! inspect (loaded.getParentDirectory()).isFolder)
        return "The folder that held the loaded preset was renamed, moved or deleted by another instance, or outside Q19. "
               "Q19 does not guess which folder it became. Open the preset again, or use SAVE AS.";

    if (inspect (loaded).isFolder)
        return "A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.";

    return "The loaded preset's file is gone (moved or deleted by another instance, or outside Q19). Use SAVE AS.";
}

bool changedOnDisk (const juce::File& loaded, juce::int64 loadedLastWriteMs)
{
    const auto entry = inspect (loaded);

    // Any different time counts, an earlier one included, so an older copy put back is noticed.
    if (loadedLastWriteMs == 0 || ! entry.exists || entry.lastWriteMs != loadedLastWriteMs)
        return true;

    // Where letter case is ignored, a file renamed from "Pad" to "PAD" is still found with its old
    // time; the listed name reveals it. An empty name, when none was found, does not count as a
    // change.
    const auto listedName = onDiskFileName (loaded);
    return listedName.isNotEmpty() && listedName != loaded.getFileName();
}

juce::String onDiskFileName (const juce::File& file)
{
    const auto name = file.getFileName();

    // Where another spelling of the name does not lead to the same entry, the file system tells
    // letter case apart, and the entry found under the exact name is listed under it: no listing of
    // a folder of many thousands of presets is needed.
    if (const auto itself = inspectEntryItself (file); itself.exists)
    {
        // "Pad1" is tried as "PAD1", and "PAD1" as "pad1". A name without letters, such as "123",
        // has no other spelling and is returned at once.
        const auto upper = name.toUpperCase();
        const auto other = upper != name ? upper : name.toLowerCase();
        const auto otherEntry = inspectEntryItself (fileInFolder (file.getParentDirectory(), other));

        // Both numbers are compared because an inode is unique only within its device.
        if (other == name || ! otherEntry.exists || otherEntry.device != itself.device || otherEntry.inode != itself.inode)
            return name;
    }

    juce::String exact, sameIgnoringCase;

    const auto nameBytes = bytesOfText (name);

    listFolderKinds (file.getParentDirectory(), [&] (const NamedEntry& entry)
    {
        if (entry.bytes == nameBytes)
            exact = name;
        else if (const auto listed = entry.name(); listed.equalsIgnoreCase (name))
            sameIgnoringCase = listed;

        // A match ignoring case does not end the listing, since the exact name may still follow
        // and takes precedence.
        return exact.isEmpty();
    });

    return exact.isNotEmpty() ? exact : sameIgnoringCase;
}

juce::String defaultWriteFailureMessage (const juce::File& defaultFile)
{
    // These checks only choose the wording; neither changes anything on disk.
    if (inspect (defaultFile).isFolder)
        return "The Default is a folder. Remove it.";

    if (isLockedFile (defaultFile))
        return "The Default is locked. Unlock it.";

    return "Cannot write the Default to the bank.";
}
} // namespace q19p
