/*
 * Inspects, lists, reads, writes, moves and locks files and folders through direct Linux system
 * calls, with every path converted by pathOf. Results come back as plain values; many failing
 * calls also hand their errno to failedWith, which stores the first one in the thread's innermost
 * FailureCause. Many steps first ask stepAllowed, so a hook installed by ScopedFileStepHook can
 * make them fail as the system would. Hook and cause are thread-local: they act only on work done
 * by the thread that created them. The renames finish by flushing the target's folder.
 */
#include "presetbank/FileOperations.h"

#include "presetbank/DiskNames.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace q19p
{
namespace
{
thread_local FileStepHook currentHook;
thread_local FailureCause* activeCause = nullptr;

// A refused step leaves the errno that its hook set, else EIO.
bool stepAllowed (FileStep step)
{
    if (currentHook == nullptr)
        return true;

    // Cleared first, so that an errno left by an earlier call is not taken for the hook's own
    // reason.
    errno = 0;

    if (currentHook (step))
        return true;

    errno = errno != 0 ? errno : EIO;
    return false;
}

// The bytes of a path as the system is given them, alive until the end of the call they are passed to.
struct DiskPath
{
    // Owns the bytes: as a temporary in a call's argument list it outlives that call, but a
    // pointer kept from it afterwards would dangle.
    std::string bytes;
    operator const char*() const noexcept { return bytes.c_str(); }
};

DiskPath pathOf (const juce::File& file)
{
    return { bytesOfText (file.getFullPathName()) };
}

// Shared by stat, lstat and fstatat results; isLink can only come out true when the caller did not
// follow links.
DiskEntry entryFromStat (const struct stat& info)
{
    DiskEntry entry;
    entry.exists = true;
    entry.isFile = S_ISREG (info.st_mode);
    entry.isFolder = S_ISDIR (info.st_mode);
    entry.isLink = S_ISLNK (info.st_mode);
    entry.ownerCanWrite = (info.st_mode & S_IWUSR) != 0;
    entry.size = static_cast<juce::int64> (info.st_size);
    // Whole milliseconds, rounded down: 5 s and 250999999 ns give 5250.
    entry.lastWriteMs = static_cast<juce::int64> (info.st_mtim.tv_sec) * 1000
                      + static_cast<juce::int64> (info.st_mtim.tv_nsec / 1000000);
    entry.device = static_cast<juce::uint64> (info.st_dev);
    entry.inode = static_cast<juce::uint64> (info.st_ino);
    entry.owner = static_cast<juce::uint32> (info.st_uid);
    entry.links = static_cast<juce::uint64> (info.st_nlink);
    return entry;
}

// Closes a descriptor on every path out of a function.
class FileDescriptor
{
public:
    explicit FileDescriptor (int fd) : descriptor (fd) {}
    ~FileDescriptor()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    int get() const noexcept { return descriptor; }

    // Gives up ownership: the destructor then closes nothing and the caller must close the
    // descriptor.
    int release() noexcept { return std::exchange (descriptor, -1); }

    // Closes early so that the caller sees an error which close reports; the destructor could only
    // swallow it.
    bool close()
    {
        const auto result = ::close (descriptor);
        // Cleared even when close failed: the number may already belong to another file, which a
        // second close would hit.
        descriptor = -1;
        return result == 0;
    }

private:
    int descriptor;

    JUCE_DECLARE_NON_COPYABLE (FileDescriptor)
};

// Loops because write may take only part of the data: if it takes 4 of 10 bytes, the next round
// starts 4 bytes further with 6 left.
bool writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        numBytes -= static_cast<size_t> (written);
    }

    return true;
}

// Makes a finished rename durable; a folder that cannot be flushed does not undo the rename.
void flushFolderOf (const juce::File& file)
{
    if (! stepAllowed (FileStep::folderFlush))
        return;

    FileDescriptor folder (::open (pathOf (file.getParentDirectory()), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (folder.get() >= 0)
        ::fsync (folder.get());
}

// For file systems without RENAME_NOREPLACE: a hard link fails when the name is taken, so the
// file is never replaced. Folders cannot be linked and are refused rather than risk a replace.
bool linkThenUnlink (const juce::File& from, const juce::File& to)
{
    // Looks at the entry itself, so a link is moved as a link, and keeps its inode for taking the
    // new name back below.
    const auto source = inspectEntryItself (from);

    if (! source.exists || source.isFolder)
        return failedWith (source.isFolder ? EXDEV : ENOENT);

    if (::link (pathOf (from), pathOf (to)) != 0)
        return failedWith (errno);

    if (stepAllowed (FileStep::unlinkSource) && ::unlink (pathOf (from)) == 0)
        return true;

    // The file has two names now: take the new one back, so the move leaves no duplicate.
    failedWith (errno);
    // Runs after failedWith because its own system calls can change errno. The inode check spares
    // a file that someone else has put at the new name meanwhile.
    deleteIfSameInode (to, versionOf (source));
    return false;
}

// A folder that already stands there counts as success and keeps its mode; inspect follows links,
// so a link to a folder counts too. The mode of a new folder is still reduced by the process's
// umask.
bool makeFolderWithMode (const juce::File& folder, mode_t mode)
{
    if (! stepAllowed (FileStep::makeFolder))
        return failedWith (errno);

    return ::mkdir (pathOf (folder), mode) == 0 || (errno == EEXIST && inspect (folder).isFolder) || failedWith (errno);
}

// Keeps "this file system cannot do it", which allows the hard link fallback, apart from "the
// rename was refused", which ends the move.
enum class NoReplaceRename
{
    done,
    refused,
    unsupported
};

NoReplaceRename renameNoReplace (const juce::File& from, const juce::File& to)
{
    // A hook's refusal counts as missing support, which sends the caller down the linkThenUnlink
    // path.
    if (! stepAllowed (FileStep::noReplaceRename))
        return NoReplaceRename::unsupported;

    if (::renameat2 (AT_FDCWD, pathOf (from), AT_FDCWD, pathOf (to), RENAME_NOREPLACE) == 0)
        return NoReplaceRename::done;

    return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP ? NoReplaceRename::unsupported
                                                                  : NoReplaceRename::refused;
}
} // namespace

// Causes nest like a stack: the newest one on the thread receives errors until it is destroyed,
// and then the one before it does again. They must therefore be destroyed in reverse order of
// creation.
FailureCause::FailureCause() : previous (activeCause)
{
    activeCause = this;
}

FailureCause::~FailureCause()
{
    activeCause = previous;
}

// Gives false in every case, so callers can record and return in one statement. The first error
// wins: a failure during later tidying up does not hide the one that started it. An error of 0 is
// stored as EIO, because 0 means nothing recorded yet.
bool failedWith (int error)
{
    if (activeCause != nullptr && activeCause->error == 0)
        activeCause->error = error != 0 ? error : EIO;

    return false;
}

// Takes over the hook in force and puts it back on destruction, so nested hooks must end in
// reverse order.
ScopedFileStepHook::ScopedFileStepHook (FileStepHook hook) : previous (std::move (currentHook))
{
    currentHook = std::move (hook);
}

ScopedFileStepHook::~ScopedFileStepHook()
{
    currentHook = std::move (previous);
}

// Follows links, so it describes the target. Any failure gives a default entry, not only a missing
// file: a path that may not be searched looks the same.
DiskEntry inspect (const juce::File& file)
{
    struct stat info {};

    if (file.getFullPathName().isEmpty() || ::stat (pathOf (file), &info) != 0)
        return {};

    return entryFromStat (info);
}

// Does not follow links: a link is described as itself, even when its target is gone.
DiskEntry inspectEntryItself (const juce::File& file)
{
    struct stat info {};

    if (file.getFullPathName().isEmpty() || ::lstat (pathOf (file), &info) != 0)
        return {};

    return entryFromStat (info);
}

// Inode and device take part so that a file replaced by another of equal size and time still
// counts as changed.
bool FileVersion::operator== (const FileVersion& other) const noexcept
{
    return lastWriteMs == other.lastWriteMs && size == other.size && device == other.device && inode == other.inode;
}

FileVersion versionOf (const DiskEntry& entry)
{
    return { entry.lastWriteMs, entry.size, entry.device, entry.inode };
}

juce::int64 lastWriteTimeMs (const juce::File& file)
{
    return inspect (file).lastWriteMs;
}

// Compares text only, without touching the disk: two routes to one file through a link differ
// here, while sameDiskEntry finds them equal.
bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName() == b.getFullPathName();
}

// Follows links, so a link equals its target, and two hard links to one file are equal as well.
// Two missing paths are not.
bool sameDiskEntry (const juce::File& a, const juce::File& b)
{
    const auto first = inspect (a);
    const auto second = inspect (b);
    return first.exists && second.exists && first.device == second.device && first.inode == second.inode;
}

// Uses lstat so that a link leading nowhere still counts as occupying the name.
bool somethingExistsAt (const juce::File& file)
{
    struct stat info {};
    return file.getFullPathName().isNotEmpty() && ::lstat (pathOf (file), &info) == 0;
}

// Judges by the owner's write bit alone, not by whether this process could write; a missing file
// or a folder is not locked.
bool isLockedFile (const juce::File& file)
{
    const auto entry = inspect (file);
    return entry.isFile && ! entry.ownerCanWrite;
}

juce::String NamedEntry::name() const
{
    return textOfName (bytes.data(), bytes.size());
}

namespace
{
// Lists a folder and calls visit with each entry other than "." and ".." and the folder's
// descriptor (for looking at an entry), until visit returns false; false when the folder cannot be
// listed or visit stopped.
bool forEachListed (const juce::File& folder, const std::function<bool (const dirent&, int folderDescriptor)>& visit)
{
    if (folder.getFullPathName().isEmpty() || ! stepAllowed (FileStep::list))
        return false;

    // O_NONBLOCK: a folder swapped for a FIFO since it was looked at must not make the walk wait.
    const auto fd = ::open (pathOf (folder), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    // On success the listing owns the descriptor and closedir closes it; only when fdopendir fails
    // must it be closed by hand.
    auto* const listing = fd >= 0 ? ::fdopendir (fd) : nullptr;

    if (listing == nullptr)
    {
        if (fd >= 0)
            ::close (fd);

        return false;
    }

    bool complete = true;

    while (const auto* item = ::readdir (listing))
    {
        const std::string_view bytes (item->d_name);

        if (bytes != "." && bytes != ".." && ! visit (*item, fd))
        {
            complete = false;
            break;
        }
    }

    ::closedir (listing);
    return complete;
}

EntryKind kindOf (const struct stat& info)
{
    return S_ISREG (info.st_mode) ? EntryKind::file
         : S_ISDIR (info.st_mode) ? EntryKind::folder
         : S_ISLNK (info.st_mode) ? EntryKind::link
                                  : EntryKind::other;
}
} // namespace

// An entry that cannot be looked at does not stop the walk but makes the result false: with three
// entries and one refused, visit sees two and the caller learns that the list is incomplete.
bool listFolder (const juce::File& folder, const std::function<bool (const FolderEntry&)>& visit)
{
    bool unseen = false;

    const auto complete = forEachListed (folder, [&] (const dirent& item, int fd)
    {
        struct stat info {};

        // An entry removed since the listing began is simply gone; one that cannot be looked at is
        // there, unseen.
        if (::fstatat (fd, item.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            unseen = unseen || errno != ENOENT;
            // Goes on with the next entry; false would end the listing.
            return true;
        }

        const std::string_view bytes (item.d_name);
        return visit ({ textOfName (bytes.data(), bytes.size()), entryFromStat (info) });
    });

    return complete && ! unseen;
}

bool listFolderKinds (const juce::File& folder, const std::function<bool (const NamedEntry&)>& visit)
{
    bool unseen = false;

    const auto complete = forEachListed (folder, [&] (const dirent& item, int fd)
    {
        // The kind usually comes with the listing itself, which saves a look at each entry.
        auto kind = item.d_type == DT_REG ? EntryKind::file
                  : item.d_type == DT_DIR ? EntryKind::folder
                  : item.d_type == DT_LNK ? EntryKind::link
                                          : EntryKind::other;

        // Some file systems do not give the kind in the listing, so the entry has to be looked at.
        if (item.d_type == DT_UNKNOWN)
        {
            struct stat info {};

            if (::fstatat (fd, item.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            {
                unseen = unseen || errno != ENOENT;
                return true;
            }

            kind = kindOf (info);
        }

        // The name points into the listing's own buffer and is valid only during this visit; a
        // visitor that keeps it must copy it, for instance through name().
        return visit ({ std::string_view (item.d_name), kind });
    });

    return complete && ! unseen;
}

namespace
{
// Reads up to contents' size from the descriptor; gives how much it read, or -1 on an error.
ssize_t readInto (int fd, juce::MemoryBlock& contents)
{
    auto* destination = static_cast<char*> (contents.getData());
    size_t done = 0;

    while (done < contents.getSize())
    {
        const auto got = ::read (fd, destination + done, contents.getSize() - done);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return -1;

        // The file ended early, perhaps shortened since its size was taken; the caller trims the
        // block to what was read.
        if (got == 0)
            break;

        done += static_cast<size_t> (got);
    }

    return static_cast<ssize_t> (done);
}
} // namespace

namespace
{
// readFileStart; with wholeOnly a file longer than maxBytes is not read at all (outcome failed).
FileStartRead readStart (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& contents, bool wholeOnly)
{
    FileStartRead result;
    // Emptied first, so no failing path leaves old contents with the caller.
    contents.reset();

    if (file.getFullPathName().isEmpty())
        return result;

    // O_NONBLOCK keeps open() from waiting for a writer on a FIFO; fstat then refuses it.
    FileDescriptor fd (::open (pathOf (file), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};

    if (fd.get() < 0)
    {
        // Saved because somethingExistsAt makes a system call of its own that can overwrite errno.
        const auto error = errno;

        // A socket, or a link that leads nowhere or round in a circle, stands there all the same.
        if (error == ENOENT || error == ENXIO || error == ELOOP)
            result.outcome = somethingExistsAt (file) ? FileStartRead::Outcome::notRegular : FileStartRead::Outcome::missing;
        else
            result = { FileStartRead::Outcome::failed, false, error };

        return result;
    }

    if (::fstat (fd.get(), &info) != 0)
        return { FileStartRead::Outcome::failed, false, errno };

    if (! S_ISREG (info.st_mode))
        return { FileStartRead::Outcome::notRegular, false, 0 };

    const auto size = static_cast<juce::int64> (info.st_size);
    // A zero or negative maxBytes reads nothing, and stops a negative value from becoming a huge
    // size in the cast below.
    const auto limit = maxBytes > 0 ? maxBytes : juce::int64 (0);

    if (wholeOnly && size > limit)
        return { FileStartRead::Outcome::failed, true, EFBIG };

    // With a limit of 4096 and a file of 10000 bytes, 4096 are read and the result says that the
    // file is longer. With wholeOnly such a file was refused above.
    contents.setSize (static_cast<size_t> (juce::jmin (limit, size)));
    const auto got = readInto (fd.get(), contents);

    if (got < 0)
    {
        const auto error = errno;
        contents.reset();
        return { FileStartRead::Outcome::failed, false, error };
    }

    contents.setSize (static_cast<size_t> (got));
    return { FileStartRead::Outcome::read, size > limit, 0 };
}
} // namespace

// An empty file gives false, just like one that is missing, too long or unreadable.
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& contents)
{
    const auto read = readStart (file, maxBytes, contents, true);
    return read.outcome == FileStartRead::Outcome::read && ! contents.isEmpty();
}

FileStartRead readFileStart (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& contents)
{
    return readStart (file, maxBytes, contents, false);
}

bool writeNewFile (const juce::File& file, const void* data, size_t numBytes)
{
    if (! stepAllowed (FileStep::open))
        return failedWith (errno);

    // O_EXCL fails when the name is taken, even by a link, so the unlink after a failure below
    // removes what this call created and not an older file.
    FileDescriptor fd (::open (pathOf (file), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));

    if (fd.get() < 0)
        return failedWith (errno);

    errno = 0; // a short write or a wrong size sets none: those fail as EIO
    // The order matters: fsync needs the descriptor open, close can still report a write error,
    // and the size is checked last on the finished file. The first failure skips the rest.
    const auto ok = stepAllowed (FileStep::write) && writeAll (fd.get(), static_cast<const char*> (data), numBytes)
                 && stepAllowed (FileStep::flush) && ::fsync (fd.get()) == 0 && fd.close()
                 && stepAllowed (FileStep::sizeCheck)
                 && inspect (file).size == static_cast<juce::int64> (numBytes);

    if (! ok)
    {
        // Recorded before unlink, which could change errno.
        failedWith (errno);
        ::unlink (pathOf (file));
    }

    return ok;
}

// Replaces whatever file stands at to in one step, so a reader finds either the old or the new
// one. Both paths must be on one file system; otherwise rename fails and nothing is copied.
bool replaceWith (const juce::File& from, const juce::File& to)
{
    if (! stepAllowed (FileStep::rename) || ::rename (pathOf (from), pathOf (to)) != 0)
        return failedWith (errno);

    flushFolderOf (to);
    return true;
}

Exchange exchangeEntries (const juce::File& a, const juce::File& b)
{
    if (! stepAllowed (FileStep::exchange))
        return Exchange::unsupported;

    if (! stepAllowed (FileStep::rename) || ::renameat2 (AT_FDCWD, pathOf (a), AT_FDCWD, pathOf (b), RENAME_EXCHANGE) != 0)
    {
        // Not recorded as a failure cause, since the caller may still reach its goal another way.
        if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
            return Exchange::unsupported;

        failedWith (errno);
        return Exchange::failed;
    }

    flushFolderOf (b);
    return Exchange::done;
}

bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (! stepAllowed (FileStep::rename))
        return failedWith (errno);

    // Every refusal ends here, EXDEV too: a move never becomes a copy and a delete.
    const auto renamed = renameNoReplace (from, to);

    // Relies on the errno left by renameNoReplace, so no other system call may come between.
    if (renamed == NoReplaceRename::refused)
        return failedWith (errno);

    // linkThenUnlink has already recorded its cause, so a plain false is enough.
    if (renamed == NoReplaceRename::unsupported && ! linkThenUnlink (from, to))
        return false;

    flushFolderOf (to);
    return true;
}

// Gives the file a second name and keeps the first; link fails when to is taken.
bool linkWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (! stepAllowed (FileStep::link) || ::link (pathOf (from), pathOf (to)) != 0)
        return failedWith (errno);

    return true;
}

// Only device and inode are compared, so a file edited in place since version was taken is still
// deleted. Folders are refused, and a link is judged and removed as itself.
bool deleteIfSameInode (const juce::File& file, const FileVersion& version)
{
    const auto now = inspectEntryItself (file);

    return now.exists && ! now.isFolder && now.device == version.device && now.inode == version.inode
        && ::unlink (pathOf (file)) == 0;
}

bool makeFolder (const juce::File& folder)
{
    return makeFolderWithMode (folder, 0777);
}

bool makePrivateFolder (const juce::File& folder)
{
    return makeFolderWithMode (folder, 0700);
}

// Every part of the path must exist for realpath to succeed; otherwise the result is an empty
// File, which callers must check for.
juce::File resolvedPath (const juce::File& file)
{
    char resolved[PATH_MAX];

    if (file.getFullPathName().isEmpty() || ::realpath (pathOf (file), resolved) == nullptr)
        return {};

    return juce::File (textOfName (resolved));
}

bool makeOwnerWritable (const juce::File& file)
{
    struct stat info {};

    if (::stat (pathOf (file), &info) != 0)
        return false;

    // Adds the one bit and keeps the others: 0444 becomes 0644. The mask strips the file type
    // bits, which chmod does not take.
    return (info.st_mode & S_IWUSR) != 0 || ::chmod (pathOf (file), (info.st_mode & 07777) | S_IWUSR) == 0;
}

// Each object opens the folder anew, and flock ties the lock to that opening, so two FolderLocks
// in one process exclude each other too, even on one thread. O_CLOEXEC keeps a program started
// meanwhile from holding on to the lock.
FolderLock::FolderLock (const juce::File& folder, int timeoutMs)
{
    if (folder.getFullPathName().isEmpty())
        return;

    FileDescriptor fd (::open (pathOf (folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (fd.get() < 0)
        return;

    if (! stepAllowed (FileStep::lock))
    {
        state = State::busy;
        failedWith (errno);
        return;
    }

    const auto giveUpAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    // Polls without blocking, since flock itself has no time limit. The lock is tried before the
    // clock is read, so a timeout of 0 still makes one attempt.
    for (;;)
    {
        if (::flock (fd.get(), LOCK_EX | LOCK_NB) == 0)
        {
            state = State::held;
            // Moves the descriptor into this object; left in fd, it would be closed on return and
            // the lock lost.
            descriptor = fd.release();
            return;
        }

        // Any other error means that locking does not work here, so waiting would not help; the
        // caller can tell this from busy by the state.
        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            state = State::unsupported;
            return;
        }

        if (juce::Time::getMillisecondCounter() >= giveUpAt)
        {
            state = State::busy;
            failedWith (EWOULDBLOCK);
            return;
        }

        juce::Thread::sleep (1);
    }
}

FolderLock::~FolderLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // closing the only descriptor lets go of the lock
}
} // namespace q19p
