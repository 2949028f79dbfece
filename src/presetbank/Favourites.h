#pragma once

#include <juce_core/juce_core.h>

// The starred presets: bank paths, one per line, under the key "favourites" of the global settings
// file. Every operation is one locked read-change-write of that file, so all instances on the
// machine share one list and none loses another's change.
namespace q19p
{
// True when entry is bankPath or lies below it.
bool isSameOrInside (const juce::String& entry, const juce::String& bankPath);

// The stored list without empty lines and duplicates, in stored order.
juce::StringArray loadFavourites();

// Replaces the stored list; true when the settings file holds it.
bool saveFavourites (const juce::StringArray& favourites);

// Stars or un-stars a preset; returns whether it is starred afterwards (on a failed save, whether
// it was before). message is empty unless the call failed.
bool toggleFavourite (const juce::File& preset, juce::String& message);

// Stars a preset that is not starred; true when this call starred it. A preset starred already
// (perhaps by another instance a moment ago) keeps its star and gives false with no message.
bool starFavourite (const juce::File& preset, juce::String& message);

// Renames or moves a preset or folder (moveToFreePath) and makes its stars follow, both in one
// locked change of the list: no other instance's pruning finds the starred presets gone from their
// old place while the list still names it. A list that cannot be locked, read or saved does not
// stop the move; message then says that the stars stayed behind. Returns whether it moved; stars
// is the number of entries rewritten, or minus the number that cannot follow when the new place
// is outside the bank.
bool moveWithFavourites (const juce::File& from, const juce::File& to, int& stars, juce::String& message);

// Removes the stars of a deleted preset or folder; returns how many.
int dropFavourites (const juce::File& deleted, juce::String& message);

// Removes stars of presets that vanished, unless so many vanished that the bank is probably just
// unreachable; returns how many were removed.
int pruneMissingFavourites (bool bankIsPresent);

// Full paths of the starred presets that exist, in preset-path order.
juce::StringArray starredPresetFiles();
} // namespace q19p
