#include "presetbank/NaturalOrder.h"

#include <algorithm>

namespace
{
// The tokens' lead bytes, in the order compareNatural gives them; the end of a text sorts first.
constexpr char spaceToken = 1;
constexpr char punctuationToken = 2;
constexpr char numberToken = 3;
constexpr char letterToken = 4;

// White space as compareNatural sees it: beyond ASCII the locale decides.
bool isSpace (juce::juce_wchar c)
{
    return c < 0x80 ? c == ' ' || (c >= 9 && c <= 13) : juce::CharacterFunctions::isWhitespace (c);
}

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

bool isLetter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Character
{
    juce::juce_wchar value = 0; // 0 at the end of the text
    size_t bytes = 0;
};

// The character that starts at byte index of the UTF-8 text.
Character characterAt (std::string_view text, size_t index)
{
    if (index >= text.size())
        return {};

    if ((unsigned char) text[index] < 0x80)
        return { (juce::juce_wchar) text[index], 1 };

    const auto bytes = std::min (text.size() - index, (size_t) juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) 0x10ffff));
    char sequence[5] = {};
    std::copy_n (text.data() + index, bytes, sequence);
    juce::CharPointer_UTF8 at (sequence);
    const auto value = at.getAndAdvance();
    return { value, (size_t) (at.getAddress() - sequence) };
}

void appendUtf8 (std::string& key, juce::juce_wchar c)
{
    if (c < 0x80)
    {
        key.push_back ((char) c);
        return;
    }

    char bytes[5] = {};
    juce::CharPointer_UTF8 out (bytes);
    out.write (c);
    key.append (bytes, (size_t) (out.getAddress() - bytes));
}

int compareTexts (std::string_view a, std::string_view b)
{
    return juce::String::fromUTF8 (a.data(), (int) a.size()).compareNatural (juce::String::fromUTF8 (b.data(), (int) b.size()), false);
}
} // namespace

NaturalKey::NaturalKey (std::string_view utf8, size_t prefixLength) : text (utf8), prefix (utf8.substr (0, prefixLength))
{
    key.reserve (2 * text.size());
    plain = buildPlainKey();
}

bool NaturalKey::buildPlainKey()
{
    const auto size = text.size();
    const auto boundary = prefix.size();
    size_t i = 0;
    auto c = characterAt (text, i);

    // White space before the first character is passed over; a prefix of white space only has an
    // empty key.
    while (i < size && isSpace (c.value))
        c = characterAt (text, i += c.bytes);

    auto prefixRecorded = i >= boundary;

    for (;;)
    {
        if (! prefixRecorded && i == boundary)
        {
            prefixKeyLength = key.size();
            prefixRecorded = true;
        }

        if (i >= size)
            return true;

        const auto start = i;

        // ASCII controls that are no white space and digits beyond ASCII: not plain.
        if ((c.value < ' ' && ! isSpace (c.value)) || c.value == 0x7f || (c.value >= 0x80 && juce::CharacterFunctions::isDigit (c.value)))
            return false;

        if (isSpace (c.value))
        {
            key.push_back (spaceToken);

            while (i < size && isSpace (c.value))
                c = characterAt (text, i += c.bytes);
        }
        else if (isDigit (c.value))
        {
            // A number that starts with 0 is compared digit by digit from the left: not plain.
            if (c.value == '0')
                return false;

            while (i < size && isDigit ((unsigned char) text[i]))
                ++i;

            if (i - start > 255)
                return false;

            key.push_back (numberToken);
            key.push_back ((char) (i - start)); // more digits, a larger number
            key.append (text.substr (start, i - start));
            c = characterAt (text, i);
        }
        else
        {
            // Any other character as the locale upper-cases it, letters and digits after the rest,
            // each group by code point: the order of UTF-8 bytes is that of code points.
            const auto upper = c.value < 0x80 && ! isLetter (c.value) ? c.value : juce::CharacterFunctions::toUpperCase (c.value);
            const auto isLetterOrDigit = upper < 0x80 ? isLetter (upper) : juce::CharacterFunctions::isLetterOrDigit (upper);
            key.push_back (isLetterOrDigit ? letterToken : punctuationToken);
            appendUtf8 (key, upper);
            c = characterAt (text, i += c.bytes);
        }

        // The prefix must end where a token does; else its key would be no prefix of this one.
        if (! prefixRecorded && i > boundary)
            return false;
    }
}

int NaturalKey::compare (const NaturalKey& other) const
{
    if (plain && other.plain)
        return key.compare (other.key);

    return compareTexts (text, other.text);
}

int NaturalKey::comparePrefixes (const NaturalKey& other) const
{
    if (plain && other.plain)
        return std::string_view (key).substr (0, prefixKeyLength).compare (std::string_view (other.key).substr (0, other.prefixKeyLength));

    return compareTexts (prefix, other.prefix);
}
