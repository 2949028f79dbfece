#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// One preset as stored and applied: read from and written to preset files by the bank, applied to
// and captured from the parameters by the processor, kept in the A/B slots.
struct PresetData
{
    juce::String name;
    juce::String description;
    juce::StringArray tags;
    int fmt = 1;
    bool hasRole = false;
    int role = 0; // 1..4 when hasRole, else 0
    std::map<juce::String, float> values;       // parameter id -> plain value, ordered by id
    std::map<juce::String, juce::String> extras; // known extra key -> value text
};

// Where a preset came from: the file (empty when the state came from no file), its display name and
// the file's last-write time in milliseconds since 1970 (0 when none was recorded).
struct PresetIdentity
{
    juce::String path;
    juce::String name;
    juce::int64 lastWriteMs = 0;
};

// The presets before and after the one last loaded, in the view it was loaded from: the key of that
// view ("walk" for the bank's folder order, "*" for Favorites, "?" and the text for a search) and
// their full paths (empty where there is none). The preset bar's arrows go there once the loaded
// preset's file is gone.
struct WalkNeighbours
{
    juce::String previous;
    juce::String next;
    juce::String view;
};

// The state just before the last preset load from the bank, so that the load can be undone.
struct GoBackRecord
{
    bool present = false;
    PresetData preset;
    juce::String name;
    juce::String path;
    juce::int64 lastWriteMs = 0;
};

// The path a remembered file has after oldFile was renamed or moved to newFile: newFile itself,
// or the same place below newFile for a file inside oldFile; empty for any other path.
juce::String followRenamedPath (const juce::String& path, const juce::File& oldFile, const juce::File& newFile);

// An EXTRA key that a preset carries through a read and a write besides name, note, tags, version
// and width. A carried key is taken from the Default on disk when the Default is rewritten.
struct KnownExtraKey
{
    juce::String key;
    bool carry = false;
};

// The known extra keys in their fixed order; built once, thread-safe.
const std::vector<KnownExtraKey>& knownExtraKeys();

// "MID", "SIDE", "L", "R" for roles 1..4, "NONE" for anything else.
juce::String roleName (int role);

// The text with its first character upper-cased; an empty text stays empty.
juce::String capitalizeFirstLetter (const juce::String& text);

// Three-way natural, case-ignoring order of two preset paths, component by component; preset file
// names are compared without their extension first, so "B" sorts before "B C".
int comparePresetPaths (const juce::String& a, const juce::String& b);

// The components of a path as comparePresetPaths sees them: either separator ends one, so a path
// keeps its order whichever system wrote it.
juce::StringArray presetPathParts (const juce::String& path);

// comparePresetPaths on paths split once beforehand, for sorting many paths.
int comparePresetPathParts (const juce::StringArray& partsA, const juce::StringArray& partsB);

// The indices of the paths in comparePresetPaths' order, splitting each path once; a merge sort, so
// paths that compare equal keep their places.
std::vector<int> presetPathOrder (const juce::StringArray& paths);

// Sorts paths into comparePresetPaths' order, splitting each path once. A merge sort: that order is
// not transitive for every set of names, and std::sort may then read outside its range.
void sortPresetPaths (juce::StringArray& paths);

// Sorts the paths of entries of one folder into comparePresetPaths' order, preparing each name once
// (NaturalKey): a folder of many thousands of presets sorts in a few milliseconds.
void sortPathsOfOneFolder (juce::StringArray& paths);

// The indices of the paths of entries of one folder in the order sortPathsOfOneFolder gives them.
std::vector<int> presetPathOrderOfOneFolder (const juce::StringArray& paths);

// The limiter release of data written before the release law changed.
float migrateLimiterRelease (bool limiterOn, bool hasValue, double oldValue);
