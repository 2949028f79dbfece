#pragma once

#include "presetbank/FileOperations.h"

#include <juce_data_structures/juce_data_structures.h>

// What the global settings file holds, read once, in one pass over at most its first 16 MB: no form
// of it, whole or damaged, costs more than a few passes over its bytes.
struct SettingsFileContents
{
    enum class State
    {
        whole,     // as a writer of it left it; nothing there and an empty file hold no values
        damaged,   // not whole (cut short, bytes that are not text, not a regular file...): values holds what was whole
        unreadable // a regular file that could not be read (systemError says why): nothing may be written over it
    };

    State state = State::whole;
    juce::PropertySet values;
    int systemError = 0;

    // Of a damaged file: the stars and the other keys that were kept, and the entry as it was read.
    int keptStars = 0;
    int keptOthers = 0;
    q19p::FileVersion version;
};

// The file at the path, read as above: the form every writer of it uses in one pass; any other form
// through JUCE's parser behind its guards, when that costs no more than a few passes too; and what
// is not whole through a reader that keeps every value whose name is whole, of a list of stars or
// records every line that is whole, and of any other value only the whole value.
SettingsFileContents readSettingsFileContents (const juce::File& file);

// The values of a document as a property set: each key once, with the last value given for it. Costs
// about one lookup per key, however many keys there are.
void storeProperties (juce::PropertySet& set, const std::vector<std::pair<juce::String, juce::String>>& values);
