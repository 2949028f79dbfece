#include "presetbank/NaturalOrder.h"

#include <cwctype>

namespace
{
// The tokens' lead bytes, in the order compareNatural gives them; the end of a text sorts first.
constexpr char spaceToken = 1;
constexpr char punctuationToken = 2;
constexpr char numberToken = 3;
constexpr char letterToken = 4;

bool isSpace (unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isDigit (unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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

    // White space before the first character is passed over; a prefix of white space only has an
    // empty key.
    while (i < size && isSpace ((unsigned char) text[i]))
        ++i;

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

        const auto c = (unsigned char) text[i];
        const auto start = i;

        // Beyond ASCII, and ASCII controls that are no white space, the locale decides: not plain.
        if (c >= 0x7f || (c < ' ' && ! isSpace (c)))
            return false;

        if (isSpace (c))
        {
            key.push_back (spaceToken);

            while (i < size && isSpace ((unsigned char) text[i]))
                ++i;
        }
        else if (isDigit (c))
        {
            // A number that starts with 0 is compared digit by digit from the left: not plain.
            if (c == '0')
                return false;

            while (i < size && isDigit ((unsigned char) text[i]))
                ++i;

            if (i - start > 255)
                return false;

            key.push_back (numberToken);
            key.push_back ((char) (i - start)); // more digits, a larger number
            key.append (text.substr (start, i - start));
        }
        else if (isLetter (c))
        {
            // The letter as the locale upper-cases it; a locale that makes it non-ASCII is not plain.
            const auto upper = c >= 'a' ? (unsigned) std::towupper ((wint_t) c) : (unsigned) c;

            if (upper >= 0x80)
                return false;

            key.push_back (letterToken);
            key.push_back ((char) upper);
            ++i;
        }
        else
        {
            key.push_back (punctuationToken);
            key.push_back ((char) c);
            ++i;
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
