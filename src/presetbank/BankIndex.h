#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

// Hashes a path with JUCE's 64-bit string hash; paths are equal only byte for byte.
struct PresetPathHash
{
    size_t operator() (const juce::String& path) const noexcept { return static_cast<size_t> (path.hashCode64()); }
};

using PresetPathSet = std::unordered_set<juce::String, PresetPathHash>;

// A snapshot of every preset file of the bank, built by the scan thread and never changed once it
// is shared, so that search, the tag menu and the hover line never open files on the message thread.
struct BankIndex
{
    struct Entry
    {
        juce::String path;                // full path of the preset file
        juce::int64 lastWriteMs = 0;      // milliseconds since 1970, 0 when it cannot be read
        juce::String searchText;          // folded stem, folder, description and tags
        juce::String description;         // as read from the file, empty when not read
        juce::StringArray tags;           // as read from the file, in file order
        juce::StringArray foldedTags;     // each tag folded for search, same order
        bool readAttempted = false;       // opened and parsed by this or an earlier scan
        bool readable = false;            // that read succeeded
    };

    std::vector<Entry> entries;                                 // sorted by comparePresetPaths on path
    std::unordered_map<juce::String, int, PresetPathHash> rowByPath; // path -> position in entries
    int deferredCount = 0;      // entries left unread because the pass's read budget was spent
    juce::int64 fingerprint = 0; // of the whole bank, from the same walk

    // The entry of exactly this path, or null.
    const Entry* find (const juce::String& path) const;
};
