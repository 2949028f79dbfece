#include "presetbank/XmlTextScan.h"

#include <cstring>
#include <vector>

namespace q19p
{
namespace
{
using Cursor = juce::String::CharPointerType;
using Ascii = juce::CharPointer_ASCII;

// The parser's name characters: below U+00A0 the ASCII letters, digits and "_-:."; above it
// whatever the C library calls a letter or a digit.
bool isNameCharacter (juce::juce_wchar c)
{
    if (c < 0xa0)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';

    return juce::CharacterFunctions::isLetterOrDigit (c);
}

Cursor endOfName (Cursor p)
{
    while (isNameCharacter (*p))
        ++p;

    return p;
}

// The parser's steps, each mirrored with the same cursor moves, in an explicit stack of frames
// instead of its recursion: a frame is an element whose content is being read, or the text of a
// reference that the parser reads as elements in the middle of a text run.
class Scanner
{
public:
    explicit Scanner (int limit) : depthLimit (limit) {}

    XmlTextScan run (const juce::String& text)
    {
        if (text.isEmpty())
            return result;

        input = text.getCharPointer();

        if (readProlog())
            readElement();

        while (! frames.empty() && ! stopped)
            step();

        return result;
    }

private:
    enum class Start { none, closed, open };

    struct Frame
    {
        bool isReference = false; // else an element's content
        bool inTextRun = false;
        Cursor textRunStart { nullptr };
        Cursor resumeAt { nullptr };
        bool resumeOutOfData = false;
    };

    // The header and a document type declaration; false when the parser would read no element.
    bool readProlog()
    {
        skipWhiteSpace();

        if (juce::CharacterFunctions::compareUpTo (input, Ascii ("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find (input, Ascii ("?>"));

            if (headerEnd.isEmpty())
                return false;

            input = headerEnd + 2;
            skipWhiteSpace();
        }

        if (juce::CharacterFunctions::compareUpTo (input, Ascii ("<!DOCTYPE"), 9) == 0)
        {
            result.declaresDocumentType = true;
            return false;
        }

        return true;
    }

    void step()
    {
        if (frames.back().isReference)
            stepReference();
        else if (frames.back().inTextRun)
            stepTextRun();
        else
            stepContent();
    }

    void stepReference()
    {
        if (! readElement())
            closeReference();
    }

    // One turn of the loop that reads an element's content.
    void stepContent()
    {
        const auto beforeWhiteSpace = input;
        skipWhiteSpace();

        if (outOfData)
            return closeElement();

        if (*input != '<')
        {
            input = beforeWhiteSpace;
            frames.back().inTextRun = true;
            frames.back().textRunStart = input;
            return;
        }

        const auto next = input[1];

        if (next == '/')
        {
            if (const auto end = input.indexOf ((juce::juce_wchar) '>'); end >= 0)
                input += end + 1;

            return closeElement();
        }

        if (next == '!' && juce::CharacterFunctions::compareUpTo (input + 2, Ascii ("[CDATA["), 7) == 0)
            return skipCData();

        if (! readElement())
            closeElement();
    }

    // Text between elements, up to the next "<" that is no comment; a reference whose text starts
    // with "<" is read as elements before the run goes on. The parser starts a run where the white
    // space before it started, so a run that ends where it began (a processing instruction, which
    // only the white-space step skips, then text) is started again for ever.
    void stepTextRun()
    {
        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (! startsComment())
                {
                    if (input == frames.back().textRunStart)
                        return trap();

                    frames.back().inTextRun = false;
                    return;
                }

                input += 4;
                const auto end = input.indexOf (Ascii ("-->"));

                if (end < 0)
                {
                    outOfData = true;
                    return closeElement();
                }

                input += end + 3;
                continue;
            }

            if (c == 0)
            {
                outOfData = true;
                return closeElement();
            }

            if (c == '&')
            {
                juce::String reference;

                if (! readReference (reference))
                    return;

                if (reference.startsWithChar ('<') && reference[1] != 0)
                    return openReference (std::move (reference));

                continue;
            }

            while (*input != '<' && *input != '&' && *input != 0)
                ++input;
        }
    }

    void skipCData()
    {
        input += 9;

        for (;; ++input)
        {
            if (*input == 0)
            {
                outOfData = true;
                return;
            }

            if (*input == ']' && input[1] == ']' && input[2] == '>')
            {
                input += 3;
                return;
            }
        }
    }

    // One element where the parser expects one, its content read in a frame of its own; false when
    // no element starts there, which ends the loop that expected it.
    bool readElement()
    {
        const auto start = startElement();

        if (start == Start::open)
            openElement();

        return start != Start::none;
    }

    // The part of reading an element up to its content: its name and attributes.
    Start startElement()
    {
        skipWhiteSpace();

        if (outOfData || *input != '<')
            return Start::none;

        ++input;
        auto nameEnd = endOfName (input);

        if (nameEnd == input)
        {
            skipWhiteSpace(); // the parser allows a gap after "<"
            nameEnd = endOfName (input);

            if (nameEnd == input)
                return Start::none;
        }

        input = nameEnd;

        if (! countElement())
            return Start::none;

        for (;;)
        {
            skipWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Start::closed;
            }

            if (c == '>')
            {
                ++input;
                return Start::open;
            }

            if (! isNameCharacter (c))
                return Start::closed;

            input = endOfName (input);
            skipWhiteSpace();

            if (readNextChar() != '=')
                return Start::closed;

            skipWhiteSpace();

            if (*input != '"' && *input != '\'')
                return Start::closed;

            if (! readQuotedValue())
                return Start::none;
        }
    }

    bool countElement()
    {
        const auto level = openElements + 1;
        result.depth = juce::jmax (result.depth, level);

        if (level <= depthLimit)
            return true;

        stopped = true;
        return false;
    }

    void openElement()
    {
        frames.push_back ({});
        ++openElements;
    }

    void closeElement()
    {
        frames.pop_back();
        --openElements;
    }

    void openReference (juce::String text)
    {
        Frame frame;
        frame.isReference = true;
        frame.resumeAt = input;
        frame.resumeOutOfData = outOfData;
        frames.push_back (frame);

        referenceTexts.push_back (std::move (text));
        input = referenceTexts.back().getCharPointer();
        outOfData = false;
    }

    void closeReference()
    {
        input = frames.back().resumeAt;
        outOfData = frames.back().resumeOutOfData;
        frames.pop_back();
        referenceTexts.pop_back();
    }

    // The parser appends each run and each reference of a value to a string that it copies whole
    // at every append: a value costs about its length times its references.
    bool readQuotedValue()
    {
        const auto* start = input.getAddress();
        juce::int64 references = 0;
        const auto read = readQuotedValue (references);
        result.attributeCopies += (references + 1) * static_cast<juce::int64> (input.getAddress() - start);
        return read;
    }

    bool readQuotedValue (juce::int64& references)
    {
        const auto quote = readNextChar();

        while (! outOfData)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            --input;

            if (c == '&')
            {
                juce::String ignored;
                ++references;

                if (! readReference (ignored))
                    return false;

                continue;
            }

            for (;; ++input)
            {
                if (*input == quote)
                {
                    ++input;
                    return true;
                }

                if (*input == '&')
                    break;

                if (*input == 0)
                {
                    outOfData = true;
                    break;
                }
            }
        }

        return true;
    }

    // A reference after "&": the five named ones, a character number, or a name up to the next
    // ";" that the parser, knowing no entities, takes as its own text. False when the parser would
    // step past the end of its text, which stops the scan.
    bool readReference (juce::String& text)
    {
        ++input;

        for (const auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (named);

            if (input.compareIgnoreCaseUpTo (Ascii (named), length) == 0)
            {
                input += length;
                return true;
            }
        }

        if (*input == '#')
        {
            ++input;

            if (*input == 'x' || *input == 'X')
                return skipHexNumber();

            if (*input >= '0' && *input <= '9')
                skipDecimalNumber();

            return true;
        }

        const auto end = input.indexOf ((juce::juce_wchar) ';');

        if (end < 0)
        {
            outOfData = true;
            return true;
        }

        text = juce::String (input, (size_t) end);
        input += end + 1;
        return true;
    }

    // The parser stops at the first character that is no hex digit, or after eight digits, and then
    // always steps over one character more: past the end when the text ends there.
    bool skipHexNumber()
    {
        ++input;

        for (int digits = 0; *input != ';'; ++input)
        {
            if (juce::CharacterFunctions::getHexDigitValue (*input) < 0 || ++digits > 8)
            {
                if (*input == 0)
                {
                    trap();
                    return false;
                }

                break;
            }
        }

        ++input;
        return true;
    }

    void skipDecimalNumber()
    {
        for (int digits = 0;; ++input)
        {
            if (*input == 0)
                return;

            if (*input == ';' || ++digits > 12)
                break;
        }

        ++input;
    }

    void trap()
    {
        result.trapsParser = true;
        stopped = true;
    }

    juce::juce_wchar readNextChar()
    {
        const auto c = input.getAndAdvance();

        if (c == 0)
        {
            outOfData = true;
            --input;
        }

        return c;
    }

    bool startsComment() const
    {
        return input[1] == '!' && input[2] == '-' && input[3] == '-';
    }

    // White space, comments and processing instructions.
    void skipWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }

            if (*input != '<')
                return;

            const bool comment = startsComment();

            if (! comment && input[1] != '?')
                return;

            input += comment ? 4 : 2;
            const auto end = input.indexOf (Ascii (comment ? "-->" : "?>"));

            if (end < 0)
            {
                outOfData = true;
                return;
            }

            input += end + (comment ? 3 : 2);
        }
    }

    const int depthLimit;
    XmlTextScan result;
    Cursor input { nullptr };
    bool outOfData = false;
    bool stopped = false;
    int openElements = 0;
    std::vector<Frame> frames;
    std::vector<juce::String> referenceTexts;
};
} // namespace

XmlTextScan scanXmlText (const juce::String& text, int depthLimit)
{
    return Scanner (depthLimit).run (text);
}
} // namespace q19p
