#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// The order of juce::String::compareNatural ignoring case, with each text prepared once, for sorting
// many names. Most names are plain: ASCII whose letters upper-case to ASCII and whose numbers do not
// start with 0. A plain name gets a key of bytes whose plain order is the natural order: a run of white
// space, a punctuation character, a number and a letter each become a token that sorts as
// compareNatural sorts them (end < space < punctuation < number < letter; numbers by value, letters
// ignoring case). Two names of which one is not plain are compared by compareNatural itself, so the
// order is compareNatural's for every pair.
class NaturalKey
{
public:
    // The UTF-8 text, which must outlive the key, and the length of its prefix in bytes (a file's
    // name without its extension), which compares on its own.
    NaturalKey (std::string_view utf8, size_t prefixLength);
    explicit NaturalKey (std::string_view utf8) : NaturalKey (utf8, utf8.size()) {}

    // Negative, zero or positive as compareNatural of the two texts, ignoring case.
    int compare (const NaturalKey& other) const;

    // The same for the two prefixes.
    int comparePrefixes (const NaturalKey& other) const;

private:
    bool buildPlainKey();

    std::string_view text, prefix;
    std::string key;
    size_t prefixKeyLength = 0;
    bool plain = false;
};
