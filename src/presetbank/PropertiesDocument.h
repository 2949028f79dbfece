#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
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

// The document juce::PropertySet::createXml ("PROPERTIES")->toString() makes of the values, byte for
// byte, made in one pass: JUCE's writer puts each character through a stream on its own, which a
// list of many stars felt at every save.
std::string writeProperties (const juce::StringPairArray& values);

// A value of a damaged properties document as far as it can be read.
struct SalvagedProperty
{
    juce::String name;
    // The whole value; of a value cut short or damaged, the lines that are whole (each with the
    // line break that ends it, the last line too when the value is closed).
    juce::String value;
    bool whole = false;
};

// What can be read of a properties document that is not whole (cut short, a NUL or other bytes that
// are not text inside, zeros, a part written over), in one pass and in document order: every "VALUE"
// element in the written form whose name is whole. Each value is taken as far as it is whole: a
// value cut short or holding damaged bytes keeps the lines of it that are whole and clean, and an
// element that ends in anything but its closing quote and "/>" is not whole either. Damage never
// makes the reader look back: it goes on at the next "<VALUE".
std::vector<SalvagedProperty> salvageProperties (const char* bytes, size_t numBytes);
} // namespace q19p
