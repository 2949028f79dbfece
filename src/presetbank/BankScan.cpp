#include "presetbank/BankScan.h"

#include "presetbank/BankPaths.h"
#include "presetbank/BankSearch.h"
#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PresetRecords.h"
#include "presetbank/SafeWrites.h"
#include "vocabulary/Identifiers.h"

#include <algorithm>

namespace q19p
{
namespace
{
bool asked (const juce::Thread* thread)
{
    return thread != nullptr && thread->threadShouldExit();
}

// What one walk shares across its levels. An entry found in the cache remembers its row there, so
// that the entries of a mostly unchanged bank need no sorting (see sortEntries).
struct Walk
{
    const juce::File& root;
    const juce::Thread* thread;
    BankIndex* index;
    const BankIndex* cache;
    int& budget;
    std::vector<int> cacheRows; // per entry of index: its row in cache, -1 when the path is new
};

bool isPresetFileName (const juce::String& name)
{
    return name.endsWithIgnoreCase (ProductStrings::presetExtension)
        && ! isTempName (name.dropLastCharacters (ProductStrings::presetExtension.length()));
}

// The path of the file's folder relative to the root, empty for the root itself.
juce::String folderTextOf (const juce::String& folderPath, const juce::File& root)
{
    const auto& rootPath = root.getFullPathName();
    return folderPath.length() > rootPath.length() ? folderPath.substring (rootPath.length() + 1) : juce::String();
}

// The bank's files are read only when they are regular files inside the bank: a link is followed
// only to a file that lies inside the bank as well.
bool readInsideBank (const juce::File& file, const DiskEntry& itself, const juce::File& root, PresetData& preset)
{
    if (itself.isLink && ! resolvesInsideBank (file, root))
        return false;

    return readPresetFile (file, preset);
}

void readEntry (BankIndex::Entry& entry, const juce::String& stem, const juce::String& folderText,
                const DiskEntry& itself, const juce::File& root)
{
    PresetData preset;
    entry.readAttempted = true;
    entry.readable = readInsideBank (juce::File (entry.path), itself, root, preset);

    if (entry.readable)
    {
        entry.description = preset.description;
        entry.tags = preset.tags;

        for (const auto& tag : entry.tags)
            entry.foldedTags.add (foldForSearch (tag));
    }

    entry.searchText = foldForSearch (stem + " " + folderText + " " + entry.description + " "
                                      + entry.tags.joinIntoString (" "));
}

// Adds the entry of one preset file; false when the walk must stop.
bool addPresetEntry (Walk& walk, const juce::String& path, const juce::String& folderPath, const juce::String& name,
                     const DiskEntry& itself, juce::int64 lastWriteMs)
{
    BankIndex::Entry entry;
    entry.path = path;
    entry.lastWriteMs = lastWriteMs;

    const auto* cached = walk.cache != nullptr ? walk.cache->find (entry.path) : nullptr;
    const auto cacheRow = cached != nullptr ? static_cast<int> (cached - walk.cache->entries.data()) : -1;

    if (cached != nullptr && cached->lastWriteMs == lastWriteMs && cached->readAttempted)
    {
        walk.index->entries.push_back (*cached);
        walk.cacheRows.push_back (cacheRow);
        return true;
    }

    // Searched as shown: a byte that is not text is found by the "?" that stands for it.
    const auto stem = readableText (name.dropLastCharacters (ProductStrings::presetExtension.length()));
    const auto folderText = readableText (folderTextOf (folderPath, walk.root));

    if (walk.budget < 1)
    {
        entry.searchText = foldForSearch (stem + " " + folderText);
        ++walk.index->deferredCount;
    }
    else
    {
        if (asked (walk.thread))
            return false;

        --walk.budget;
        readEntry (entry, stem, folderText, itself, walk.root);
    }

    walk.index->entries.push_back (std::move (entry));
    walk.cacheRows.push_back (cacheRow);
    return true;
}

// The fingerprint sums wrap around in 64 bits.
juce::uint64 walkFolder (Walk& walk, const juce::File& folder, bool& abandoned)
{
    const auto& folderPath = folder.getFullPathName();
    juce::uint64 sum = 0;

    listFolder (folder, [&] (const FolderEntry& child)
    {
        if (asked (walk.thread))
        {
            abandoned = true;
            return false;
        }

        if (child.name.startsWithChar ('.'))
            return true;

        const auto path = folderPath + "/" + child.name;
        const auto target = child.itself.isLink ? inspect (juce::File (path)) : child.itself;

        if (child.itself.isLink && target.isFolder)
            return true;

        sum += static_cast<juce::uint64> (path.hashCode64()) + static_cast<juce::uint64> (target.lastWriteMs);

        if (child.itself.isFolder)
            sum += walkFolder (walk, juce::File (path), abandoned);
        else if (walk.index != nullptr && isPresetFileName (child.name))
            abandoned = ! addPresetEntry (walk, path, folderPath, child.name, child.itself, target.lastWriteMs);

        return ! abandoned;
    });

    return abandoned ? 0 : sum;
}

// Sorts by comparePresetPaths, splitting each path once rather than at every comparison. That
// order is not transitive for every set of names (files "B" and "B C" and a folder "B D" go round
// in a circle), and std::sort may then read outside its range; a merge sort never does.
std::vector<juce::StringArray> sortByPath (std::vector<BankIndex::Entry>& entries)
{
    std::vector<std::pair<juce::StringArray, size_t>> keys;
    keys.reserve (entries.size());

    for (size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back (presetPathParts (entries[i].path), i);

    std::stable_sort (keys.begin(), keys.end(),
                      [] (const auto& a, const auto& b) { return comparePresetPathParts (a.first, b.first) < 0; });

    std::vector<BankIndex::Entry> sorted;
    std::vector<juce::StringArray> parts;
    sorted.reserve (entries.size());
    parts.reserve (entries.size());

    for (auto& [key, i] : keys)
    {
        sorted.push_back (std::move (entries[i]));
        parts.push_back (std::move (key));
    }

    entries = std::move (sorted);
    return parts;
}

// Entries known to the cache keep its order, which was sorted already; only new paths are sorted
// and merged in, so a pass over an unchanged bank compares no paths at all.
void sortEntries (std::vector<BankIndex::Entry>& entries, const std::vector<int>& cacheRows, size_t cacheSize)
{
    std::vector<int> entryAtCacheRow (cacheSize, -1);
    std::vector<BankIndex::Entry> fresh;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (cacheRows[i] >= 0)
            entryAtCacheRow[static_cast<size_t> (cacheRows[i])] = static_cast<int> (i);
        else
            fresh.push_back (std::move (entries[i]));
    }

    std::vector<BankIndex::Entry> known;
    known.reserve (entries.size() - fresh.size());

    for (const auto i : entryAtCacheRow)
        if (i >= 0)
            known.push_back (std::move (entries[static_cast<size_t> (i)]));

    const auto freshParts = sortByPath (fresh);
    const auto before = [] (const juce::StringArray& parts, const BankIndex::Entry& entry)
    {
        return comparePresetPathParts (parts, presetPathParts (entry.path)) < 0;
    };

    entries.clear();
    auto next = known.begin();

    for (size_t i = 0; i < fresh.size(); ++i)
    {
        const auto end = std::upper_bound (next, known.end(), freshParts[i], before);
        std::move (next, end, std::back_inserter (entries));
        next = end;
        entries.push_back (std::move (fresh[i]));
    }

    std::move (next, known.end(), std::back_inserter (entries));
}

bool isUsableRoot (const juce::File& root)
{
    return root.getFullPathName().startsWithChar ('/') && inspect (root).isFolder;
}
} // namespace

juce::int64 scanFolder (const juce::File& root, const juce::File& folder, const juce::Thread* thread, BankIndex* index,
                        const BankIndex* cache, int& budget)
{
    Walk walk { root, thread, index, cache, budget, {} };
    bool abandoned = false;
    return static_cast<juce::int64> (walkFolder (walk, folder, abandoned));
}

bool scanBank (const juce::File& root, const juce::Thread* thread, BankIndex& index, const BankIndex* cache)
{
    if (! isUsableRoot (root))
        return false;

    index.entries.clear();
    index.rowByPath.clear();
    index.deferredCount = 0;

    int budget = scanReadBudget;
    Walk walk { root, thread, &index, cache, budget, {} };

    if (cache != nullptr)
    {
        index.entries.reserve (cache->entries.size());
        walk.cacheRows.reserve (cache->entries.size());
    }

    bool abandoned = false;
    index.fingerprint = static_cast<juce::int64> (walkFolder (walk, root, abandoned));

    if (abandoned || asked (thread))
        return false;

    sortEntries (index.entries, walk.cacheRows, cache != nullptr ? cache->entries.size() : 0);
    index.rowByPath.reserve (index.entries.size());

    for (size_t row = 0; row < index.entries.size(); ++row)
        index.rowByPath.emplace (index.entries[row].path, static_cast<int> (row));

    return true;
}

juce::int64 bankFingerprint (const juce::File& root)
{
    int noReads = 0;
    return isUsableRoot (root) ? scanFolder (root, root, nullptr, nullptr, nullptr, noReads) : 0;
}
} // namespace q19p
