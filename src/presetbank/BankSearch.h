#pragma once

#include "presetbank/BankExclusions.h"
#include "presetbank/BankIndex.h"

#include <juce_core/juce_core.h>

// Search over the bank's snapshot: every word must match; a word starting with "#" matches tags
// only, any other word the preset's name, folder, description and tags. Matching is done on folded
// text, so case, accents and typographic punctuation never matter.
namespace q19p
{
constexpr int maxSearchRows = 500;

// Lower case without accents, typographic quotes, dashes and no-break spaces reduced to ASCII;
// the one folding wherever the bank is searched or tags are compared. Pure; safe on any thread.
juce::String foldForSearch (const juce::String& text);

// The folded text split at spaces, tabs and line breaks, empty pieces dropped, order and duplicates kept.
juce::StringArray searchWords (const juce::String& text);

// Whether the entry matches every word (words as searchWords gives them).
bool matchesSearch (const BankIndex::Entry& entry, const juce::StringArray& words);

struct SearchResult
{
    juce::StringArray rows; // paths of the first maxSearchRows matches, in index order
    int matchCount = 0;     // all matches
};

// The matches in index (null: nothing matches yet) that are not excluded; with favourites (the
// browser's favourites list of bank paths), only presets on that list.
SearchResult searchBank (const BankIndex* index, const juce::StringArray& words, const BankExclusions& exclusions,
                         const juce::StringArray* favourites);
} // namespace q19p
