#include "presetbank/DesktopTrash.h"

#include "presetbank/BankPaths.h"
#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"
#include "presetbank/UserFolders.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace q19p
{
namespace
{
constexpr int maxNumberedNames = 10000;
constexpr size_t maxFileNameBytes = 255; // NAME_MAX of the file systems a bank lies on
const juce::String infoExtension = ".trashinfo";
// Another instance's move into the trash takes moments; a folder of many presets that it looks into
// before putting it back, a little longer.
constexpr int lockWaitMs = 5000;
// The name under which a record is written first, in the trash folder itself: trash tools look only
// into "files" and "info". Under the trash's lock one move at a time uses it.
const juce::String claimName = ".q19-zarith-claim";

bool fitsRecord (const juce::String& trashName)
{
    return bytesOfText (trashName + infoExtension).size() <= maxFileNameBytes;
}

juce::File absoluteFolderFromVariable (const char* name)
{
    const auto* value = std::getenv (name);

    if (value == nullptr || *value != '/')
        return {};

    return juce::File (textOfName (value));
}

juce::File nearestExistingEntry (juce::File folder)
{
    while (! somethingExistsAt (folder) && ! samePath (folder.getParentDirectory(), folder))
        folder = folder.getParentDirectory();

    return folder;
}

// The highest folder above and including folder that lies on folder's file system.
juce::File mountTopOf (juce::File folder)
{
    const auto device = inspect (folder).device;

    for (auto parent = folder.getParentDirectory(); ! samePath (parent, folder) && inspect (parent).device == device;
         parent = folder.getParentDirectory())
        folder = parent;

    return folder;
}

// The home trash may be reached through a link the user made; a mount's trash is shared ground,
// so a link there, or a folder that another user made, is refused.
bool isUsableTrashFolder (const juce::File& folder, bool linkAllowed)
{
    const auto itself = inspectEntryItself (folder);

    if (linkAllowed)
        return itself.isFolder || (itself.isLink && inspect (folder).isFolder);

    return itself.isFolder && itself.owner == static_cast<juce::uint32> (::getuid());
}

// A trash folder that is missing is created for its owner only.
bool ensureFolder (const juce::File& folder, bool linkAllowed)
{
    if (somethingExistsAt (folder))
        return isUsableTrashFolder (folder, linkAllowed);

    const auto parent = folder.getParentDirectory();

    if (linkAllowed && ! samePath (parent, folder) && ! ensureFolder (parent, true))
        return false;

    return makePrivateFolder (folder) && isUsableTrashFolder (folder, linkAllowed);
}

bool prepareTrashFolder (const TrashFolder& trash)
{
    const auto isHomeTrash = trash.topDirectory == juce::File();

    return trash.folder != juce::File() && ensureFolder (trash.folder, isHomeTrash)
        && ensureFolder (trash.folder.getChildFile ("files"), false)
        && ensureFolder (trash.folder.getChildFile ("info"), false);
}

// Percent-encodes every byte of the path's name bytes except letters, digits, "-", ".", "_", "~" and "/".
juce::String percentEncoded (const juce::String& path)
{
    juce::String encoded;

    for (const auto byte : bytesOfText (path))
    {
        const auto c = static_cast<unsigned char> (byte);
        const auto plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                        || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';

        if (plain)
            encoded << (char) c;
        else
            encoded << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }

    return encoded;
}

juce::String trashInfoText (const juce::File& entry, const TrashFolder& trash)
{
    return "[Trash Info]\nPath=" + trashInfoPath (entry, trash)
         + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

juce::File claimFileOf (const TrashFolder& trash)
{
    return fileInFolder (trash.folder, claimName);
}

// A claim that a move finds once it holds the trash's lock was left by a process killed during its
// move. Its record (the claim's second name) goes unless its entry reached "files"; the claim goes
// either way. Nothing else is touched: only this program writes a file of that name, and a record
// is known for the claim's by its inode.
void settleAbandonedClaim (const TrashFolder& trash)
{
    const auto claim = claimFileOf (trash);
    const auto itself = inspectEntryItself (claim);

    if (! itself.isFile || itself.owner != static_cast<juce::uint32> (::getuid()))
        return;

    const auto version = versionOf (itself);
    const auto files = trash.folder.getChildFile ("files");
    const auto info = trash.folder.getChildFile ("info");
    juce::StringArray orphans;

    if (itself.links > 1)
    {
        listFolder (info, [&] (const FolderEntry& record)
        {
            if (record.itself.device == itself.device && record.itself.inode == itself.inode && record.name.endsWith (infoExtension)
                && ! somethingExistsAt (fileInFolder (files, record.name.dropLastCharacters (infoExtension.length()))))
                orphans.add (record.name);

            return true;
        });
    }

    for (const auto& orphan : orphans)
        deleteIfSameInode (fileInFolder (info, orphan), version);

    deleteIfSameInode (claim, version);
}

// The same entry still: an inode number can be reused at once by whatever takes the name, so the
// kind, and for a file or link its size and time, must match too.
bool isSameEntry (const DiskEntry& a, const DiskEntry& b)
{
    return a.exists && b.exists && a.isFolder == b.isFolder && a.isLink == b.isLink
        && (a.isFolder || versionOf (a) == versionOf (b)) && a.device == b.device && a.inode == b.inode;
}
} // namespace

// One move into a trash while it is not over: the trash's lock and the claim, the record's text
// under this program's own name, of which the record becomes a second name. When the move is over
// the claim's name goes; the record stays with its entry, or went with it.
class TrashMoveHold
{
public:
    explicit TrashMoveHold (const TrashFolder& trash) : lock (trash.folder, lockWaitMs)
    {
        if (lock.getState() == FolderLock::State::held)
            settleAbandonedClaim (trash);
    }

    ~TrashMoveHold()
    {
        if (claim != juce::File())
            deleteIfSameInode (claim, claimVersion);
    }

    // Writes the record's text as the claim: under the fixed name while the trash is locked, else
    // (a file system that locks no folder) under a name of its own.
    bool writeClaim (const TrashFolder& trash, const juce::String& recordText)
    {
        if (lock.getState() == FolderLock::State::busy)
            return false;

        auto file = claimFileOf (trash);

        if (lock.getState() != FolderLock::State::held || somethingExistsAt (file))
        {
            juce::Random random;
            random.setSeedRandomly();
            file = fileInFolder (trash.folder, claimName + "-" + juce::String::toHexString (random.nextInt64()));
        }

        if (! writeNewFile (file, recordText.toRawUTF8(), recordText.getNumBytesAsUTF8()))
            return false;

        claim = file;
        claimVersion = versionOf (inspectEntryItself (file));
        text = recordText;
        return true;
    }

    // Creates the record as a second name of the claim, never replacing one; on a file system
    // without hard links, as a file of its own, which a kill may leave behind unmarked.
    bool createRecord (const juce::File& record) const
    {
        if (linkWithoutReplacing (claim, record))
            return true;

        const auto error = errno;
        return (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
            && writeNewFile (record, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

private:
    FolderLock lock;
    juce::File claim;
    FileVersion claimVersion;
    juce::String text;
};

TrashFolder homeTrash()
{
    if (const auto dataHome = absoluteFolderFromVariable ("XDG_DATA_HOME"); dataHome != juce::File())
        return { fileInFolder (dataHome, "Trash"), {} };

    // The home the bank and the settings are found in: HOME, or the account's when HOME is not set.
    if (const auto home = userHomeFolder(); home != juce::File())
        return { fileInFolder (home, ".local/share/Trash"), {} };

    return {};
}

TrashFolder topDirectoryTrash (const juce::File& topDirectory)
{
    if (topDirectory == juce::File())
        return {};

    return { fileInFolder (topDirectory, ".Trash-" + juce::String ((juce::int64) ::getuid())), topDirectory };
}

TrashFolder trashFolderFor (const juce::File& entry)
{
    const auto home = homeTrash();
    const auto source = inspectEntryItself (entry);

    if (! source.exists || (home.folder != juce::File() && inspect (nearestExistingEntry (home.folder)).device == source.device))
        return home;

    const auto folder = resolvedPath (entry.getParentDirectory());
    return folder != juce::File() ? topDirectoryTrash (mountTopOf (folder)) : TrashFolder();
}

juce::String trashInfoPath (const juce::File& entry, const TrashFolder& trash)
{
    if (trash.topDirectory == juce::File())
        return percentEncoded (entry.getFullPathName());

    // Relative to the top of the mount, from the entry's real folder: right wherever the mount is later.
    const auto folder = resolvedPath (entry.getParentDirectory());
    const auto path = fileInFolder (folder, entry.getFileName()).getFullPathName();
    const auto top = juce::File::addTrailingSeparator (trash.topDirectory.getFullPathName());

    return percentEncoded (folder != juce::File() && path.startsWith (top) ? path.substring (top.length()) : path);
}

bool nameFitsTrashRecord (const juce::File& entry)
{
    return fitsRecord (entry.getFileName());
}

bool moveToTrash (const juce::File& entry, const TrashFolder& trash, TrashedEntry* placed)
{
    const auto source = inspectEntryItself (entry);
    const auto name = entry.getFileName();

    if (! source.exists || name.isEmpty() || ! fitsRecord (name) || ! entry.getFullPathName().startsWithChar ('/')
        || ! prepareTrashFolder (trash))
        return false;

    const auto files = trash.folder.getChildFile ("files");
    const auto info = trash.folder.getChildFile ("info");

    // The trash must lie on the entry's file system: a move there is one rename, never a copy.
    if (inspect (files).device != source.device)
        return false;

    auto hold = std::make_shared<TrashMoveHold> (trash);

    if (! hold->writeClaim (trash, trashInfoText (entry, trash)))
        return false;

    for (int number = 1; number <= maxNumberedNames; ++number)
    {
        const auto trashName = number == 1 ? name : name + "." + juce::String (number);
        const auto target = fileInFolder (files, trashName);
        const auto record = fileInFolder (info, trashName + infoExtension);

        // Numbers only grow: once a numbered name does not fit, none after it does.
        if (! fitsRecord (trashName))
            return false;

        if (somethingExistsAt (target))
            continue;

        // The record is the claim on the name: whoever creates it first owns it.
        if (! hold->createRecord (record))
        {
            if (somethingExistsAt (record))
                continue;

            return false;
        }

        const auto written = versionOf (inspectEntryItself (record));
        const auto now = inspectEntryItself (entry);

        if (isSameEntry (now, source) && renameWithoutReplacing (entry, target))
        {
            if (placed != nullptr)
                *placed = { target, record, written, std::move (hold) };

            return true;
        }

        deleteIfSameInode (record, written);

        // Only a name taken meanwhile is worth another try; anything else stays refused.
        if (! (isSameEntry (inspectEntryItself (entry), source) && somethingExistsAt (target)))
            return false;
    }

    return false;
}

bool moveToTrash (const juce::File& entry, TrashedEntry* placed)
{
    return moveToTrash (entry, trashFolderFor (entry), placed);
}

bool putBackFromTrash (const TrashedEntry& trashed, const juce::File& original)
{
    if (! renameWithoutReplacing (trashed.entry, original))
        return false;

    deleteIfSameInode (trashed.record, trashed.recordVersion);
    return true;
}

void waitForTrashMoves (const juce::File& near)
{
    const FolderLock turn (trashFolderFor (nearestExistingEntry (near)).folder, lockWaitMs);
}
} // namespace q19p
