#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Names on Linux are bytes, and a folder copied from an old archive or another system may hold
// names that are not UTF-8; the bank works with text. A name becomes text byte for byte: each
// UTF-8 sequence as its character, each other byte b as the code point U+DC00 + b (U+DC80 to
// U+DCFF, a lone surrogate, which no text holds). Every name so has one text and every such text
// one name, and the entry that is listed is always the entry that is acted on. Such a text must
// never reach a stored document or the screen: readableText is the form for both.
namespace q19p
{
// The text of a name (or path) as the system gives it.
juce::String textOfName (const char* bytes, size_t numBytes);
juce::String textOfName (const char* nulTerminatedBytes);

// The bytes that the system is given for a text: the reverse of textOfName. Empty for a text that
// no name can have made (any other surrogate): the empty path names nothing, so a call fails.
std::string bytesOfText (const juce::String& text);

// Whether the text holds a byte that is not text.
bool holdsRawBytes (const juce::String& text);

// Whether the character stands for a byte that is not text.
bool isRawByte (juce::juce_wchar c);

// The text as it is shown and stored: each byte that is not text stands as "?", a character no
// name typed in the browser may hold.
juce::String readableText (const juce::String& text);
} // namespace q19p
