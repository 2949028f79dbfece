/*
 * Pins down the text rules around a preset: what names, tags and descriptions may contain, how tag
 * lists and role marks are rewritten, and what text is fit for display. The checks return a
 * message, and an empty one means accepted. The second half covers the decision behind SAVE and
 * SAVE AS, which combines the name check with the state of the files and yields a message, a
 * target and possibly a file to rename. Messages are compared word for word, so rewording one
 * means changing it here too.
 */
#include "presetbank/BankTestSupport.h"

#include "presetbank/PresetNames.h"

using namespace banktest;

namespace
{
// Blank, em dash, blank: three characters but 5 bytes in UTF-8, which matters for the byte limit
// on names.
const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

// Decodes the bytes before repeating them, so times counts characters and not bytes.
juce::String repeated (const char* utf8, int times)
{
    return juce::String::repeatedString (juce::String::fromUTF8 (utf8), times);
}
} // namespace

TEST (PresetNames, nameChecksGiveTheirMessages)
{
    // The limit counts bytes: 116 two-byte characters make 232 and pass, 117 make 234. With a
    // suffix, 223 + 5 + 4 is 232 and passes, while 224 gives 233. Reserved names match in any
    // letter case and by the part before the dot, with blanks before the dot ignored, but as whole
    // words, so COM10 and CONSOLE are fine.
    const std::pair<juce::String, juce::String> cases[] = {
        { "  Warm  ", "" },
        { "", "the name is empty." },
        { "   ", "the name is empty." },
        { "A/B", "names cannot contain  / \\ : * ? \" < > |" },
        { "A|B", "names cannot contain  / \\ : * ? \" < > |" },
        { repeated ("\xc3\xa9", 116), "" },
        { repeated ("\xc3\xa9", 117), "that name is too long (the limit is 232 bytes - a role suffix counts, and accented or emoji characters cost 2-4 bytes each)." },
        { repeated ("a", 223) + dash + "SIDE", "" },
        { repeated ("a", 224) + dash + "SIDE", "that name is too long (the limit is 232 bytes - a role suffix counts, and accented or emoji characters cost 2-4 bytes each)." },
        { "Tab\there", "names cannot contain control characters." },
        { ".Warm", "a leading dot makes a hidden file the browser cannot show." },
        { "~Warm", "names cannot start with ~ (it reads as a folder path)." },
        { "Warm_temp3a", "names cannot end with _temp and a hex number (a save uses that form)." },
        { "Warm.", "names cannot end with a dot." },
        { "com1", "that name is reserved on Windows." },
        { "COM1.backup", "that name is reserved on Windows." },
        { "NUL .x", "that name is reserved on Windows." },
        { "COM10", "" },
        { "CONSOLE", "" },
    };

    for (const auto& [name, message] : cases)
        EXPECT_EQ (q19p::validatePresetName (name), message) << name;
}

TEST (PresetNames, tagChecksGiveTheirMessages)
{
    // Lengths of 25 and 27 are both tried because the message switches between "character" and
    // "characters".
    const std::pair<juce::String, juce::String> single[] = {
        { " warm ", "" },
        { "", "a tag cannot be empty." },
        { "a,b", "a tag cannot contain a comma - the comma is what separates one tag from the next." },
        { "a\nb", "a tag cannot contain control characters." },
        { "#warm", "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for." },
        { juce::String::repeatedString ("x", 24), "" },
        { juce::String::repeatedString ("x", 25), "that tag is 1 character too long (the limit is 24)." },
        { juce::String::repeatedString ("x", 27), "that tag is 3 characters too long (the limit is 24)." },
    };

    for (const auto& [tag, message] : single)
        EXPECT_EQ (q19p::validateTag (tag), message) << tag;

    // A list is split at commas and its blank entries are ignored. Each tag must pass the single
    // check, tags that differ just in case count as duplicates, with the later spelling named
    // first, and the twelve tags a to l are the most allowed.
    const std::pair<juce::String, juce::String> lists[] = {
        { "warm, Warm", "\"Warm\" and \"warm\" are the same tag (case does not make two). Remove one." },
        { "a,b,c,d,e,f,g,h,i,j,k,l", "" },
        { "a,b,c,d,e,f,g,h,i,j,k,l,m", "that is 13 tags; the limit is 12." },
        { "ok, #bad", "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for." },
        { "warm,, ,bright", "" },
    };

    for (const auto& [text, message] : lists)
        EXPECT_EQ (q19p::validateTags (text), message) << text;
}

// Blanks at either end are not counted, so 200 characters with two blanks on each side still pass.
TEST (PresetNames, descriptionLimitCountsTrimmedCharacters)
{
    EXPECT_EQ (q19p::validateDescription ("  " + juce::String::repeatedString ("x", 200) + "  "), "");
    EXPECT_EQ (q19p::validateDescription (juce::String::repeatedString ("x", 201)),
               "description is 1 character over; the strip shows 200.");
    EXPECT_EQ (q19p::validateDescription (juce::String::repeatedString ("x", 203)),
               "description is 3 characters over; the strip shows 200.");
}

// The limit is the larger of 200 and the length the description came with. From 289 it may shrink
// to 250, still above 200, but 290 is one too many. A text that came with 150 has the ordinary
// limit of 200.
TEST (PresetNames, aDescriptionThatCameLongerFromItsFileMayKeepItsLengthButNotGrow)
{
    const auto x = [] (int count) { return juce::String::repeatedString ("x", count); };

    const struct
    {
        juce::String text, cameWith, message;
    } cases[] = {
        { x (289), x (289), "" },
        { x (250), "  " + x (289) + "  ", "" },
        { x (290), x (289), "description is 1 character over the 289 it came with (a typed description holds 200)." },
        { x (201), x (150), "description is 1 character over; the strip shows 200." },
        { x (200), x (150), "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (q19p::validateDescription (c.text, c.cameWith), c.message) << c.text.length() << " after " << c.cameWith.length();
}

// Joining breaks "a,b" into two tags, since a comma inside a tag would separate it at the next
// split anyway. Duplicates pass through splitting untouched.
TEST (PresetNames, tagTextsSplitAndJoin)
{
    EXPECT_EQ (q19p::splitTags ("warm,, Bright ,warm, "), juce::StringArray ({ "warm", "Bright", "warm" }));
    EXPECT_EQ (q19p::joinTags ({ "warm", "", "a,b", " c " }), "warm, a, b, c");
    EXPECT_EQ (q19p::joinTags ({}), "");
}

// Existing role suffixes are stripped first, even several in a row, and then at most one is added,
// so applying it repeatedly does not pile them up. Role 0 or 7 just strips. A name with nothing
// left after stripping stays empty and gets no suffix.
TEST (PresetNames, roleSuffixIsAppliedExactlyOnce)
{
    const std::tuple<juce::String, bool, int, juce::String> cases[] = {
        { "Warm", true, 2, "Warm" + dash + "SIDE" },
        { "Warm" + dash + "MID" + dash + "MID", true, 1, "Warm" + dash + "MID" },
        { " Warm" + dash + "L " + dash + "R  ", false, 0, "Warm" },
        { "Warm" + dash + "SIDE", true, 0, "Warm" },
        { "Warm", true, 7, "Warm" },
        { "", true, 1, "" },
        { dash + "MID", true, 1, "" },
    };

    for (const auto& [name, hasRole, role, expected] : cases)
        EXPECT_EQ (q19p::applyRoleSuffix (name, hasRole, role), expected) << name;
}

// Works like the suffix but at the front of the text: leading role sentences go, then the current
// one is added. Unlike a name, an empty description does receive its sentence. The match is
// case-sensitive, so "saved in" counts as the user's own words.
TEST (PresetNames, roleSentenceIsAppliedExactlyOnce)
{
    const std::tuple<juce::String, bool, int, juce::String> cases[] = {
        { "Saved in MID mode. Saved in SIDE mode. Bright", true, 4, "Saved in R mode. Bright" },
        { "Saved in MID mode. Saved in SIDE mode. Bright", false, 0, "Bright" },
        { "", true, 1, "Saved in MID mode." },
        { "  warm  ", true, 2, "Saved in SIDE mode. warm" },
        { "Saved in R mode.", true, 0, "" },
        { "saved in MID mode. lower case stays", false, 0, "saved in MID mode. lower case stays" },
    };

    for (const auto& [text, hasRole, role, expected] : cases)
        EXPECT_EQ (q19p::applyRoleSentence (text, hasRole, role), expected) << text;
}

TEST (PresetNames, displayTextLosesControlAndDirectionMarksAndFitsIn1024Bytes)
{
    EXPECT_EQ (q19p::sanitizeDisplayText (juce::String::fromUTF8 (" Wa\xe2\x80\xaerm\x07\xef\xbb\xbf ")), "Warm");
    // The literals are split because b and c are hex digits and would otherwise be read as part of
    // the escape before them.
    EXPECT_EQ (q19p::sanitizeDisplayText (juce::String::fromUTF8 ("a\xc2\x85" "b\xd8\x9c" "c\xe2\x81\xa6")), "abc");

    const auto cut = q19p::sanitizeDisplayText (repeated ("\xe2\x82\xac", 700)); // 2100 bytes of three-byte characters
    // The cut falls between characters: 341 of three bytes make 1023, and one more would reach
    // 1026.
    EXPECT_EQ (cut.getNumBytesAsUTF8(), 1023u);
    EXPECT_EQ (cut, repeated ("\xe2\x82\xac", 341));
}

namespace
{
// Starts each test with Pads/Warm as the loaded preset. Tests may point loaded and loadedMs
// elsewhere before they call save, which passes both on as they are at that moment.
class SaveOver : public BankFixture
{
protected:
    void SetUp() override
    {
        BankFixture::SetUp();
        loaded = inBank ("Pads/Warm.Q19Preset");
        writeBytes (loaded, envelope ("x"));
        // Taken after the write, because the check compares this time with the one on disk to
        // notice changes made by others.
        loadedMs = q19p::lastWriteTimeMs (loaded);
    }

    q19p::SaveOverCheck save (const juce::String& name) const
    {
        return q19p::checkSaveOver (loaded.getFullPathName(), loadedMs, {}, false, name);
    }

    q19p::SaveOverCheck saveAs (const juce::File& folder, const juce::String& name) const
    {
        return q19p::checkSaveOver (loaded.getFullPathName(), loadedMs, folder, true, name);
    }

    juce::File loaded;
    juce::int64 loadedMs = 0;
};
} // namespace

TEST_F (SaveOver, saveWithTheSameNameWritesTheLoadedFile)
{
    const auto check = save ("Warm");
    EXPECT_EQ (check.message, "");
    EXPECT_EQ (check.target, loaded);
    EXPECT_EQ (check.fileToRename, juce::File());
}

TEST_F (SaveOver, saveUnderANewNameRenamesTheLoadedFile)
{
    // Differs from the loaded name in case alone. Where the file system ignores case, the target
    // already exists as the loaded file itself, and that must count as a rename and not as a name
    // already taken.
    const auto check = save ("WARM");
    EXPECT_EQ (check.target, inBank ("Pads/WARM.Q19Preset"));
    EXPECT_EQ (check.fileToRename, loaded);

    writeBytes (inBank ("Pads/Cold.Q19Preset"), envelope ("y"));
    const auto taken = save ("Cold");
    EXPECT_EQ (taken.message, "Renaming to \"Cold\" would overwrite an existing preset. Rename or delete it first.");
    // A refusal leaves the target empty, so there is no path to write to by mistake.
    EXPECT_EQ (taken.target, juce::File());
}

TEST_F (SaveOver, saveRefusesWhatCannotBeSavedOver)
{
    EXPECT_EQ (q19p::checkSaveOver ({}, 0, {}, false, "Warm").message,
               "Nothing loaded to overwrite. Use SAVE AS (or load a preset first).");
    // The same message as the name check gives, but with a capital letter because it stands alone
    // here.
    EXPECT_EQ (save ("Bad/Name").message, "Names cannot contain  / \\ : * ? \" < > |");

    // One millisecond of difference is enough to count as a change.
    setLastWriteMs (loaded, loadedMs + 1);
    EXPECT_EQ (save ("Warm").message,
               "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.");

    loaded.deleteFile();
    EXPECT_EQ (save ("Warm").message, "The loaded preset's file is gone (moved or deleted by another instance, or outside Q19). Use SAVE AS.");
    EXPECT_EQ (save ("Warm").target, juce::File());
}

TEST_F (SaveOver, saveOverAnOverlongLoadedNameIsRefused)
{
    // 233 bytes, one over the limit. The file is never created, so the answer also shows that the
    // length is judged before the file is looked for.
    const auto longName = repeated ("a", 233);
    loaded = inBank (longName + ".Q19Preset");
    EXPECT_EQ (save (longName).message,
               "That preset's file name is too long to save over (the limit is 232 bytes). Use SAVE AS.");
}

// For any other preset a new name means a rename. For the Default it means a new file beside it,
// with nothing to rename, so the Default stays where it is.
TEST_F (SaveOver, theDefaultIsNeverRenamed)
{
    loaded = q19p::getDefaultPresetFile();
    writeBytes (loaded, envelope ("d"));
    loadedMs = q19p::lastWriteTimeMs (loaded);

    const auto check = save ("My Start");
    EXPECT_EQ (check.message, "");
    EXPECT_EQ (check.target, inBank ("My Start.Q19Preset"));
    EXPECT_EQ (check.fileToRename, juce::File());
}

TEST_F (SaveOver, saveAsTakesAFreeNameInTheChosenFolder)
{
    EXPECT_EQ (saveAs (inBank ("Pads"), "Warm").message, "That IS the loaded preset. Use SAVE.");
    EXPECT_EQ (saveAs (inBank ("Pads"), "").message, "The name is empty.");

    writeBytes (inBank ("Keys/Cold.Q19Preset"), envelope ("y"));
    EXPECT_EQ (saveAs (inBank ("Keys"), "Cold").message,
               "\"Cold\" is taken here. Pick another name, or rename the other one first.");

    // Pads also holds a Warm, but a name has to be free just within the chosen folder. The loaded
    // file is not renamed, so the result is a second preset.
    const auto free = saveAs (inBank ("Keys"), "Warm");
    EXPECT_EQ (free.message, "");
    EXPECT_EQ (free.target, inBank ("Keys/Warm.Q19Preset"));
    EXPECT_EQ (free.fileToRename, juce::File());
}
