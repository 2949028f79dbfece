#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// The order of juce::String::compareNatural ignoring case, with each text prepared once, for sorting
// many names. Most names are plain: no number in them starts with 0, and they hold no control
// character and no digit beyond ASCII. A plain name gets a key of bytes whose plain order is the
// natural order: a run of white space, a number, and every other character each become a token that
// sorts as compareNatural sorts them: end < space < a character that is no letter < number < letter;
// numbers by value, characters by the code point the locale upper-cases them to (as UTF-8 bytes, whose
// order is that of code points).
// Two names of which one is not plain are compared by compareNatural itself, so the order is
// compareNatural's for every pair.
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
