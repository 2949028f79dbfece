#include "presetbank/SafeWrites.h"

#include "presetbank/BankPaths.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace q19p
{
namespace
{
constexpr auto legacyTempMarker = "_temp";
constexpr auto renameMarker = "_renaming"; // never a temporary name: a crash mid-rename loses nothing
constexpr juce::int64 staleTemporaryAgeMs = 24 * 60 * 60 * 1000;

// A write's temporary: the prefix and exactly this many lower-case hex digits. The leading dot keeps
// it out of every list, and the browser refuses names with a leading dot, so no preset or folder
// made there can take this form.
constexpr auto writeTemporaryPrefix = ".q19-write-";
constexpr int writeTemporaryDigits = 16;

juce::Random& threadRandom()
{
    thread_local juce::Random random = []
    {
        juce::Random seeded;
        seeded.setSeedRandomly();
        return seeded;
    }();
    return random;
}

// The first free name beside file that name gives.
juce::File pickFreeSibling (const juce::File& file, const std::function<juce::String()>& name)
{
    for (;;)
        if (const auto candidate = file.getSiblingFile (name()); ! somethingExistsAt (candidate))
            return candidate;
}

// A free name beside file: its name without extension, the marker, a random hex number, its extension.
juce::File pickFreeMarkedSibling (const juce::File& file, const char* marker)
{
    return pickFreeSibling (file, [&]
    {
        return file.getFileNameWithoutExtension() + marker + juce::String::toHexString (threadRandom().nextInt())
             + file.getFileExtension();
    });
}

// Of a fixed length, whatever the target's name: a temporary never fails for a name near the limit.
juce::File pickFreeWriteTemporary (const juce::File& target)
{
    return pickFreeSibling (target, []
    {
        return writeTemporaryPrefix
             + juce::String::toHexString (threadRandom().nextInt64()).paddedLeft ('0', writeTemporaryDigits);
    });
}

// Removes the temporary on every path out of a write, unless it has taken the target's place: only
// while the file at its name is still the one this write made.
class TemporaryRemover
{
public:
    TemporaryRemover (juce::File f, const FileVersion& v) : file (std::move (f)), version (v) {}
    ~TemporaryRemover() { deleteIfSameInode (file, version); }

private:
    juce::File file;
    FileVersion version;

    JUCE_DECLARE_NON_COPYABLE (TemporaryRemover)
};

bool targetIsAsExpected (const juce::File& target, const FileVersion& expected)
{
    if (expected.lastWriteMs == 0)
        return true;

    const auto now = inspect (target);
    return now.isFile && versionOf (now) == expected;
}

// Two spellings of one entry, as a case-insensitive file system shows them: names that differ in
// letter case only, in one folder, leading to one inode, neither of them a symbolic link.
bool spellOneEntryInOtherCase (const juce::File& from, const juce::File& to)
{
    const auto a = inspectEntryItself (from);
    const auto b = inspectEntryItself (to);

    return from.getFileName() != to.getFileName() && from.getFileName().equalsIgnoreCase (to.getFileName())
        && samePath (from.getParentDirectory(), to.getParentDirectory()) && a.exists && b.exists && ! a.isLink
        && ! b.isLink && a.device == b.device && a.inode == b.inode;
}

// Through a free name in between: the file system resolves each step on its own, neither step can
// replace anything, and a second step that is refused (to is another name after all) is undone.
bool renameCaseOnly (const juce::File& from, const juce::File& to)
{
    const auto between = pickFreeMarkedSibling (from, renameMarker);

    if (! renameWithoutReplacing (from, between))
        return false;

    if (renameWithoutReplacing (between, to))
        return true;

    renameWithoutReplacing (between, from);
    return false;
}

// The replace of a checked write, whose caller has just found the target to be the expected version.
// With an exchange the new file goes in first and the one it replaced, now at the temporary's
// name, is checked afterwards: the expected version is deleted, any other (another process wrote
// the target after the caller's check) is exchanged back into place. What remains even so: a write
// into the replaced file in place, between this check and its deletion, goes with it; and should
// another process replace the target between the exchange and the exchange back, the exchange back
// is skipped and the version it would have restored stays under the temporary's hidden name, where
// the start-up clean-up removes it a day later.
// Without an exchange (file systems that do not offer it, such as some network and FUSE ones) the
// caller's check and this rename are two steps: a version another process writes between them is
// replaced.
bool replaceIfUnchanged (const juce::File& temporary, const juce::File& target, const FileVersion& expected)
{
    const auto ours = versionOf (inspectEntryItself (temporary));

    switch (exchangeEntries (temporary, target))
    {
        case Exchange::unsupported: return replaceWith (temporary, target);
        case Exchange::failed:      return false;
        case Exchange::done:        break;
    }

    const auto replaced = inspectEntryItself (temporary);

    if (versionOf (inspect (temporary)) == expected)
    {
        deleteIfSameInode (temporary, versionOf (replaced));
        return true;
    }

    if (versionOf (inspectEntryItself (target)) == ours)
        exchangeEntries (temporary, target);

    return false;
}

// Removes the folder's stale temporaries and, when asked, collects the folders in it that the bank lists.
void removeStaleTemporariesIn (const juce::File& folder, juce::Array<juce::File>* subfolders)
{
    const auto staleBefore = juce::Time::currentTimeMillis() - staleTemporaryAgeMs;
    const auto user = static_cast<juce::uint32> (::getuid());
    juce::Array<std::pair<juce::File, FileVersion>> stale;

    listFolderKinds (folder, [&] (const NamedEntry& entry)
    {
        if (entry.kind == EntryKind::folder && subfolders != nullptr && entry.bytes.front() != '.')
            subfolders->add (fileInFolder (folder, entry.name()));

        // Only a name of the temporaries' form is looked at.
        if (entry.kind != EntryKind::file || entry.bytes.front() != '.' || ! isWriteTemporaryName (entry.name()))
            return true;

        const auto file = fileInFolder (folder, entry.name());
        const auto itself = inspectEntryItself (file);

        if (itself.isFile && itself.owner == user && itself.lastWriteMs < staleBefore)
            stale.add ({ file, versionOf (itself) });

        return true;
    });

    for (const auto& [file, version] : stale)
        deleteIfSameInode (file, version);
}

bool isLowerHexNumber (const juce::String& text, int minDigits, int maxDigits)
{
    if (text.length() < minDigits || text.length() > maxDigits)
        return false;

    for (auto c : text)
        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;

    return true;
}
} // namespace

std::optional<FileVersion> writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data,
                                                const FileVersion& expected, bool noOverwrite)
{
    if (checkWritableTarget (target).isNotEmpty() || target.getFullPathName().isEmpty())
        return {};

    const auto temporary = pickFreeWriteTemporary (target);

    if (! writeNewFile (temporary, data.getData(), data.getSize()))
        return {};

    // Taken before the move, which keeps the inode: afterwards the target may already be another's.
    const auto written = versionOf (inspectEntryItself (temporary));
    const TemporaryRemover remover (temporary, written);

    if (! targetIsAsExpected (target, expected))
        return {};

    const auto moved = noOverwrite                ? moveToFreePath (temporary, target)
                     : expected.lastWriteMs != 0 ? replaceIfUnchanged (temporary, target, expected)
                                                 : replaceWith (temporary, target);

    if (! moved)
        return {};

    // The new bytes are in place: a permission that cannot be restored does not undo that.
    makeOwnerWritable (target);
    return written;
}

juce::File replaceKeepingAside (const juce::File& target, const juce::MemoryBlock& data,
                                const std::function<juce::String (int attempt)>& asideName)
{
    constexpr int maxTries = 1000;

    if (target.getFullPathName().isEmpty())
        return {};

    const auto temporary = pickFreeWriteTemporary (target);

    if (! writeNewFile (temporary, data.getData(), data.getSize()))
        return {};

    const TemporaryRemover remover (temporary, versionOf (inspectEntryItself (temporary)));
    juce::File aside;

    for (int attempt = 1; aside == juce::File() && attempt <= maxTries; ++attempt)
    {
        const auto candidate = target.getSiblingFile (asideName (attempt));

        if (somethingExistsAt (candidate))
            continue;

        if (renameWithoutReplacing (target, candidate))
            aside = candidate;
        else if (! somethingExistsAt (candidate)) // refused for another reason than a name just taken
            return {};
    }

    if (aside == juce::File())
        return {};

    if (! renameWithoutReplacing (temporary, target))
    {
        renameWithoutReplacing (aside, target);
        return {};
    }

    return aside;
}

bool writeXmlAtomically (const juce::File& target, const juce::XmlElement& document, const FileVersion& expected,
                         bool noOverwrite)
{
    return writeFileAtomically (target, toBinaryEnvelope (document), expected, noOverwrite).has_value();
}

bool editPresetXml (const juce::File& file, std::function<bool (juce::XmlElement&)> edit)
{
    for (int round = 0; round < 2; ++round)
    {
        const auto before = inspect (file);

        if (! before.isFile)
            return false;

        auto document = loadPresetXmlWithRetry (file);

        if (document == nullptr || ! edit (*document))
            return false;

        if (writeXmlAtomically (file, *document, versionOf (before), false))
            return true;

        if (versionOf (inspect (file)) == versionOf (before))
            return false;
    }

    return false;
}

juce::String checkWritableTarget (const juce::File& target)
{
    const auto entry = inspect (target);

    if (entry.isFolder)
        return "\"" + target.getFileName() + "\" is a folder on disk, not a preset. Move it or remove it, then try again.";

    if (entry.exists && ! entry.ownerCanWrite)
        return "\"" + target.getFileNameWithoutExtension() + "\" is locked (read-only). Unlock it, then save again.";

    return {};
}

juce::String writeFailureReason (int systemError)
{
    switch (systemError)
    {
        case 0:      return {};
        case ENOSPC: return "The disk is full.";
        case EDQUOT: return "The disk quota is used up.";
        case EROFS:  return "The folder is on a read-only disk.";
        case EACCES:
        case EPERM:  return "There is no permission to write into that folder.";
        case EIO:    return "The disk reported an error.";
        case EWOULDBLOCK: return "Another instance kept the Trash busy all that time. Try again.";
        default:     return "The system said: " + juce::String (std::strerror (systemError)) + ".";
    }
}

juce::String withFailureReason (const juce::String& failure, const FailureCause& cause)
{
    const auto reason = writeFailureReason (cause.systemError());
    return reason.isEmpty() ? failure : failure + " " + reason;
}

juce::String moveFailureReason (const juce::File& from, const juce::File& to, const FailureCause& cause)
{
    if (! somethingExistsAt (from))
        return "It is gone (moved or deleted outside Q19).";

    if (somethingExistsAt (to) && ! sameDiskEntry (from, to))
        return "Something took that name just now.";

    if (! inspect (to.getParentDirectory()).isFolder)
        return "The folder it was going into is gone (renamed, moved or deleted outside Q19).";

    const auto reason = writeFailureReason (cause.systemError());
    return reason.isNotEmpty() ? reason : "The file system refused the move.";
}

bool moveToFreePath (const juce::File& from, const juce::File& to)
{
    if (samePath (from, to))
        return true;

    if (spellOneEntryInOtherCase (from, to))
        return renameCaseOnly (from, to);

    if (somethingExistsAt (to) || ! to.getFullPathName().startsWithChar ('/'))
        return false;

    return inspect (to.getParentDirectory()).isFolder && renameWithoutReplacing (from, to);
}

bool isTempName (const juce::String& name)
{
    const auto position = name.lastIndexOf (legacyTempMarker);
    return position > 0 && isLowerHexNumber (name.substring (position + juce::String (legacyTempMarker).length()), 1, 8);
}

bool isWriteTemporaryName (const juce::String& name)
{
    return name.startsWith (writeTemporaryPrefix)
        && isLowerHexNumber (name.substring (juce::String (writeTemporaryPrefix).length()), writeTemporaryDigits,
                             writeTemporaryDigits);
}

void removeStaleTemporaries (const juce::File& folder)
{
    removeStaleTemporariesIn (folder, nullptr);
}

void removeStaleTemporariesBelow (const juce::File& folder)
{
    juce::Array<juce::File> subfolders;
    removeStaleTemporariesIn (folder, &subfolders);

    for (const auto& subfolder : subfolders)
        removeStaleTemporariesBelow (subfolder);
}
} // namespace q19p
