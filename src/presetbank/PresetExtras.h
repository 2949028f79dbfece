#pragma once

#include "presetbank/PresetRecords.h"

#include <juce_core/juce_core.h>

// EXTRA entries of preset documents besides whole-file reads and writes: the lookup of the keys a
// preset carries, setting one entry, and the in-place edits of existing preset files.
namespace q19p
{
// The entry of knownExtraKeys() whose key equals key exactly, or null.
const KnownExtraKey* findKnownExtraKey (const juce::String& key);

// Sets the EXTRA key of a document, keeping the first entry's position and removing duplicates.
void setExtraInXml (juce::XmlElement& root, const juce::String& key, int value);
void setExtraTextInXml (juce::XmlElement& root, const juce::String& key, const juce::String& value);

// Puts name, description and tags of data into an existing preset file (after a rename).
bool rewritePresetTexts (const juce::File& file, const PresetData& data);

// Puts a description, with the file's own role sentence, and tags into an existing preset file.
bool rewriteNoteAndTags (const juce::File& file, const juce::String& description, const juce::StringArray& tags);

// The Default's window-width edit of a loaded document; false for a document of another kind.
bool storeWidthInXml (juce::XmlElement& root, int width);
} // namespace q19p
