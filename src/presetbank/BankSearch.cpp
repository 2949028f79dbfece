#include "presetbank/BankSearch.h"

#include "presetbank/BankPaths.h"

#include <array>
#include <clocale>
#include <cwctype>
#include <unordered_set>
#include <wctype.h>

namespace q19p
{
namespace
{
constexpr juce::juce_wchar firstLatinLetter = 0xc0;
constexpr juce::juce_wchar lastLatinLetter = 0x17f;

struct BaseLetterRange
{
    juce::juce_wchar first, last;
    char letter;
};

// The base letters of Latin-1 and Latin Extended-A; the ligatures and ß are handled before.
constexpr BaseLetterRange baseLetterRanges[] {
    { 0xc0, 0xc5, 'a' }, { 0xe0, 0xe5, 'a' }, { 0x100, 0x105, 'a' },
    { 0xc7, 0xc7, 'c' }, { 0xe7, 0xe7, 'c' }, { 0x106, 0x10d, 'c' },
    { 0xd0, 0xd0, 'd' }, { 0xf0, 0xf0, 'd' }, { 0x10e, 0x111, 'd' },
    { 0xc8, 0xcb, 'e' }, { 0xe8, 0xeb, 'e' }, { 0x112, 0x11b, 'e' },
    { 0x11c, 0x123, 'g' },
    { 0x124, 0x127, 'h' },
    { 0xcc, 0xcf, 'i' }, { 0xec, 0xef, 'i' }, { 0x128, 0x131, 'i' },
    { 0x132, 0x135, 'j' },
    { 0x136, 0x138, 'k' },
    { 0x139, 0x142, 'l' },
    { 0xd1, 0xd1, 'n' }, { 0xf1, 0xf1, 'n' }, { 0x143, 0x14b, 'n' },
    { 0xd2, 0xd6, 'o' }, { 0xd8, 0xd8, 'o' }, { 0xf2, 0xf6, 'o' }, { 0xf8, 0xf8, 'o' }, { 0x14c, 0x151, 'o' },
    { 0x154, 0x159, 'r' },
    { 0x15a, 0x161, 's' }, { 0x17f, 0x17f, 's' },
    { 0xde, 0xde, 't' }, { 0xfe, 0xfe, 't' }, { 0x162, 0x167, 't' },
    { 0xd9, 0xdc, 'u' }, { 0xf9, 0xfc, 'u' }, { 0x168, 0x173, 'u' },
    { 0x174, 0x175, 'w' },
    { 0xdd, 0xdd, 'y' }, { 0xfd, 0xfd, 'y' }, { 0xff, 0xff, 'y' }, { 0x176, 0x178, 'y' },
    { 0x179, 0x17e, 'z' },
};

// For each code point from U+00C0 to U+017F its base letter, or 0 where the code point stays as it is.
using BaseLetterTable = std::array<char, lastLatinLetter - firstLatinLetter + 1>;

const BaseLetterTable& baseLetters()
{
    static const auto table = []
    {
        BaseLetterTable letters {};

        for (const auto& range : baseLetterRanges)
            for (auto c = range.first; c <= range.last; ++c)
                letters[static_cast<size_t> (c - firstLatinLetter)] = range.letter;

        return letters;
    }();

    return table;
}

// The host's locale must not decide what a search finds (in the "C" locale towlower leaves every
// letter beyond ASCII alone), so letters outside the table are lower-cased by the Unicode mapping
// of the C.UTF-8 locale, and by the process locale only where that one is missing.
juce::juce_wchar simpleLowerCase (juce::juce_wchar c)
{
    static const auto unicode = ::newlocale (LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t> (nullptr));

    return static_cast<juce::juce_wchar> (unicode != nullptr ? ::towlower_l (static_cast<wint_t> (c), unicode)
                                                             : ::towlower (static_cast<wint_t> (c)));
}

// × and ÷ are the only code points of the range without a base letter; they stay unchanged.
juce::juce_wchar baseLetterOr (juce::juce_wchar c)
{
    const auto letter = baseLetters()[static_cast<size_t> (c - firstLatinLetter)];
    return letter != 0 ? static_cast<juce::juce_wchar> (letter) : c;
}

// Appends the folded form of one code point.
void foldCodePoint (juce::juce_wchar c, std::vector<juce::juce_wchar>& out)
{
    const auto add = [&out] (const char* text)
    {
        while (*text != 0)
            out.push_back (static_cast<juce::juce_wchar> (*text++));
    };

    if (c < 0x80)
        out.push_back (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    else if (c == 0xdf)
        add ("ss");
    else if (c == 0xc6 || c == 0xe6)
        add ("ae");
    else if (c == 0x152 || c == 0x153)
        add ("oe");
    else if (c >= firstLatinLetter && c <= lastLatinLetter)
        out.push_back (baseLetterOr (c));
    else if (c == 0x2018 || c == 0x2019 || c == 0x201b)
        out.push_back ('\'');
    else if (c == 0x201c || c == 0x201d || c == 0x201e)
        out.push_back ('"');
    else if ((c >= 0x2010 && c <= 0x2015) || c == 0x2212)
        out.push_back ('-');
    else if (c == 0xa0 || c == 0x2007 || c == 0x202f)
        out.push_back (' ');
    else if (c >= 0x10000)
        out.push_back (c);
    else
        out.push_back (simpleLowerCase (c));
}

bool matchesWord (const BankIndex::Entry& entry, const juce::String& word)
{
    if (! word.startsWithChar ('#'))
        return entry.searchText.contains (word);

    const auto tag = word.substring (1);

    if (entry.foldedTags.isEmpty())
        return false;

    if (tag.isEmpty())
        return true;

    for (const auto& folded : entry.foldedTags)
        if (folded.contains (tag))
            return true;

    return false;
}

// The favourites list as a set of lower-cased bank paths, so that each entry costs one lookup.
class FavouriteFilter
{
public:
    explicit FavouriteFilter (const juce::StringArray& favourites)
        : root (juce::File::addTrailingSeparator (getBankRoot().getFullPathName()))
    {
        for (const auto& bankPath : favourites)
            lowerCasePaths.insert (bankPath.toLowerCase());
    }

    // The entry's bank path must be on the list ignoring case. The path relative to the root is
    // only the candidate: bankPathOf, which also refuses links out of the bank, decides.
    bool holds (const juce::String& path) const
    {
        if (root.length() < 2 || ! path.startsWith (root)
            || lowerCasePaths.count (path.substring (root.length()).toLowerCase()) == 0)
            return false;

        const auto bankPath = bankPathOf (juce::File (path));
        return bankPath.isNotEmpty() && lowerCasePaths.count (bankPath.toLowerCase()) != 0;
    }

private:
    juce::String root;
    std::unordered_set<juce::String, PresetPathHash> lowerCasePaths;
};
} // namespace

juce::String foldForSearch (const juce::String& text)
{
    std::vector<juce::juce_wchar> folded;
    folded.reserve (static_cast<size_t> (text.length()) + 8);

    for (auto c = text.getCharPointer(); ! c.isEmpty();)
        foldCodePoint (c.getAndAdvance(), folded);

    folded.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (folded.data()));
}

juce::StringArray searchWords (const juce::String& text)
{
    juce::StringArray words;

    for (const auto& piece : juce::StringArray::fromTokens (foldForSearch (text), " \t\r\n", {}))
        if (const auto word = piece.trim(); word.isNotEmpty())
            words.add (word);

    return words;
}

bool matchesSearch (const BankIndex::Entry& entry, const juce::StringArray& words)
{
    for (const auto& word : words)
        if (! matchesWord (entry, word))
            return false;

    return true;
}

SearchResult searchBank (const BankIndex* index, const juce::StringArray& words, const BankExclusions& exclusions,
                         const juce::StringArray* favourites)
{
    SearchResult result;

    if (index == nullptr)
        return result;

    const auto filter = favourites != nullptr ? std::make_unique<FavouriteFilter> (*favourites) : nullptr;

    for (const auto& entry : index->entries)
    {
        if (exclusions.isExcluded (entry.path) || (filter != nullptr && ! filter->holds (entry.path))
            || ! matchesSearch (entry, words))
            continue;

        ++result.matchCount;

        if (result.rows.size() < maxSearchRows)
            result.rows.add (entry.path);
    }

    return result;
}
} // namespace q19p
