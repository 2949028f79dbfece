#pragma once

#include <juce_core/juce_core.h>

// JUCE's XML parser recurses once per nested element (and its XmlElement destructor once more), so
// a stored file or a host's chunk nested a few thousand deep would exhaust the stack. It also has
// two traps: a hex character reference cut off by the end of its text ("&#x" then the end) makes it
// read past the text, and a processing instruction followed by text inside an element makes it
// loop for ever. This scan walks a text exactly as that parser tokenises it (quoted values, comments, CDATA,
// processing instructions, gaps after "<", non-ASCII names, references whose text the parser
// re-reads as elements) without recursion and without building anything, so that a text can be
// refused before the parser sees it.
namespace q19p
{
struct XmlTextScan
{
    int depth = 0;            // the deepest element nesting the parser would reach
    bool trapsParser = false; // the parser would read past its text or never return
    bool declaresDocumentType = false;
    juce::int64 attributeCopies = 0; // about how many characters the parser copies to read the attribute values
};

// Scans text as juce::parseXML would parse it. Stops counting once the depth passes depthLimit, so
// the depth reported is at most depthLimit + 1.
XmlTextScan scanXmlText (const juce::String& text, int depthLimit);
} // namespace q19p
