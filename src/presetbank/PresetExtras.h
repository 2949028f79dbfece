#pragma once

#include "presetbank/PresetRecords.h"

#include <juce_core/juce_core.h>

#include <functional>

// EXTRA entries of preset documents besides whole-file reads and writes: the lookup of the keys a
// preset carries, setting one entry, and the in-place edits of existing preset files.
namespace q19p
{
// The entry of knownExtraKeys() whose key equals key exactly, or null.
const KnownExtraKey* findKnownExtraKey (const juce::String& key);

// Sets the EXTRA key of a document, keeping the first entry's position and removing duplicates.
void setExtraInXml (juce::XmlElement& root, const juce::String& key, int value);
void setExtraTextInXml (juce::XmlElement& root, const juce::String& key, const juce::String& value);

// The description a preset file stores, whole (a read for display cuts it short); empty when the
// file holds none or cannot be read.
juce::String readWholeDescription (const juce::File& file);

// Puts name, description and tags of data into an existing preset file (after a rename).
bool rewritePresetTexts (const juce::File& file, const PresetData& data);

// Puts a description, with the file's own role sentence, and tags into an existing preset file.
bool rewriteNoteAndTags (const juce::File& file, const juce::String& description, const juce::StringArray& tags);

// Rewrites only the tags of an existing preset file, from the file as it is at the moment of the
// write: change gets the tags stored then and returns false to write nothing. The description and
// everything else stay exactly as stored.
bool rewriteTags (const juce::File& file, const std::function<bool (juce::StringArray&)>& change);

// The Default's window-width edit of a loaded document; false for a document of another kind.
bool storeWidthInXml (juce::XmlElement& root, int width);
} // namespace q19p
