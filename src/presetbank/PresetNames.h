#pragma once

#include <juce_core/juce_core.h>

// The rules for what the user types for a preset (name, tags, description), the role marks in
// names and descriptions, and the checks before a save. Validators return the message to show
// (starting lower-case), or an empty text when the input is acceptable.
namespace q19p
{
constexpr int maxNameBytes = 232; // 242 bytes of file name less the extension
constexpr int maxTagLength = 24;
constexpr int maxTagCount = 12;
constexpr int maxDescriptionLength = 200;

// True when the text holds a character below U+0020 (a line break, a tab).
bool holdsControlCharacter (const juce::String& text);

juce::String validatePresetName (const juce::String& name);
juce::String validateTag (const juce::String& tag);
juce::String validateTags (const juce::String& tagText);

// The most characters a description may hold: what the user types holds maxDescriptionLength,
// and one that came longer from its file (the reader keeps up to 800) may keep its length.
// cameWith is the description as the form got it from the file, empty for a new one.
int descriptionLimit (const juce::String& cameWith);
juce::String validateDescription (const juce::String& text, const juce::String& cameWith = {});

// The text in double quotes, as the messages name presets, folders and tags.
juce::String quoted (const juce::String& text);

// The text followed by one more sentence, with the full stop the text may lack in between; the
// text alone when the sentence is empty.
juce::String withSentence (const juce::String& text, const juce::String& sentence);

// The tags of a tag text: split at commas, trimmed, empty ones dropped, duplicates kept.
juce::StringArray splitTags (const juce::String& tagText);

// The stored tag text of a list: tags joined with ", ".
juce::String joinTags (const juce::StringArray& tags);

// " — MID", " — SIDE", " — L", " — R" in this order.
const juce::StringArray& roleSuffixes();

// The name with exactly the suffix of the role (none without a role), never stacked.
juce::String applyRoleSuffix (const juce::String& name, bool hasRole, int role);

// The description led by exactly the sentence of the role (none without a role), never stacked.
juce::String applyRoleSentence (const juce::String& description, bool hasRole, int role);

// A name from disk or a session made safe to show and store: no control or direction marks,
// trimmed, at most 1024 bytes of whole characters.
juce::String sanitizeDisplayText (const juce::String& text);

// Whether sanitizeDisplayText keeps the UTF-8 text from start up to end as it is; looks at each
// character once and copies nothing.
bool isShownAsItIs (juce::CharPointer_UTF8 start, juce::CharPointer_UTF8 end);

// Where SAVE or SAVE AS goes: the target (empty when refused), the loaded file to rename after
// writing it (empty when nothing is renamed), and the message (empty when the save may go ahead).
struct SaveOverCheck
{
    juce::File target;
    juce::File fileToRename;
    juce::String message;
};

SaveOverCheck checkSaveOver (const juce::String& loadedPath, juce::int64 loadedLastWriteMs,
                             const juce::File& folder, bool saveAs, const juce::String& name);
} // namespace q19p
