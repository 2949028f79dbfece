#pragma once

#include "presetbank/BankIndex.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

/** What the bank's folders hold as they were last listed: each folder's visible sub-folders and its
    preset files in preset order. A folder is listed again when its last-write time is not the one
    it had, or lay within a second of the listing (a second change in the same tick of the file
    system's clock leaves the time as it was), and within one round at most once: re-reading a large
    bank after one change lists one folder. A folder's presets are put in order only when asked for,
    and a folder that changed keeps the order of the presets it still holds, so only new names are sorted.

    Paths are full paths of folders; a folder's presets are full paths of files. Message thread only.
*/
class FolderListings
{
public:
    /** Starts a round: a folder listed during this round is not looked at again until the next. */
    void beginRound();

    /** The full paths of the folder's sub-folders that the bank shows (no hidden folder, no link). */
    const juce::StringArray& subfoldersOf (const juce::String& folder);

    /** The preset files directly in the folder (a link counts as what it leads to), in preset order
        with a Default moved to the top. */
    const juce::StringArray& presetsIn (const juce::String& folder);

    /** Whether matches holds for one of the folder's preset files (full paths); a folder whose
        presets are not in order yet is not put in order for this. */
    bool anyPresetIn (const juce::String& folder, const std::function<bool (const juce::String&)>& matches);

    /** Appends every sub-folder below root, each parent before its children. */
    void collectSubfoldersBelow (const juce::String& root, juce::StringArray& out);

    /** Forgets the listings of folders other than these: folders gone, or no longer shown. */
    void forgetAllBut (const juce::StringArray& folders);

private:
    struct Listing
    {
        juce::int64 lastWriteMs = 0;
        juce::int64 listedAtMs = 0;
        int round = -1;
        juce::StringArray subfolders;
        std::vector<std::string> names;        // the presets' names as bytes, as last listed
        bool ordered = false;                  // presets and orderedNames follow names
        juce::StringArray presets;             // full paths in preset order
        std::vector<std::string> orderedNames; // their names, in the same order
        juce::StringArray shownPresets;        // presets with the Default moved to the top
    };

    Listing& listingOf (const juce::String& folder);
    void listAgain (const juce::String& folder, Listing& listing);
    void putInOrder (const juce::String& folder, Listing& listing);

    std::unordered_map<juce::String, Listing, PresetPathHash> listings;
    int round = 0;
};

