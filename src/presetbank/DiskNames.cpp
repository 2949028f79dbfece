#include "presetbank/DiskNames.h"

#include <cstring>

namespace q19p
{
namespace
{
constexpr juce::juce_wchar firstRawByte = 0xdc80;
constexpr juce::juce_wchar lastRawByte = 0xdcff;
constexpr juce::juce_wchar rawByteBase = 0xdc00;

bool isContinuation (unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at text (no overlong forms, no surrogates, nothing
// above U+10FFFF), or 0 when the byte there starts none.
size_t sequenceLengthAt (const unsigned char* text, size_t available)
{
    const auto lead = text[0];

    if (lead < 0x80)
        return 1;

    // The range the second byte must lie in, which rules out overlong forms, surrogates and
    // code points above U+10FFFF.
    unsigned char low = 0x80, high = 0xbf;
    size_t length = 0;

    if (lead >= 0xc2 && lead <= 0xdf)      length = 2;
    else if (lead == 0xe0)                 { length = 3; low = 0xa0; }
    else if (lead == 0xed)                 { length = 3; high = 0x9f; }
    else if (lead >= 0xe1 && lead <= 0xef) length = 3;
    else if (lead == 0xf0)                 { length = 4; low = 0x90; }
    else if (lead == 0xf4)                 { length = 4; high = 0x8f; }
    else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
    else                                   return 0;

    if (available < length || text[1] < low || text[1] > high)
        return 0;

    for (size_t k = 2; k < length; ++k)
        if (! isContinuation (text[k]))
            return 0;

    return length;
}

void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char encoded[4];
    const auto end = juce::CharPointer_UTF8 (encoded);
    auto writer = end;
    writer.write (c);
    out.append (encoded, static_cast<size_t> (writer.getAddress() - end.getAddress()));
}

// Surrogates are written by JUCE as three bytes starting with 0xED, so a text without that byte
// holds none, and its UTF-8 is already the name's bytes.
bool mayHoldSurrogates (const juce::String& text)
{
    return std::strchr (text.toRawUTF8(), '\xed') != nullptr;
}
} // namespace

juce::String textOfName (const char* bytes, size_t numBytes)
{
    const auto* text = reinterpret_cast<const unsigned char*> (bytes);
    size_t wellFormed = 0;

    // Most names are text already: their bytes are their UTF-8, with nothing to decode.
    while (wellFormed < numBytes)
    {
        const auto length = sequenceLengthAt (text + wellFormed, numBytes - wellFormed);

        if (length == 0)
            break;

        wellFormed += length;
    }

    if (wellFormed == numBytes)
        return juce::String::fromUTF8 (bytes, static_cast<int> (numBytes));

    std::string decoded (bytes, wellFormed);
    decoded.reserve (numBytes);

    for (size_t i = wellFormed; i < numBytes;)
    {
        if (const auto length = sequenceLengthAt (text + i, numBytes - i); length > 0)
        {
            decoded.append (bytes + i, length);
            i += length;
        }
        else
        {
            appendUtf8 (decoded, rawByteBase + text[i]);
            ++i;
        }
    }

    return juce::String::fromUTF8 (decoded.data(), static_cast<int> (decoded.size()));
}

juce::String textOfName (const char* nulTerminatedBytes)
{
    return nulTerminatedBytes != nullptr ? textOfName (nulTerminatedBytes, std::strlen (nulTerminatedBytes)) : juce::String();
}

std::string bytesOfText (const juce::String& text)
{
    if (! mayHoldSurrogates (text))
        return text.toStdString();

    std::string bytes;

    for (const auto c : text)
    {
        if (c >= firstRawByte && c <= lastRawByte)
            bytes.push_back (static_cast<char> (c - rawByteBase));
        else if (c >= 0xd800 && c <= 0xdfff)
            return {};
        else
            appendUtf8 (bytes, c);
    }

    return bytes;
}

bool holdsRawBytes (const juce::String& text)
{
    if (! mayHoldSurrogates (text))
        return false;

    for (const auto c : text)
        if (c >= firstRawByte && c <= lastRawByte)
            return true;

    return false;
}

bool isRawByte (juce::juce_wchar c)
{
    return c >= firstRawByte && c <= lastRawByte;
}

juce::String readableText (const juce::String& text)
{
    if (! holdsRawBytes (text))
        return text;

    juce::String readable;

    for (const auto c : text)
        readable += (c >= firstRawByte && c <= lastRawByte) ? juce::juce_wchar ('?') : c;

    return readable;
}
} // namespace q19p
