#include "presetbank/FolderContents.h"

#include "presetbank/BankPaths.h"
#include "presetbank/DesktopTrash.h"
#include "vocabulary/Identifiers.h"

#include <algorithm>
#include <tuple>

namespace q19p
{
namespace
{
// A folder, link or other entry stays the same entry while its device and inode do; its time
// changes with every entry made or removed in it, a temporary's too.
FileVersion identityOf (const DiskEntry& entry)
{
    return entry.isFile ? versionOf (entry) : FileVersion { 0, 0, entry.device, entry.inode };
}

// False when the folder cannot be listed.
bool readEntriesBelow (const juce::File& folder, const juce::String& prefix, FolderContents& contents)
{
    const auto listed = listFolder (folder, [&] (const FolderEntry& entry)
    {
        if (entry.name.startsWithChar ('.'))
            return true;

        const auto path = prefix + entry.name;
        contents.entries.push_back ({ path, entry.itself.isFolder, identityOf (entry.itself) });

        if (entry.itself.isFolder)
            readEntriesBelow (fileInFolder (folder, entry.name), path + "/", contents);
        else if (entry.itself.isFile)
            ++(entry.name.endsWith (ProductStrings::presetExtension) ? contents.presets : contents.others);

        return true;
    });

    contents.complete = contents.complete && listed;
    return listed;
}
} // namespace

bool FolderContents::Entry::operator== (const Entry& other) const noexcept
{
    return path == other.path && isFolder == other.isFolder && version == other.version;
}

bool FolderContents::operator== (const FolderContents& other) const noexcept
{
    return complete == other.complete && entries == other.entries;
}

FolderContents readFolderContents (const juce::File& folder)
{
    FolderContents contents;
    contents.readable = readEntriesBelow (folder, {}, contents);

    // Two listings of one folder need not give its entries in the same order. Names are compared
    // only where one inode has several (hard links): a large folder sorts fast.
    std::sort (contents.entries.begin(), contents.entries.end(), [] (const auto& a, const auto& b)
    {
        const auto keyOf = [] (const FolderContents::Entry& e) { return std::tie (e.version.device, e.version.inode); };
        return keyOf (a) != keyOf (b) ? keyOf (a) < keyOf (b) : a.path < b.path;
    });

    return contents;
}

CountedFolderTrash moveCountedFolderToTrash (const juce::File& folder, const FolderContents& counted)
{
    if (readFolderContents (folder) != counted)
        return CountedFolderTrash::changed;

    TrashedEntry trashed;

    if (! moveToTrash (folder, &trashed))
        return CountedFolderTrash::failed;

    // A write that had not finished by the move finds the folder gone and fails; one that finished
    // between the check above and the move is in it now.
    if (readFolderContents (trashed.entry) == counted)
        return CountedFolderTrash::moved;

    return putBackFromTrash (trashed, folder) ? CountedFolderTrash::changed : CountedFolderTrash::changedInTrash;
}
} // namespace q19p
