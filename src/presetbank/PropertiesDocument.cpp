#include "presetbank/PropertiesDocument.h"

#include "presetbank/PresetFile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace q19p
{
namespace
{
// A cursor over the bytes of a properties document, with the steps of its written form.
class DocumentCursor
{
protected:
    DocumentCursor (const char* bytes, size_t numBytes) : at (bytes), end (bytes + numBytes) {}

    // A reference as JUCE's parser resolves it, from its "&": the five named ones (as JUCE writes
    // them) and character numbers of one to twelve decimal or one to eight hex digits naming a
    // character. Nothing for any other, and the cursor then stands somewhere inside it.
    std::optional<juce::uint32> readReference()
    {
        static constexpr std::pair<const char*, char> named[] { { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' },
                                                                { "&lt;", '<' }, { "&gt;", '>' } };

        for (const auto& [reference, character] : named)
            if (take (reference))
                return static_cast<juce::uint32> (character);

        if (! take ("&#"))
            return {};

        const bool hex = take ("x");
        const int maxDigits = hex ? 8 : 12;
        juce::int64 code = 0;
        int digits = 0;

        for (; at < end && *at != ';'; ++at)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *at)
                                   : (*at >= '0' && *at <= '9' ? *at - '0' : -1);

            if (digit < 0 || ++digits > maxDigits)
                return {};

            code = code * (hex ? 16 : 10) + digit;
        }

        if (at == end || digits == 0 || code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return {};

        ++at;
        return static_cast<juce::uint32> (code);
    }

    static void appendUtf8 (std::string& text, juce::uint32 code)
    {
        char bytes[4];
        const auto length = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) code);
        juce::CharPointer_UTF8 (bytes).write ((juce::juce_wchar) code);
        text.append (bytes, length);
    }

    static juce::String asText (const std::string& bytes)
    {
        return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
    }

    // An attribute's text after its opening quote, up to the closing one, its references resolved;
    // nothing when it is cut off, holds a raw "<" (which JUCE never writes) or a NUL, or a reference
    // that JUCE's parser would not resolve.
    std::optional<std::string> readQuoted()
    {
        std::string text;

        for (;;)
        {
            const auto* run = at;

            while (at < end && *at != '"' && *at != '&' && *at != '<' && *at != 0)
                ++at;

            text.append (run, at);

            if (at == end || *at == '<' || *at == 0)
                return {};

            if (*at == '"')
            {
                ++at;
                return text;
            }

            const auto code = readReference();

            if (! code.has_value())
                return {};

            appendUtf8 (text, *code);
        }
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

// The written form; every step that finds something else gives up, and the reader then answers nothing.
class WrittenForm : private DocumentCursor
{
public:
    WrittenForm (const char* bytes, size_t numBytes) : DocumentCursor (bytes, numBytes) {}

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

        const auto text = readQuoted();
        return text.has_value() ? std::optional<juce::String> (asText (*text)) : std::nullopt;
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
};

// What can be read of a damaged document: each "VALUE" element in the written form, found by its
// start, and of each value the lines that are whole.
class DamagedForm : private DocumentCursor
{
public:
    DamagedForm (const char* bytes, size_t numBytes) : DocumentCursor (bytes, numBytes) {}

    std::vector<SalvagedProperty> read()
    {
        std::vector<SalvagedProperty> found;

        while (seek ("<VALUE"))
            if (auto value = readValue())
                found.push_back (std::move (*value));

        return found;
    }

private:
    // Moves past the next marker; false when there is none.
    bool seek (std::string_view marker)
    {
        const auto found = std::string_view (at, static_cast<size_t> (end - at)).find (marker);

        if (found == std::string_view::npos)
        {
            at = end;
            return false;
        }

        at += found + marker.size();
        return true;
    }

    std::optional<SalvagedProperty> readValue()
    {
        if (! skipWhiteSpace() || ! take ("name=\""))
            return {};

        auto name = readName();
        skipWhiteSpace();

        if (! name.has_value() || ! take ("val=\""))
            return {};

        return readLines (std::move (*name));
    }

    // A name closed by its quote, with nothing damaged in it.
    std::optional<juce::String> readName()
    {
        const auto text = readQuoted();

        if (! text.has_value() || ! isStrictUtf8 (text->data(), text->size()))
            return {};

        return asText (*text);
    }

    // The value up to its closing quote. A line with damaged bytes in it is left out, and so is the
    // last one when the value or its element is cut short. A raw "<", which no writer leaves in a
    // value, ends it there: it may be the start of the next element.
    SalvagedProperty readLines (juce::String name)
    {
        std::string kept, line;
        bool lineIsClean = true, damaged = false, closed = false;

        const auto endLine = [&] (char lineBreak)
        {
            if (lineIsClean && isStrictUtf8 (line.data(), line.size()))
                kept.append (line).push_back (lineBreak);
            else
                damaged = true;

            line.clear();
            lineIsClean = true;
        };

        while (at < end && *at != '<' && ! closed)
        {
            const auto c = *at;

            if (c == '"' || c == 0 || c == '\n' || c == '\r')
            {
                ++at;
                closed = c == '"';
                lineIsClean = lineIsClean && c != 0;

                if (c == '\n' || c == '\r')
                    endLine (c);
            }
            else if (c == '&')
            {
                const auto* reference = at;
                const auto code = readReference();

                if (! code.has_value())
                {
                    at = reference + 1;
                    lineIsClean = false;
                }
                else if (*code == '\n' || *code == '\r')
                {
                    endLine (static_cast<char> (*code));
                }
                else
                {
                    appendUtf8 (line, *code);
                }
            }
            else
            {
                const auto* run = at;

                while (at < end && *at != '"' && *at != '&' && *at != '<' && *at != 0 && *at != '\n' && *at != '\r')
                    ++at;

                line.append (run, at);
            }
        }

        skipWhiteSpace();

        if (closed && take ("/>") && lineIsClean && isStrictUtf8 (line.data(), line.size()))
            kept.append (line);
        else
            damaged = true;

        return { std::move (name), asText (kept), ! damaged };
    }
};
// The characters JUCE's writer leaves as they are in a value; it writes every other as a reference.
bool isLeftAsItIs (unsigned char c)
{
    static const auto table = []
    {
        std::array<bool, 256> left {};

        for (int ascii = 0; ascii < 128; ++ascii)
            left[(size_t) ascii] = (ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z') || (ascii >= '0' && ascii <= '9');

        for (const auto* punctuation = " .,;:-()_+=?!$#@[]/|*%~{}'\\"; *punctuation != 0; ++punctuation)
            left[(unsigned char) *punctuation] = true;

        return left;
    }();

    return table[c];
}

// A value as JUCE's writer escapes it: the five named references for what XML needs, a decimal
// character number for any other character it does not leave as it is (line breaks and everything
// beyond ASCII included).
void appendEscaped (std::string& out, const juce::String& value)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (value.toRawUTF8());

    while (*bytes != 0)
    {
        const auto* run = bytes;

        while (*bytes != 0 && isLeftAsItIs (*bytes))
            ++bytes;

        out.append (reinterpret_cast<const char*> (run), static_cast<size_t> (bytes - run));

        if (*bytes == 0)
            break;

        juce::CharPointer_UTF8 character (reinterpret_cast<const char*> (bytes));
        const auto code = static_cast<juce::uint32> (character.getAndAdvance());
        bytes = reinterpret_cast<const unsigned char*> (character.getAddress());

        switch (code)
        {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '>': out += "&gt;"; break;
            case '<': out += "&lt;"; break;
            default:
            {
                char number[16];
                out.append (number, (size_t) std::snprintf (number, sizeof (number), "&#%u;", (unsigned) code));
                break;
            }
        }
    }
}
} // namespace

std::string writeProperties (const juce::StringPairArray& values)
{
    // JUCE's layout: a header, then each element on a line of its own two spaces in, and an
    // attribute that would start past the 60th character of its element's line on a line of its own.
    constexpr const char* newLine = "\r\n";
    constexpr size_t wrapAfter = 60, valueIndent = 8;

    if (values.size() == 0)
        return std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + newLine + newLine + "<PROPERTIES/>" + newLine;

    size_t expected = 64;

    for (int i = 0; i < values.size(); ++i)
        expected += 32 + values.getAllKeys()[i].getNumBytesAsUTF8() + values.getAllValues()[i].getNumBytesAsUTF8() * 5 / 4;

    std::string out;
    out.reserve (expected);
    out.append ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").append (newLine).append (newLine).append ("<PROPERTIES>");

    for (int i = 0; i < values.size(); ++i)
    {
        out.append (newLine).append ("  <VALUE");
        const auto nameStart = out.size();
        out.append (" name=\"");
        appendEscaped (out, values.getAllKeys()[i]);
        out.push_back ('"');

        if (out.size() - nameStart > wrapAfter)
            out.append (newLine).append (valueIndent, ' ');

        out.append (" val=\"");
        appendEscaped (out, values.getAllValues()[i]);
        out.append ("\"/>");
    }

    return out.append (newLine).append ("</PROPERTIES>").append (newLine);
}

std::optional<PropertyList> readPropertiesAsWritten (const char* bytes, size_t numBytes)
{
    return WrittenForm (bytes, numBytes).read();
}

std::vector<SalvagedProperty> salvageProperties (const char* bytes, size_t numBytes)
{
    return DamagedForm (bytes, numBytes).read();
}
} // namespace q19p
