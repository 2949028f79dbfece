#include "presetbank/FolderListings.h"

#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetRecords.h"
#include "vocabulary/Identifiers.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <string_view>
#include <unordered_set>

namespace
{
// A folder's time ticks in steps of up to a second on some file systems: a listing made within that
// step of the folder's last change may miss a second change that left the time as it was.
constexpr juce::int64 timeGranularityMs = 1000;

bool isPresetName (std::string_view name)
{
    const std::string_view extension (ProductStrings::presetExtension.toRawUTF8());
    return name.size() >= extension.size() && name.compare (name.size() - extension.size(), extension.size(), extension) == 0
        && name.rfind ("._", 0) != 0;
}

// Whether a listed name is the Default's, in any letter case.
bool isDefaultName (const std::string& name)
{
    static const auto defaultName = ("Default" + ProductStrings::presetExtension).toLowerCase().toStdString();
    return name.size() == defaultName.size()
        && std::equal (name.begin(), name.end(), defaultName.begin(),
                       [] (char a, char b) { return std::tolower ((unsigned char) a) == b; });
}
} // namespace

void FolderListings::beginRound()
{
    ++round;
}

const juce::StringArray& FolderListings::subfoldersOf (const juce::String& folder)
{
    return listingOf (folder).subfolders;
}

const juce::StringArray& FolderListings::presetsIn (const juce::String& folder)
{
    auto& listing = listingOf (folder);

    if (! listing.ordered)
        putInOrder (folder, listing);

    return listing.shownPresets;
}

bool FolderListings::anyPresetIn (const juce::String& folder, const std::function<bool (const juce::String&)>& matches)
{
    auto& listing = listingOf (folder);

    if (listing.ordered)
        return std::any_of (listing.shownPresets.begin(), listing.shownPresets.end(), matches);

    const auto prefix = juce::File::addTrailingSeparator (folder);
    return std::any_of (listing.names.begin(), listing.names.end(),
                        [&] (const std::string& name) { return matches (prefix + q19p::textOfName (name.data(), name.size())); });
}

void FolderListings::collectSubfoldersBelow (const juce::String& root, juce::StringArray& out)
{
    // The map keeps its elements where they are as it grows: listing a sub-folder moves no listing.
    for (const auto& subfolder : subfoldersOf (root))
    {
        out.add (subfolder);
        collectSubfoldersBelow (subfolder, out);
    }
}

void FolderListings::forgetAllBut (const juce::StringArray& folders)
{
    const PresetPathSet kept (folders.begin(), folders.end());

    for (auto it = listings.begin(); it != listings.end();)
        it = kept.count (it->first) > 0 ? std::next (it) : listings.erase (it);
}

FolderListings::Listing& FolderListings::listingOf (const juce::String& folder)
{
    auto& listing = listings[folder];

    if (listing.round == round)
        return listing;

    const auto now = juce::File::isAbsolutePath (folder) ? q19p::inspect (juce::File (folder)) : q19p::DiskEntry();
    const auto lastWriteMs = now.isFolder ? now.lastWriteMs : -1;
    const auto unchanged = listing.round >= 0 && lastWriteMs == listing.lastWriteMs
                        && listing.listedAtMs - lastWriteMs > timeGranularityMs;

    if (! unchanged)
    {
        // The time is taken before the listing: a change during it shows as another time next round.
        listing.lastWriteMs = lastWriteMs;
        listing.listedAtMs = juce::Time::currentTimeMillis();
        listAgain (folder, listing);
    }

    listing.round = round;
    return listing;
}

void FolderListings::listAgain (const juce::String& folder, Listing& listing)
{
    juce::StringArray subfolders;
    std::vector<std::string> names;
    const auto prefix = juce::File::addTrailingSeparator (folder);

    if (juce::File::isAbsolutePath (folder))
    {
        q19p::listFolderKinds (juce::File (folder), [&] (const q19p::NamedEntry& entry)
        {
            if (entry.kind == q19p::EntryKind::folder)
            {
                if (entry.bytes.front() != '.')
                    subfolders.add (prefix + entry.name());
            }
            // A link counts as what it leads to: a preset unless that is a folder.
            else if (isPresetName (entry.bytes)
                     && ! (entry.kind == q19p::EntryKind::link && q19p::inspect (juce::File (prefix + entry.name())).isFolder))
            {
                names.emplace_back (entry.bytes);
            }

            return true;
        });
    }

    // The same names in the same order (a file replaced under its name): the order still holds.
    listing.ordered = listing.ordered && names == listing.names;
    listing.subfolders = std::move (subfolders);
    listing.names = std::move (names);
}

void FolderListings::putInOrder (const juce::String& folder, Listing& listing)
{
    const auto prefix = juce::File::addTrailingSeparator (folder);
    listing.ordered = true;

    // The presets still there keep their order; new ones are sorted and put in their places. A
    // folder ordered for the first time keeps none and has every name new.
    std::vector<int> kept;
    std::vector<size_t> freshNames;

    if (listing.orderedNames.empty())
    {
        freshNames.resize (listing.names.size());
        std::iota (freshNames.begin(), freshNames.end(), size_t { 0 });
    }
    else
    {
        const std::unordered_set<std::string_view> current (listing.names.begin(), listing.names.end());
        const std::unordered_set<std::string_view> before (listing.orderedNames.begin(), listing.orderedNames.end());

        for (size_t i = 0; i < listing.orderedNames.size(); ++i)
            if (current.count (listing.orderedNames[i]) > 0)
                kept.push_back ((int) i);

        for (size_t i = 0; i < listing.names.size(); ++i)
            if (before.count (listing.names[i]) == 0)
                freshNames.push_back (i);
    }

    if (freshNames.empty() && kept.size() == listing.orderedNames.size())
        return;

    juce::StringArray freshPaths;
    freshPaths.ensureStorageAllocated ((int) freshNames.size());

    for (const auto index : freshNames)
        freshPaths.add (prefix + q19p::textOfName (listing.names[index].data(), listing.names[index].size()));

    juce::StringArray presets;
    std::vector<std::string> names;
    presets.ensureStorageAllocated ((int) (kept.size() + freshNames.size()));
    names.reserve (kept.size() + freshNames.size());
    auto next = kept.begin();

    const auto takeKeptUpTo = [&] (std::vector<int>::iterator end)
    {
        for (; next != end; ++next)
        {
            presets.add (listing.presets[*next]);
            names.push_back (std::move (listing.orderedNames[(size_t) *next]));
        }
    };

    // A few comparisons for each new name: a binary search among the kept ones.
    for (const auto fresh : presetPathOrderOfOneFolder (freshPaths))
    {
        const auto& path = freshPaths.getReference (fresh);

        takeKeptUpTo (std::upper_bound (next, kept.end(), path, [&] (const juce::String& a, int b)
        {
            return comparePresetPaths (a, listing.presets[b]) < 0;
        }));

        presets.add (path);
        names.push_back (listing.names[freshNames[(size_t) fresh]]);
    }

    takeKeptUpTo (kept.end());

    // The Default heads the list the browser shows.
    listing.shownPresets = presets;

    for (size_t i = 1; i < names.size(); ++i)
    {
        if (isDefaultName (names[i]))
        {
            listing.shownPresets.move ((int) i, 0);
            break;
        }
    }

    listing.presets = std::move (presets);
    listing.orderedNames = std::move (names);
}
