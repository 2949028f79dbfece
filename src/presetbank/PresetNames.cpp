/*
 * Holds the rules for what users type and what is shown: names, tags, descriptions, role markers
 * and display text, and the decision whether a save may go ahead. The validators return a message
 * for the first rule broken, or an empty string when the text is fine. Role suffixes and sentences
 * are stripped before one is added, so applying them again does not pile them up. checkSaveOver
 * ties it together: it validates the name, then lets checkSaveAs or checkSave compare it with the
 * disk, and gives back a target or a refusal; nothing is written here.
 */
#include "presetbank/PresetNames.h"

#include "presetbank/BankPaths.h"
#include "presetbank/BankSearch.h"
#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetRecords.h"
#include "presetbank/SafeWrites.h"
#include "vocabulary/Identifiers.h"

namespace q19p
{
namespace
{
const juce::String forbiddenNameCharacters { "/\\:*?\"<>|" };

// The part before the first dot counts as well as the whole name, so CON.OLD is reserved through
// CON. The list is in upper case and the caller has to convert the name first.
bool isReservedName (const juce::String& upperCaseName)
{
    static const juce::StringArray reserved { "CON", "PRN", "AUX", "NUL",
                                              "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                              "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    const auto base = upperCaseName.upToFirstOccurrenceOf (".", false, false).trim();
    return reserved.contains (upperCaseName) || reserved.contains (base);
}

juce::String forbiddenCharactersMessage()
{
    juce::StringArray characters;

    for (auto c : forbiddenNameCharacters)
        characters.add (juce::String::charToString (c));

    return "names cannot contain  " + characters.joinIntoString (" ");
}

juce::String countedExcess (int excess)
{
    return juce::String (excess) + " character" + (excess == 1 ? "" : "s");
}

bool isRole (int role)
{
    return role >= 1 && role <= 4;
}

juce::String roleSentence (int role)
{
    return "Saved in " + roleName (role) + " mode.";
}

// Control characters, the Unicode marks, embeddings and isolates that steer text direction, and
// the byte order mark. They have no shape of their own, but some can reorder the text around them.
bool isDroppedFromDisplay (juce::juce_wchar c)
{
    return c <= 0x1f || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f
        || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0xfeff;
}

// The bytes a shown name may take.
constexpr size_t maxShownBytes = 1024;

// Whole characters only, so the cut cannot leave a broken UTF-8 sequence. With 1023 of 1024 bytes
// used, a two-byte character no longer fits and ends the text there, even if a shorter one
// follows.
juce::String firstBytesOf (const juce::String& text, size_t maxBytes)
{
    juce::String kept;
    size_t bytes = 0;

    for (auto c : text)
    {
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (c);

        if (bytes + size > maxBytes)
            break;

        kept += juce::String::charToString (c);
        bytes += size;
    }

    return kept;
}

SaveOverCheck refused (const juce::String& message)
{
    return { {}, {}, message };
}

SaveOverCheck checkSaveAs (const juce::File& loaded, const juce::File& folder, const juce::String& name)
{
    const auto target = fileInFolder (folder, name + ProductStrings::presetExtension);

    // This test comes before the one for a taken name: the loaded file usually exists and would
    // otherwise get the less helpful message below.
    if (loaded != juce::File() && samePath (target, loaded))
        return refused ("That IS the loaded preset. Use SAVE.");

    if (inspect (target).isFile)
        return refused (quoted (name) + " is taken here. Pick another name, or rename the other one first.");

    return { target, {}, {} };
}

// The order of the checks matters: a path, then a file at it, then an unchanged file, and only
// then is the new name looked at. A result with a message is a refusal. A permitted save under a
// new name also gives the loaded file in the second field, except for the Default.
SaveOverCheck checkSave (const juce::File& loaded, juce::int64 loadedLastWriteMs, bool sameName,
                         const juce::String& name)
{
    if (loaded == juce::File())
        return refused ("Nothing loaded to overwrite. Use SAVE AS (or load a preset first).");

    if (! inspect (loaded).isFile)
        return refused (checkLoadedPresetLocation (loaded));

    if (changedOnDisk (loaded, loadedLastWriteMs))
        return refused ("Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.");

    const auto target = sameName ? loaded : fileInFolder (loaded.getParentDirectory(), name + ProductStrings::presetExtension);

    // No second file is involved when the target is the loaded path, so the test for a taken name
    // must not run: it would find the loaded file itself.
    if (samePath (target, loaded))
        return { target, {}, {} };

    // A different spelling of the loaded file itself (a case-insensitive file system) is no other preset.
    if (inspect (target).isFile && ! sameDiskEntry (target, loaded))
        return refused ("Renaming to " + quoted (name) + " would overwrite an existing preset. Rename or delete it first.");

    // The Default under another name gives back the target alone, so the caller is not told of a
    // file that the new one takes over from.
    if (samePath (loaded, getDefaultPresetFile()))
        return { target, {}, {} };

    return { target, loaded, {} };
}
} // namespace

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

// The full stop is added only where the text lacks one: both "Saved" and "Saved." followed by
// "Reload it." become "Saved. Reload it."
juce::String withSentence (const juce::String& text, const juce::String& sentence)
{
    if (sentence.isEmpty())
        return text;

    return text + (text.endsWithChar ('.') ? " " : ". ") + sentence;
}

bool holdsControlCharacter (const juce::String& text)
{
    for (auto c : text)
        if (c < 0x20)
            return true;

    return false;
}

// The rules are tested on the trimmed name, and the caller's own text is not changed. The messages
// begin in lower case so that they can follow other words; checkSaveOver capitalizes them where
// they stand alone.
juce::String validatePresetName (const juce::String& name)
{
    const auto t = name.trim();

    if (t.isEmpty())
        return "the name is empty.";

    if (t.containsAnyOf (forbiddenNameCharacters))
        return forbiddenCharactersMessage();

    // The limit is in bytes, not characters: ten letters with accents that take two bytes each
    // count as 20.
    if (bytesOfText (t).size() > static_cast<size_t> (maxNameBytes))
        return "that name is too long (the limit is " + juce::String (maxNameBytes)
             + " bytes - a role suffix counts, and accented or emoji characters cost 2-4 bytes each).";

    if (holdsControlCharacter (t))
        return "names cannot contain control characters.";

    if (t.startsWithChar ('.'))
        return "a leading dot makes a hidden file the browser cannot show.";

    if (t.startsWithChar ('~'))
        return "names cannot start with ~ (it reads as a folder path).";

    if (isTempName (t))
        return "names cannot end with _temp and a hex number (a save uses that form).";

    if (t.endsWithChar ('.'))
        return "names cannot end with a dot.";

    // isReservedName compares with upper-case names, so "con" is found only after this conversion.
    if (isReservedName (t.toUpperCase()))
        return "that name is reserved on Windows.";

    return {};
}

juce::String validateTag (const juce::String& tag)
{
    const auto t = tag.trim();

    if (t.isEmpty())
        return "a tag cannot be empty.";

    if (t.containsChar (','))
        return "a tag cannot contain a comma - the comma is what separates one tag from the next.";

    if (holdsControlCharacter (t))
        return "a tag cannot contain control characters.";

    if (t.startsWithChar ('#'))
        return "a tag cannot start with # - typing #warm in the search box means " + quoted ("the tag warm")
             + ", so a tag that started with one could never be searched for.";

    // Unlike a name, a tag is measured in characters, so an accented letter counts as one.
    if (t.length() > maxTagLength)
        return "that tag is " + countedExcess (t.length() - maxTagLength) + " too long (the limit is "
             + juce::String (maxTagLength) + ").";

    return {};
}

juce::String validateTags (const juce::String& tagText)
{
    const auto tags = splitTags (tagText);

    // Counting first also bounds the comparison of pairs below, whose work grows with the square
    // of the number of tags.
    if (tags.size() > maxTagCount)
        return "that is " + juce::String (tags.size()) + " tags; the limit is " + juce::String (maxTagCount) + ".";

    for (int i = 0; i < tags.size(); ++i)
    {
        if (const auto message = validateTag (tags[i]); message.isNotEmpty())
            return message;

        // Each tag is compared with the earlier ones only, which covers every pair once. Both
        // sides are folded as the search folds them, since two tags a search cannot tell apart
        // would act as one.
        for (int j = 0; j < i; ++j)
            if (foldForSearch (tags[j]) == foldForSearch (tags[i]))
                return quoted (tags[i]) + " and " + quoted (tags[j]) + " are the same tag (case does not make two). Remove one.";
    }

    return {};
}

// A description that came in longer than the usual maximum may keep its length but not grow: one
// that came with 40 characters too many has a limit 40 higher. Both lengths are taken after
// trimming, as validateDescription does with the new text.
int descriptionLimit (const juce::String& cameWith)
{
    return juce::jmax (maxDescriptionLength, cameWith.trim().length());
}

juce::String validateDescription (const juce::String& text, const juce::String& cameWith)
{
    const auto length = text.trim().length();
    const auto limit = descriptionLimit (cameWith);

    if (length <= limit)
        return {};

    if (limit == maxDescriptionLength)
        return "description is " + countedExcess (length - limit) + " over; the strip shows " + juce::String (limit) + ".";

    return "description is " + countedExcess (length - limit) + " over the " + juce::String (limit)
         + " it came with (a typed description holds " + juce::String (maxDescriptionLength) + ").";
}

// Empty pieces are dropped and the rest trimmed, so " warm, ,bass," gives "warm" and "bass".
// Duplicates stay; validateTags is what reports them.
juce::StringArray splitTags (const juce::String& tagText)
{
    juce::StringArray tags;

    for (const auto& piece : juce::StringArray::fromTokens (tagText, ",", {}))
        if (piece.trim().isNotEmpty())
            tags.add (piece.trim());

    return tags;
}

// Splitting the joined text again puts it in the form a later read gives: "warm " and "a,b" become
// "warm, a, b", three tags.
juce::String joinTags (const juce::StringArray& tags)
{
    return splitTags (tags.joinIntoString (",")).joinIntoString (", ");
}

// The suffix of role r stands at index r - 1. The list is built at the first call and shared
// afterwards.
const juce::StringArray& roleSuffixes()
{
    static const juce::StringArray suffixes { ProductStrings::roleSeparator + roleName (1),
                                              ProductStrings::roleSeparator + roleName (2),
                                              ProductStrings::roleSeparator + roleName (3),
                                              ProductStrings::roleSeparator + roleName (4) };
    return suffixes;
}

juce::String applyRoleSuffix (const juce::String& name, bool hasRole, int role)
{
    auto t = name.trimEnd();

    // After each hit the search starts again at the first suffix, so several stacked ones go in
    // whatever order they stand. With the suffix of role 3 followed by that of role 1, the first
    // pass removes role 1's, and the restart then reaches role 3's. Each hit shortens the text, so
    // the loop ends.
    for (int i = 0; i < roleSuffixes().size();)
    {
        if (t.endsWith (roleSuffixes()[i]))
        {
            t = t.dropLastCharacters (roleSuffixes()[i].length()).trimEnd();
            i = 0;
        }
        else
        {
            ++i;
        }
    }

    t = t.trim();

    // Only the four roles have a suffix that a later call can strip again.
    if (hasRole && isRole (role) && t.isNotEmpty())
        return t + ProductStrings::roleSeparator + roleName (role);

    return t;
}

juce::String applyRoleSentence (const juce::String& description, bool hasRole, int role)
{
    auto t = description.trim();

    // The same restart as in applyRoleSuffix, at the front of the text: sentences stacked by
    // earlier edits are all removed. One further inside the description stays, as it is part of
    // what was written.
    for (int r = 1; r <= 4;)
    {
        if (t.startsWith (roleSentence (r)))
        {
            t = t.substring (roleSentence (r).length()).trim();
            r = 1;
        }
        else
        {
            ++r;
        }
    }

    // Without a valid role the result is the description with its old sentences stripped, not the
    // text as it came.
    if (! hasRole || ! isRole (role))
        return t;

    return t.isEmpty() ? roleSentence (role) : roleSentence (role) + " " + t;
}

// True when sanitizeDisplayText would have nothing to change, found without building a string. The
// byte length is tested first because it needs no decoding.
bool isShownAsItIs (juce::CharPointer_UTF8 start, juce::CharPointer_UTF8 end)
{
    if (end.getAddress() - start.getAddress() > (std::ptrdiff_t) maxShownBytes)
        return false;

    juce::juce_wchar first = 0, last = 0;

    for (auto at = start; at.getAddress() < end.getAddress();)
    {
        last = at.getAndAdvance();
        // 0 means that no character was seen yet; the text ends at its terminator, so none of its
        // own characters is 0. An empty text leaves both at 0 and counts as shown as it is.
        first = first == 0 ? last : first;

        if (isDroppedFromDisplay (last) || isRawByte (last))
            return false;
    }

    return ! (juce::CharacterFunctions::isWhitespace (first) || juce::CharacterFunctions::isWhitespace (last));
}

juce::String sanitizeDisplayText (const juce::String& text)
{
    // Names are compared through this for each preset of a list: most need no change.
    if (const auto start = text.getCharPointer(); isShownAsItIs (start, start.findTerminatingNull()))
        return text;

    juce::String kept;

    for (auto c : readableText (text))
        if (! isDroppedFromDisplay (c))
            kept += juce::String::charToString (c);

    // Trimming follows the filter because a dropped character may have hidden white space at an
    // end. The cut comes last, so the limit applies to what is really shown.
    return firstBytesOf (kept.trim(), maxShownBytes);
}

SaveOverCheck checkSaveOver (const juce::String& loadedPath, juce::int64 loadedLastWriteMs,
                             const juce::File& folder, bool saveAs, const juce::String& name)
{
    const auto loaded = loadedPath.isNotEmpty() ? juce::File (loadedPath) : juce::File();
    // The comparison is exact: a change of case alone counts as a new name and is validated as
    // one.
    const auto sameName = ! saveAs && loaded != juce::File() && name == loaded.getFileNameWithoutExtension();

    // A save under the loaded file's own name skips validatePresetName, so a preset whose existing
    // name breaks another rule can still be saved in place. The length is the one rule kept for
    // it.
    if (sameName && bytesOfText (name).size() > static_cast<size_t> (maxNameBytes))
        return refused ("That preset's file name is too long to save over (the limit is "
                        + juce::String (maxNameBytes) + " bytes). Use SAVE AS.");

    if (! sameName)
        if (const auto message = validatePresetName (name); message.isNotEmpty())
            return refused (capitalizeFirstLetter (message));

    return saveAs ? checkSaveAs (loaded, folder, name) : checkSave (loaded, loadedLastWriteMs, sameName, name);
}
} // namespace q19p
