#include "presetbank/PropertiesDocument.h"

#include <cstring>
#include <string>

namespace q19p
{
namespace
{
// A cursor over the bytes; every step that finds something other than the written form gives up,
// and the reader then answers nothing.
class WrittenForm
{
public:
    WrittenForm (const char* bytes, size_t numBytes) : at (bytes), end (bytes + numBytes) {}

    std::optional<PropertyList> read()
    {
        PropertyList values;
        skipWhiteSpace();

        if (startsWith ("<?xml") && ! skipHeader())
            return {};

        skipWhiteSpace();

        if (! take ("<PROPERTIES"))
            return {};

        if (! take ("/>"))
        {
            if (! take (">"))
                return {};

            for (skipWhiteSpace(); ! take ("</PROPERTIES>"); skipWhiteSpace())
            {
                auto value = readValue();

                if (! value)
                    return {};

                values.push_back (std::move (*value));
            }
        }

        skipWhiteSpace();
        return at == end ? std::optional<PropertyList> (std::move (values)) : std::nullopt;
    }

private:
    // <VALUE name="..." val="..."/>, with white space between the parts as JUCE allows it.
    std::optional<std::pair<juce::String, juce::String>> readValue()
    {
        if (! take ("<VALUE") || ! skipWhiteSpace())
            return {};

        auto name = readAttribute ("name=\"");
        skipWhiteSpace();
        auto value = readAttribute ("val=\"");
        skipWhiteSpace();

        if (! name || ! value || ! take ("/>"))
            return {};

        return std::make_pair (std::move (*name), std::move (*value));
    }

    // The value after the attribute's name, equals sign and opening quote, up to the closing quote.
    std::optional<juce::String> readAttribute (const char* opening)
    {
        if (! take (opening))
            return {};

        std::string text;

        for (;;)
        {
            const auto* run = at;

            while (at < end && *at != '"' && *at != '&' && *at != '<' && *at != 0)
                ++at;

            text.append (run, at);

            if (at == end || *at == '<' || *at == 0)
                return {}; // cut off, or a raw "<" that JUCE never writes

            if (*at == '"')
            {
                ++at;
                return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
            }

            if (! readReference (text))
                return {};
        }
    }

    // A reference as JUCE's parser resolves it: the five named ones (as JUCE writes them) and
    // character numbers of one to twelve decimal or one to eight hex digits naming a character.
    bool readReference (std::string& text)
    {
        static constexpr std::pair<const char*, char> named[] { { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' },
                                                                { "&lt;", '<' }, { "&gt;", '>' } };

        for (const auto& [reference, character] : named)
        {
            if (take (reference))
            {
                text += character;
                return true;
            }
        }

        if (! take ("&#"))
            return false;

        const bool hex = take ("x");
        const int maxDigits = hex ? 8 : 12;
        juce::int64 code = 0;
        int digits = 0;

        for (; at < end && *at != ';'; ++at)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *at)
                                   : (*at >= '0' && *at <= '9' ? *at - '0' : -1);

            if (digit < 0 || ++digits > maxDigits)
                return false;

            code = code * (hex ? 16 : 10) + digit;
        }

        if (at == end || digits == 0 || code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        ++at;
        appendUtf8 (text, static_cast<juce::uint32> (code));
        return true;
    }

    static void appendUtf8 (std::string& text, juce::uint32 code)
    {
        char bytes[4];
        const auto length = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) code);
        juce::CharPointer_UTF8 (bytes).write ((juce::juce_wchar) code);
        text.append (bytes, length);
    }

    // The header up to the first "?>", as JUCE skips it; a "<" in it is not the written form.
    bool skipHeader()
    {
        for (at += 5; at + 1 < end; ++at)
        {
            if (*at == '<' || *at == 0)
                return false;

            if (at[0] == '?' && at[1] == '>')
            {
                at += 2;
                return true;
            }
        }

        return false;
    }

    // Spaces, tabs and line breaks; true when there was at least one.
    bool skipWhiteSpace()
    {
        const auto* start = at;

        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
            ++at;

        return at != start;
    }

    bool startsWith (const char* text) const
    {
        const auto length = std::strlen (text);
        return static_cast<size_t> (end - at) >= length && std::memcmp (at, text, length) == 0;
    }

    bool take (const char* text)
    {
        if (! startsWith (text))
            return false;

        at += std::strlen (text);
        return true;
    }

    const char* at;
    const char* const end;
};
} // namespace

std::optional<PropertyList> readPropertiesAsWritten (const char* bytes, size_t numBytes)
{
    return WrittenForm (bytes, numBytes).read();
}
} // namespace q19p
