#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace q19p
{
using PropertyList = std::vector<std::pair<juce::String, juce::String>>;

// The keys and values of a properties document (strict UTF-8 bytes) in the form juce::PropertiesFile
// and juce::XmlElement write it: an optional "<?xml ...?>" header, the element "PROPERTIES" and in it
// "VALUE" elements, each with a "name" and a "val" attribute in double quotes; each value exactly as
// juce::parseXML reads it. JUCE's parser copies an attribute's whole text again for every reference
// in it, so a value of many lines (a line break is stored as "&#10;") costs the square of its length
// there; this reads the document in one pass. Nothing for a text in any other form (a comment,
// another element or attribute, a value stored as an element, a reference other than the five named
// ones and character numbers, a NUL): JUCE's parser, behind its guards, reads those.
std::optional<PropertyList> readPropertiesAsWritten (const char* bytes, size_t numBytes);
} // namespace q19p
