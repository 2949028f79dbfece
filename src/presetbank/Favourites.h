#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

struct BankIndex;

// The starred presets: bank paths, one per line, under the key "favourites" of the global settings
// file. Every operation is one locked read-change-write of that file, so all instances on the
// machine share one list and none loses another's change.
namespace q19p
{
// True when entry is bankPath or lies below it.
bool isSameOrInside (const juce::String& entry, const juce::String& bankPath);

// The stored list without empty lines and duplicates, in stored order.
juce::StringArray loadFavourites();

// The same; changesCutShort tells whether the settings file records moves or deletions of starred
// presets that a killed process left unfinished, which pruneMissingFavourites sorts out.
juce::StringArray loadFavourites (bool& changesCutShort);

// Replaces the stored list; true when the settings file holds it.
bool saveFavourites (const juce::StringArray& favourites);

// Stars or un-stars a preset; returns whether it is starred afterwards (on a failed save, whether
// it was before). message is empty unless the call failed, and then names the reason. stored, when
// given, receives the list the call saved, from its one read of the settings file (left alone when
// the call failed).
bool toggleFavourite (const juce::File& preset, juce::String& message, juce::StringArray* stored = nullptr);

// Stars a preset that is not starred; true when this call starred it. A preset starred already
// (perhaps by another instance a moment ago) keeps its star and gives false with no message. stored
// as for toggleFavourite.
bool starFavourite (const juce::File& preset, juce::String& message, juce::StringArray* stored = nullptr);

// Renames or moves a preset or folder (moveToFreePath) and makes its stars follow, both in one
// locked change of the list: no other instance's pruning finds the starred presets gone from their
// old place while the list still names it. A list that cannot be locked, read or saved does not
// stop the move; message then says that the stars stayed behind. Returns whether it moved; stars
// is the number of entries rewritten, or minus the number that cannot follow when the new place
// is outside the bank. stored, when given, receives the list as the settings file holds it
// afterwards, when the call read it under the lock.
bool moveWithFavourites (const juce::File& from, const juce::File& to, int& stars, juce::String& message,
                         std::optional<juce::StringArray>* stored = nullptr);

// Moves a preset or folder to the Trash with remove (which gives whether it moved it) and drops its
// stars once nothing stands at its path any more, in one locked change of the list. The stars are
// recorded as being deleted before remove runs, so a process killed at any moment leaves the stars
// of an entry that is gone for pruning to take however many they are, and keeps those of an entry
// that is still there. A list that cannot be locked, read or saved does not stop the deletion;
// message then says why the stars of a deleted entry stayed. Returns remove's result; stored as for
// moveWithFavourites.
bool trashWithFavourites (const juce::File& entry, const std::function<bool()>& remove, juce::String& message,
                          std::optional<juce::StringArray>* stored = nullptr);

// Removes the stars of a deleted preset or folder; returns how many.
int dropFavourites (const juce::File& deleted, juce::String& message);

// Removes stars of presets that vanished, unless so many vanished that the bank is probably just
// unreachable, and sorts out the moves and deletions cut short; returns how many stars were
// removed. Looks at every star. stored, when given, receives the list as the settings file holds
// it afterwards, from the same read.
int pruneMissingFavourites (bool bankIsPresent, juce::StringArray* stored = nullptr);

// The same for the stars among suspects only (a background pass found their presets missing), with
// the rule on how many may go taken over the whole list: costs about one look per suspect.
int pruneMissingAmong (const juce::StringArray& suspects, juce::StringArray* stored = nullptr);

// Of the starred bank paths, those whose presets neither the index of the bank at root nor the disk
// holds, when pruning would remove them: nothing when the root holds nothing visible or so many are
// missing that the bank is probably unreachable, and nothing once thread is asked to exit. Costs one
// lookup per star and a look at the disk for each one the index lacks; any thread.
juce::StringArray findMissingStars (const juce::StringArray& favourites, const BankIndex& index, const juce::File& root,
                                    const juce::Thread* thread);

// Full paths of the starred presets that exist, in preset-path order: of the stored list, or of a
// list the caller has just read.
juce::StringArray starredPresetFiles();
juce::StringArray starredPresetFiles (const juce::StringArray& favourites);
} // namespace q19p
