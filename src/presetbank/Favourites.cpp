#include "presetbank/Favourites.h"

#include "presetbank/BankIndex.h"
#include "presetbank/BankPaths.h"
#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/PresetRecords.h"
#include "presetbank/SafeWrites.h"
#include "vocabulary/Identifiers.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <unordered_map>
#include <vector>

namespace q19p
{
namespace
{
juce::String saveFailureMessage (const SettingsFailure& failure)
{
    return "The favorites list could not be saved (" + describeSettingsFailure (failure)
         + "). Nothing was changed; the stars are as they were.";
}

const juce::String cannotStarMessage {
    "That preset cannot be starred: its name or its folder's name holds a character the favorites list "
    "cannot store (a line break or a backslash), or it is not inside the preset bank. Rename it to star it."
};

const juce::String nonTextNameMessage {
    "That preset cannot be starred: its name or its folder's name holds bytes that are not text (shown as ?), "
    "which the favorites list cannot store. Rename it to star it."
};

// Why a preset that has no bank path cannot be starred.
const juce::String& cannotStarReason (const juce::File& preset)
{
    const auto root = getBankRoot();
    const auto namesAreNoText = preset.isAChildOf (root) && holdsRawBytes (preset.getRelativePathFrom (root));
    return namesAreNoText ? nonTextNameMessage : cannotStarMessage;
}

// The entries without blank ones and duplicates, in their order. A list of many stars is cleaned at
// every reading and change: each entry costs one hash of its bytes and no copy.
juce::StringArray withoutBlanksAndDuplicates (const juce::StringArray& entries)
{
    juce::StringArray favourites;
    favourites.strings.ensureStorageAllocated (entries.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve ((size_t) entries.size());

    for (const auto& entry : entries)
        if (entry.containsNonWhitespaceChars() && seen.emplace (entry.toRawUTF8(), entry.getNumBytesAsUTF8()).second)
            favourites.add (entry);

    return favourites;
}

juce::StringArray parseFavourites (const juce::String& stored)
{
    return withoutBlanksAndDuplicates (juce::StringArray::fromLines (stored));
}

void storeFavourites (juce::PropertySet& settings, const juce::StringArray& favourites)
{
    settings.setValue (SettingsKeys::favourites, favourites.joinIntoString (ProductStrings::lineBreak));
}

// One locked read-change-write; change returns whether it changed the list. failure, when the
// change could not be saved, says why.
bool updateFavourites (const std::function<bool (juce::StringArray&)>& change, SettingsFailure& failure)
{
    return changeGlobalSettings ([&] (juce::PropertySet& settings)
    {
        auto favourites = parseFavourites (settings.getValue (SettingsKeys::favourites));

        if (change (favourites))
            storeFavourites (settings, favourites);
    }, &failure);
}

// Many missing at once means an unreachable bank, not deletions.
bool mayPrune (int missing, int listed)
{
    return missing > 0 && ! (missing >= 2 && 2 * missing >= listed);
}

int removeInside (juce::StringArray& favourites, const juce::String& bankPath)
{
    int removed = 0;

    for (int i = favourites.size(); --i >= 0;)
    {
        if (isSameOrInside (favourites[i], bankPath))
        {
            favourites.remove (i);
            ++removed;
        }
    }

    return removed;
}

bool isStarredPresetMissing (BankFileFinder& finder, const juce::String& entry)
{
    return ! finder.holdsFile (entry);
}

// A move whose stars are stored under both names until it has ended: one line, the old and the new
// bank path with a tab between them (a bank path holds no control character).
juce::String moveRecord (const juce::String& oldPath, const juce::String& newPath)
{
    return oldPath + "\t" + newPath;
}

// The lines of a list of records, such as the moves or the deletions cut short.
juce::StringArray storedRecords (const juce::PropertySet& settings, const char* key)
{
    return juce::StringArray::fromLines (settings.getValue (key));
}

void storeRecords (juce::PropertySet& settings, const char* key, const juce::StringArray& records)
{
    if (records.isEmpty())
        settings.removeValue (key);
    else
        settings.setValue (key, records.joinIntoString (ProductStrings::lineBreak));
}

juce::StringArray storedMoves (const juce::PropertySet& settings)
{
    return storedRecords (settings, SettingsKeys::favouritesMoving);
}

void storeMoves (juce::PropertySet& settings, const juce::StringArray& moves)
{
    storeRecords (settings, SettingsKeys::favouritesMoving, moves);
}

// The entry under the other name of a recorded move, when it lies under one of them.
juce::String counterpartIn (const juce::String& entry, const juce::String& oldPath, const juce::String& newPath)
{
    if (isSameOrInside (entry, oldPath))
        return newPath + entry.substring (oldPath.length());

    if (isSameOrInside (entry, newPath))
        return oldPath + entry.substring (newPath.length());

    return {};
}

// Of a move cut short, the name that leads nowhere while its counterpart leads to the preset is
// provably the one the preset does not have: whichever way the move went, that star goes, however
// many stars the move held. Gives how many went; a move of which neither place can be found (the
// bank unreachable) stays recorded for a later opening. Each entry is compared only with the moves
// of the places that hold it, so many moves and many stars cost their sum, not their product.
int pruneCutShortMoves (juce::PropertySet& settings, juce::StringArray& favourites, BankFileFinder& finder)
{
    std::vector<std::pair<juce::String, juce::String>> decided;
    std::unordered_map<juce::String, std::vector<size_t>, PresetPathHash> movesOfPlace;
    juce::StringArray undecided;

    for (const auto& move : storedMoves (settings))
    {
        const auto oldPath = move.upToFirstOccurrenceOf ("\t", false, false);
        const auto newPath = move.fromFirstOccurrenceOf ("\t", false, false);

        if (oldPath.isEmpty() || newPath.isEmpty())
            continue;

        if (finder.existingEntry (oldPath) == juce::File() && finder.existingEntry (newPath) == juce::File())
        {
            undecided.add (move);
            continue;
        }

        movesOfPlace[oldPath].push_back (decided.size());
        movesOfPlace[newPath].push_back (decided.size());
        decided.emplace_back (oldPath, newPath);
    }

    storeMoves (settings, undecided);

    if (decided.empty())
        return 0;

    // A star removed below is missing, so it is never the present counterpart of another: the
    // entries listed at the start are the ones to look counterparts up in.
    const PresetPathSet listed (favourites.begin(), favourites.end());
    int removed = 0;

    for (int i = favourites.size(); --i >= 0;)
    {
        const auto entry = favourites[i];
        const auto isCutShort = [&] (const juce::String& place)
        {
            const auto found = movesOfPlace.find (place);

            if (found == movesOfPlace.end())
                return false;

            for (const auto index : found->second)
            {
                const auto counterpart = counterpartIn (entry, decided[index].first, decided[index].second);

                if (counterpart.isNotEmpty() && listed.count (counterpart) > 0 && isStarredPresetMissing (finder, entry)
                    && ! isStarredPresetMissing (finder, counterpart))
                    return true;
            }

            return false;
        };

        // The places that hold the entry: itself and each folder on its path.
        bool cutShort = isCutShort (entry);

        for (int slash = entry.indexOfChar ('/'); ! cutShort && slash > 0; slash = entry.indexOfChar (slash + 1, '/'))
            cutShort = isCutShort (entry.substring (0, slash));

        if (cutShort)
        {
            favourites.remove (i);
            ++removed;
        }
    }

    return removed;
}

// Whether the folder that holds a bank path can be looked into: the root when the bank is there.
bool holderIsReachable (BankFileFinder& finder, const juce::String& bankPath)
{
    const auto slash = bankPath.lastIndexOfChar ('/');

    if (slash < 0)
        return inspect (getBankRoot()).isFolder;

    return inspect (finder.existingEntry (bankPath.substring (0, slash))).isFolder;
}

// Of a deletion cut short, the stars go when nothing stands at its path while its folder can be
// looked into, however many they are, and stay when it is still there; a deletion of which the
// folder cannot be found (the bank unreachable) stays recorded for a later opening. Gives how many
// stars went.
int pruneCutShortDeletions (juce::PropertySet& settings, juce::StringArray& favourites, BankFileFinder& finder)
{
    juce::StringArray undecided;
    int removed = 0;

    for (const auto& deleted : storedRecords (settings, SettingsKeys::favouritesDeleting))
    {
        if (deleted.isEmpty() || finder.existingEntry (deleted) != juce::File())
            continue;

        if (holderIsReachable (finder, deleted))
            removed += removeInside (favourites, deleted);
        else
            undecided.add (deleted);
    }

    storeRecords (settings, SettingsKeys::favouritesDeleting, undecided);
    return removed;
}

bool recordsChangesCutShort (const juce::PropertySet& settings)
{
    return settings.getValue (SettingsKeys::favouritesMoving).isNotEmpty()
        || settings.getValue (SettingsKeys::favouritesDeleting).isNotEmpty();
}

// One locked prune: the changes cut short are sorted out, then of the stars that findMissing marks
// missing the ones that may go are removed. stored as for pruneMissingFavourites.
int pruneLocked (const std::function<std::vector<bool> (const juce::StringArray&, BankFileFinder&)>& findMissing,
                 juce::StringArray* stored)
{
    int removed = 0;
    std::optional<juce::StringArray> read, pruned;

    const auto saved = changeGlobalSettings ([&] (juce::PropertySet& settings)
    {
        auto favourites = parseFavourites (settings.getValue (SettingsKeys::favourites));
        read = favourites;
        BankFileFinder finder;
        removed = pruneCutShortMoves (settings, favourites, finder) + pruneCutShortDeletions (settings, favourites, finder);
        const auto isMissing = findMissing (favourites, finder);
        const auto missing = (int) std::count (isMissing.begin(), isMissing.end(), true);

        if (mayPrune (missing, favourites.size()))
        {
            for (int i = favourites.size(); --i >= 0;)
            {
                if (isMissing[(size_t) i])
                {
                    favourites.remove (i);
                    ++removed;
                }
            }
        }

        if (removed > 0)
            storeFavourites (settings, favourites);

        pruned = favourites;
    });

    if (stored != nullptr)
        *stored = saved ? *pruned : (read.has_value() ? *read : loadFavourites());

    return saved ? removed : 0;
}
} // namespace

bool isSameOrInside (const juce::String& entry, const juce::String& bankPath)
{
    // Byte by byte, without a copy: a move or a deletion asks this of every star.
    const auto length = bankPath.getNumBytesAsUTF8();
    return bankPath.isNotEmpty() && entry.startsWith (bankPath)
        && (entry.getNumBytesAsUTF8() == length || entry.toRawUTF8()[length] == '/');
}

juce::StringArray loadFavourites()
{
    return parseFavourites (openGlobalSettings()->getValue (SettingsKeys::favourites));
}

juce::StringArray loadFavourites (bool& changesCutShort)
{
    const auto settings = openGlobalSettings();
    changesCutShort = recordsChangesCutShort (*settings);
    return parseFavourites (settings->getValue (SettingsKeys::favourites));
}

bool saveFavourites (const juce::StringArray& favourites)
{
    return changeGlobalSettings ([&] (juce::PropertySet& settings) { storeFavourites (settings, favourites); });
}

namespace
{
// One locked read-change-write of a preset's star. wasStarred tells how the stored list held the
// preset when the change ran; false (and a message) when the list was not changed. stored, when
// given, receives the list the change saved, from the same read.
bool changeStar (const juce::File& preset, bool mayUnstar, bool& wasStarred, juce::String& message, juce::StringArray* stored)
{
    message.clear();
    wasStarred = false;
    const auto bankPath = bankPathOf (preset);

    if (bankPath.isEmpty())
    {
        message = cannotStarReason (preset);
        return false;
    }

    std::optional<bool> found;
    juce::StringArray after;
    SettingsFailure failure;

    const auto saved = updateFavourites ([&] (juce::StringArray& favourites)
    {
        const auto index = favourites.indexOf (bankPath);
        found = index >= 0;

        if (*found && mayUnstar)
            favourites.remove (index);
        else if (! *found)
            favourites.add (bankPath);

        after = favourites;
        return ! *found || mayUnstar;
    }, failure);

    // A list that could not be read under the lock is read without it, to tell how it stands.
    wasStarred = found.has_value() ? *found : loadFavourites().contains (bankPath);

    if (! saved)
    {
        message = saveFailureMessage (failure);
        return false;
    }

    if (stored != nullptr)
        *stored = after;

    return true;
}
} // namespace

bool toggleFavourite (const juce::File& preset, juce::String& message, juce::StringArray* stored)
{
    bool wasStarred = false;
    return changeStar (preset, true, wasStarred, message, stored) != wasStarred;
}

bool starFavourite (const juce::File& preset, juce::String& message, juce::StringArray* stored)
{
    bool wasStarred = false;
    return changeStar (preset, false, wasStarred, message, stored) && ! wasStarred;
}

bool moveWithFavourites (const juce::File& from, const juce::File& to, int& stars, juce::String& message,
                         std::optional<juce::StringArray>* stored)
{
    message.clear();
    stars = 0;
    const auto move = [&] { return moveToFreePath (from, to); };
    const auto oldPath = bankPathOf (from);
    const auto newPath = bankPathOf (to);

    if (oldPath.isEmpty() || newPath == oldPath)
        return move();

    LockedGlobalSettings settings;

    // A list that cannot be locked or read does not stop the move; its stars stay behind.
    if (! settings.isOpen())
    {
        const auto moved = move();
        message = moved ? saveFailureMessage (settings.failure()) : juce::String();
        return moved;
    }

    const auto before = parseFavourites (settings.values().getValue (SettingsKeys::favourites));
    auto inFile = before;
    auto after = before;
    juce::StringArray followed; // the new names of the stars that move

    for (auto& entry : after)
    {
        if (isSameOrInside (entry, oldPath))
        {
            entry = newPath + entry.substring (oldPath.length());
            followed.add (entry);
            ++stars;
        }
    }

    // Only a star left on the new place (of a preset that vanished there) can be listed twice now:
    // the whole list is searched for duplicates only then.
    const auto landsOnAStar = std::any_of (before.begin(), before.end(), [&newPath] (const juce::String& entry)
                                           { return isSameOrInside (entry, newPath); });

    const auto handBack = [&] (bool moved)
    {
        if (stored != nullptr)
            *stored = inFile;

        return moved;
    };

    // A place outside the bank cannot be starred: those stars stay behind, and go when pruned.
    if (stars == 0 || newPath.isEmpty())
    {
        const auto moved = move();
        stars = moved ? -stars : 0;
        return handBack (moved);
    }

    const auto record = moveRecord (oldPath, newPath);
    const auto store = [&] (const juce::StringArray& favourites, bool moving)
    {
        auto moves = storedMoves (settings.values());
        moves.removeString (record);

        if (moving)
            moves.add (record);

        const auto list = landsOnAStar ? withoutBlanksAndDuplicates (favourites) : favourites;
        storeFavourites (settings.values(), list);
        storeMoves (settings.values(), moves);

        if (! settings.save())
            return false;

        inFile = list;
        return true;
    };

    // The stars are stored under both names, with a record of the move, before the move, and under
    // the new one after it, each step saved before the next: wherever a process is killed, a star
    // stays on the name the entry then has, and pruning later takes away the one that leads nowhere.
    auto both = before;
    both.addArray (followed);

    if (! store (both, true))
    {
        stars = 0;
        const auto moved = move();
        message = moved ? saveFailureMessage (settings.failure()) : juce::String();
        return handBack (moved);
    }

    if (! move())
    {
        stars = 0;
        store (before, false);
        return handBack (false);
    }

    store (after, false);
    return handBack (true);
}

bool trashWithFavourites (const juce::File& entry, const std::function<bool()>& remove, juce::String& message,
                          std::optional<juce::StringArray>* stored)
{
    message.clear();
    const auto bankPath = bankPathOf (entry);
    const auto isGone = [&entry] { return ! somethingExistsAt (entry); };

    if (bankPath.isEmpty())
        return remove();

    LockedGlobalSettings settings;

    // A list that cannot be locked or read does not stop the deletion; the stars stay behind.
    if (! settings.isOpen())
    {
        const auto removed = remove();
        message = isGone() ? saveFailureMessage (settings.failure()) : juce::String();
        return removed;
    }

    auto favourites = parseFavourites (settings.values().getValue (SettingsKeys::favourites));
    auto inFile = favourites;
    auto deletions = storedRecords (settings.values(), SettingsKeys::favouritesDeleting);

    const auto save = [&] (const juce::StringArray& list)
    {
        storeFavourites (settings.values(), list);
        storeRecords (settings.values(), SettingsKeys::favouritesDeleting, deletions);

        if (settings.save())
            inFile = list;
    };

    auto after = favourites;
    const auto starsInside = removeInside (after, bankPath);
    auto removed = false;

    if (starsInside == 0)
    {
        removed = remove();
    }
    else
    {
        // Recorded before the deletion and cleared with its stars after it, each step saved before
        // the next: a kill in between leaves the record for pruning to decide by what stands there.
        deletions.addIfNotAlreadyThere (bankPath);
        save (favourites);
        removed = remove();
        deletions.removeString (bankPath);
        const auto gone = isGone();
        save (gone ? after : favourites);

        if (gone && inFile != after)
            message = saveFailureMessage (settings.failure());
    }

    if (stored != nullptr)
        *stored = inFile;

    return removed;
}

int dropFavourites (const juce::File& deleted, juce::String& message)
{
    message.clear();
    const auto bankPath = bankPathOf (deleted);

    if (bankPath.isEmpty())
        return 0;

    int removed = 0;
    SettingsFailure failure;
    const auto saved = updateFavourites ([&] (juce::StringArray& favourites)
    {
        removed = removeInside (favourites, bankPath);
        return removed > 0;
    }, failure);

    if (! saved)
        message = saveFailureMessage (failure);

    return removed;
}

int pruneMissingFavourites (bool bankIsPresent, juce::StringArray* stored)
{
    if (! bankIsPresent)
    {
        if (stored != nullptr)
            *stored = loadFavourites();

        return 0;
    }

    return pruneLocked ([] (const juce::StringArray& favourites, BankFileFinder& finder)
    {
        std::vector<bool> isMissing;

        for (const auto& entry : favourites)
            isMissing.push_back (isStarredPresetMissing (finder, entry));

        return isMissing;
    }, stored);
}

int pruneMissingAmong (const juce::StringArray& suspects, juce::StringArray* stored)
{
    const PresetPathSet suspected (suspects.begin(), suspects.end());

    return pruneLocked ([&suspected] (const juce::StringArray& favourites, BankFileFinder& finder)
    {
        std::vector<bool> isMissing;

        for (const auto& entry : favourites)
            isMissing.push_back (suspected.count (entry) > 0 && isStarredPresetMissing (finder, entry));

        return isMissing;
    }, stored);
}

juce::StringArray findMissingStars (const juce::StringArray& favourites, const BankIndex& index, const juce::File& root,
                                    const juce::Thread* thread)
{
    const auto folder = root.getFullPathName() + "/";
    juce::StringArray missing;

    for (const auto& entry : favourites)
    {
        if (thread != nullptr && thread->threadShouldExit())
            return {};

        if (index.find (folder + entry) == nullptr)
            missing.add (entry);
    }

    // The index leaves out what the bank's walk does not enter, such as linked folders: the disk decides.
    BankFileFinder finder;
    missing.strings.removeIf ([&finder] (const juce::String& entry) { return ! isStarredPresetMissing (finder, entry); });

    if (! mayPrune (missing.size(), favourites.size()) || ! holdsVisibleEntry (root))
        return {};

    return missing;
}

juce::StringArray starredPresetFiles (const juce::StringArray& favourites)
{
    juce::StringArray files;
    BankFileFinder finder;

    for (const auto& entry : favourites)
        if (const auto file = finder.existingFile (entry); file != juce::File())
            files.add (file.getFullPathName());

    sortPresetPaths (files);
    return files;
}

juce::StringArray starredPresetFiles()
{
    return starredPresetFiles (loadFavourites());
}
} // namespace q19p
