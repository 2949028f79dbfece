#pragma once

#include "presetbank/FileOperations.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// Writes that never leave a target half-written: new bytes go to a temporary sibling, are flushed
// and checked, and only then take the target's place.
namespace q19p
{
// Writes the bytes over target. With an expected version whose time is not 0 the target must
// still be that version, else nothing is written. noOverwrite makes the final move fail when
// something stands at the target by then. Gives the version now at the target; on nothing the
// target keeps its old bytes and no temporary remains.
std::optional<FileVersion> writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data,
                                                const FileVersion& expected, bool noOverwrite);

// The same for a preset document in the binary envelope.
bool writeXmlAtomically (const juce::File& target, const juce::XmlElement& document, const FileVersion& expected,
                         bool noOverwrite);

// Reads, edits and writes back a preset file; when another writer changed the file meanwhile the
// edit is applied once more to the new content. An edit that returns false writes nothing.
bool editPresetXml (const juce::File& file, std::function<bool (juce::XmlElement&)> edit);

// Empty when the target may be written, else the sentence that says why not.
juce::String checkWritableTarget (const juce::File& target);

// Renames or moves from to to, never replacing a file, folder or link: true means that from's name
// is gone and to is what from was.
bool moveToFreePath (const juce::File& from, const juce::File& to);

// True for the names that the writes above give their temporaries.
bool isTempName (const juce::String& name);

// Deletes the temporaries in the folder (regular files, never links, whose name without extension
// is a temporary name) that were last written more than a day ago: what a crash left behind.
void removeStaleTemporaries (const juce::File& folder);
} // namespace q19p
