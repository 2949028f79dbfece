#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string_view>

// The one layer through which the preset bank and the settings file touch the disk: reads of
// regular files only, new files written next to their target and flushed before they take its
// place, moves that never replace anything, and file times with sub-second precision. Paths are
// handed to the system as the exact bytes of the names they came from (DiskNames).
namespace q19p
{
// The steps of a write or a move that a test can make fail (root ignores permissions, so chmod cannot).
enum class FileStep
{
    open,
    write,
    flush,
    sizeCheck,
    rename,
    noReplaceRename, // failing it stands for a file system without one: the link-then-unlink fallback runs
    unlinkSource,    // the fallback's removal of the moved file's old name
    makeFolder,      // the creation of one folder
    exchange,        // failing it stands for a file system without exchange: the checked replace falls back
    folderFlush,     // the flush that makes a finished rename durable; failing it undoes nothing
    list,            // the listing of one folder; failing it stands for a folder the user may not read
    link,            // a second name for a file
    lock             // the start of a wait for a folder's lock; failing it stands for a lock held too long
};

// Called before each step on the calling thread; returning false makes that step fail, with the
// errno that the hook set (EIO when it set none). Tests also use it to change the disk between two steps.
using FileStepHook = std::function<bool (FileStep)>;

// Installs a hook for the calling thread for the lifetime of the object.
class ScopedFileStepHook
{
public:
    explicit ScopedFileStepHook (FileStepHook hook);
    ~ScopedFileStepHook();

private:
    FileStepHook previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileStepHook)
};

// While it exists, remembers why the first failing step of a write, move or new folder on this
// thread failed: the system's error number, so that the user can be told (the disk is full, ...).
class FailureCause
{
public:
    FailureCause();
    ~FailureCause();

    // The errno of the first step that failed; 0 when none did.
    int systemError() const noexcept { return error; }

private:
    friend bool failedWith (int);

    FailureCause* const previous;
    int error = 0;

    JUCE_DECLARE_NON_COPYABLE (FailureCause)
};

// Notes error (EIO for 0) in this thread's FailureCause when it has none yet; gives false, the
// result of the failed step.
bool failedWith (int error);

// What stat() reports for a path, following symbolic links, or what lstat() reports for the entry itself.
struct DiskEntry
{
    bool exists = false;
    bool isFile = false;   // a regular file
    bool isFolder = false;
    bool isLink = false;   // a symbolic link, only ever reported by inspectEntryItself
    bool ownerCanWrite = false;
    juce::int64 size = 0;
    juce::int64 lastWriteMs = 0; // milliseconds since 1970, sub-second part kept
    juce::uint64 device = 0;
    juce::uint64 inode = 0;
    juce::uint32 owner = 0; // the owning user's id
    juce::uint64 links = 0; // the number of names the entry has
};

DiskEntry inspect (const juce::File& file);

// The entry at the path itself: a symbolic link is reported as a link and never followed.
DiskEntry inspectEntryItself (const juce::File& file);

// One version of a file on disk. Every write here puts a new inode in place, so a file that still
// shows the same time, size, device and inode has not been written since. A last-write time of 0
// stands for "not checked".
struct FileVersion
{
    juce::int64 lastWriteMs = 0;
    juce::int64 size = 0;
    juce::uint64 device = 0;
    juce::uint64 inode = 0;

    bool operator== (const FileVersion& other) const noexcept;
};

FileVersion versionOf (const DiskEntry& entry);

// The last-write time in milliseconds since 1970 with its sub-second part, 0 when it cannot be
// read: the time every remembered preset file is compared by.
juce::int64 lastWriteTimeMs (const juce::File& file);

// True when both paths name the same path exactly (case-sensitive): the path identity of the bank.
bool samePath (const juce::File& a, const juce::File& b);

// True when both paths lead to the same file or folder on disk (one inode).
bool sameDiskEntry (const juce::File& a, const juce::File& b);

// Whether anything, even a dangling symbolic link, stands at the path.
bool somethingExistsAt (const juce::File& file);

// A file the owner cannot write to: what the bank calls locked.
bool isLockedFile (const juce::File& file);

// One entry of a folder as listed: its name (textOfName of its bytes) and what lstat reports for it
// (a link is never followed).
struct FolderEntry
{
    juce::String name;
    DiskEntry itself;
};

// Calls visit for each entry of the folder in the file system's order, leaving out "." and "..",
// until visit returns false. One lstat per entry and no other call, so a walk of a large folder
// stays cheap. Returns false when the folder cannot be listed, an entry could not be looked at (a
// folder the user may read but not enter), or visit stopped the listing.
bool listFolder (const juce::File& folder, const std::function<bool (const FolderEntry&)>& visit);

// What a folder's listing says an entry is, without looking at it.
enum class EntryKind
{
    file,   // a regular file
    folder,
    link,   // a symbolic link, never followed
    other   // a FIFO, a device or a socket
};

// One entry of a folder as a quick listing gives it: the bytes of its name (valid during the visit
// only) and its kind.
struct NamedEntry
{
    std::string_view bytes;
    EntryKind kind;

    // The name as text (textOfName), made only when asked for.
    juce::String name() const;
};

// Like listFolder, but gives each entry's kind as the listing itself tells it, looking at an entry
// (lstat) only on a file system that does not: listing a folder of many thousands of presets then
// costs one call per few hundred entries.
bool listFolderKinds (const juce::File& folder, const std::function<bool (const NamedEntry&)>& visit);

// Reads a regular file of 1..maxBytes bytes whole; never opens a FIFO or a device for a blocking read.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& contents);

// What a read of the start of a file found.
struct FileStartRead
{
    enum class Outcome
    {
        read,       // contents holds the file, or its first maxBytes bytes when it is longer
        missing,    // nothing stands at the path
        notRegular, // something that is no regular file: a folder, a FIFO, a device, a socket, a dangling link
        failed      // a regular file that could not be read (systemError says why)
    };

    Outcome outcome = Outcome::missing;
    bool cutAtLimit = false; // the file is longer than what was read
    int systemError = 0;
};

// Reads a file whole, or its first maxBytes bytes when it is longer: an empty file reads as no bytes.
// Never opens a FIFO or a device for a blocking read, and reads nothing from anything but a regular
// file (a symbolic link to one is followed).
FileStartRead readFileStart (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& contents);

// Creates a new file (never one that exists), writes the bytes, flushes them to the disk and checks
// the size on disk. A failure removes what it created.
bool writeNewFile (const juce::File& file, const void* data, size_t numBytes);

// Renames from over to, replacing a file at to.
bool replaceWith (const juce::File& from, const juce::File& to);

enum class Exchange
{
    done,
    failed,     // one of the names is missing, or the file system refused
    unsupported // the file system offers no exchange
};

// Swaps the entries at the two names in one step (renameat2 with RENAME_EXCHANGE): each name then
// leads to what the other led to, and nothing is replaced or lost.
Exchange exchangeEntries (const juce::File& a, const juce::File& b);

// Renames from to to only when nothing stands at to at that moment. A move to another device
// fails as it is: it never becomes a copy and a delete.
bool renameWithoutReplacing (const juce::File& from, const juce::File& to);

// Gives the file at from the second name to, only when nothing stands at to (a hard link, which
// never replaces anything). Fails on a file system without hard links.
bool linkWithoutReplacing (const juce::File& from, const juce::File& to);

// Deletes the entry at the path only while it is, without following a symbolic link, the version's
// device and inode, checked right before the unlink: whatever else stands there by then stays.
bool deleteIfSameInode (const juce::File& file, const FileVersion& version);

// Creates one folder; a folder that already stands there (made by another instance a moment ago)
// is success too.
bool makeFolder (const juce::File& folder);

// Creates one folder that only its owner may enter (mode 0700); an existing folder is success too.
bool makePrivateFolder (const juce::File& folder);

// The path with every symbolic link in it resolved, or the empty file when some part is missing.
juce::File resolvedPath (const juce::File& file);

// Gives the owner write permission again; others' permissions are left alone.
bool makeOwnerWritable (const juce::File& file);

// An exclusive lock on a folder (flock on a descriptor of its own), held between processes and
// between threads of one process while the object exists; a process that dies lets go of it.
// Nothing on disk is created or changed.
class FolderLock
{
public:
    enum class State
    {
        held,
        busy,        // another holder kept it for the whole wait
        unsupported, // the file system locks no folder (a network drive, perhaps)
        missing      // no folder stands at the path
    };

    // Waits up to timeoutMs for the lock.
    FolderLock (const juce::File& folder, int timeoutMs);
    ~FolderLock();

    State getState() const noexcept { return state; }

private:
    int descriptor = -1;
    State state = State::missing;

    JUCE_DECLARE_NON_COPYABLE (FolderLock)
};
} // namespace q19p
