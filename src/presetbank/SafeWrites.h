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

// Writes the bytes as target's new content and keeps what stood at target beside it, under the first
// free name that asideName gives for the tries 1, 2, ...: the new bytes are written and flushed
// first, then the old entry is renamed away (a link or a special file itself, never what it leads
// to), then the new file takes its place; no step replaces anything. Gives the old entry's new
// name; on the empty file target is as it was (unless something else took its name meanwhile,
// which stays) and no temporary remains.
juce::File replaceKeepingAside (const juce::File& target, const juce::MemoryBlock& data,
                                const std::function<juce::String (int attempt)>& asideName);

// The same for a preset document in the binary envelope.
bool writeXmlAtomically (const juce::File& target, const juce::XmlElement& document, const FileVersion& expected,
                         bool noOverwrite);

// Reads, edits and writes back a preset file; when another writer changed the file meanwhile the
// edit is applied once more to the new content. An edit that returns false writes nothing.
bool editPresetXml (const juce::File& file, std::function<bool (juce::XmlElement&)> edit);

// Empty when the target may be written, else the sentence that says why not.
juce::String checkWritableTarget (const juce::File& target);

// The sentence that says why the system refused a write, from its error number (FailureCause);
// empty for 0.
juce::String writeFailureReason (int systemError);

// The failure's sentence followed by the reason the system gave for it, when it gave one.
juce::String withFailureReason (const juce::String& failure, const FailureCause& cause);

// Renames or moves from to to, never replacing a file, folder or link: true means that from's name
// is gone and to is what from was.
bool moveToFreePath (const juce::File& from, const juce::File& to);

// The sentence that says why a move from to to failed, looked at right after the failure: from
// is gone, something took the name to, the folder of to is gone, or the system's reason.
juce::String moveFailureReason (const juce::File& from, const juce::File& to, const FailureCause& cause);

// True for a name (without extension) in the form that earlier versions gave their temporaries:
// "_temp" and one to eight lower-case hex digits at its end. A user may have named a preset so, and
// such a file is never deleted here; the browser refuses the form for new names, because an earlier
// version's clean-up would delete them, and the bank does not list such files.
bool isTempName (const juce::String& name);

// True for the names that the writes above give their temporaries: a leading dot, which no name
// made in the browser has, a fixed prefix and a fixed number of hex digits.
bool isWriteTemporaryName (const juce::String& name);

// Deletes what a crash left behind in the folder: regular files of this user, never links, named
// as the writes above name their temporaries and last written more than a day ago. Nothing else is
// ever deleted here, whatever its name.
void removeStaleTemporaries (const juce::File& folder);

// The same in the folder and in every folder below it that the bank lists, the folders its writes
// go to: hidden folders and symbolic links are never entered.
void removeStaleTemporariesBelow (const juce::File& folder);
} // namespace q19p
