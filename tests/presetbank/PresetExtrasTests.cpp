/*
 * Checks how the texts, extras and parameter values of a preset are read and changed, in XML trees
 * held in memory and in files of a temporary bank. The tests on trees compare a one-line summary
 * of the children, which shows order, tag spelling and values together. Those on files write a
 * preset, rewrite it and load it again, so they see what was stored. The rest cover the two value
 * views and the parser that decides which texts are numbers.
 */
#include "presetbank/BankTestSupport.h"

#include "presetbank/PresetExtras.h"
#include "presetbank/PresetFile.h"
#include "presetbank/StoredValues.h"

#include <limits>

using namespace banktest;

namespace
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& children, const juce::String& root = "Q19_Zarith")
{
    return juce::parseXML (document (children, root));
}

// Children appear in document order with their tags as spelled, so a moved, doubled or renamed
// entry changes the summary. A missing attribute reads as empty, as in "PARAM:none=".
juce::String childSummary (const juce::XmlElement& root)
{
    juce::StringArray parts;
    for (auto* child : root.getChildIterator())
        parts.add (child->getTagName() + ":" + child->getStringAttribute ("id") + "=" + child->getStringAttribute ("value"));
    return parts.joinIntoString (" ");
}

class PresetExtras : public BankFixture
{
protected:
    juce::File writePreset (const juce::String& children, const juce::String& rootTag = "Q19_Zarith")
    {
        // Each call uses the same file name, so a test must finish with one preset before it
        // writes the next.
        const auto file = inBank ("Edit.Q19Preset");
        writeBytes (file, envelope (document (children, rootTag)));
        return file;
    }

    static juce::String extraValue (const juce::File& file, const char* id)
    {
        auto document = q19p::loadPresetXml (file);
        auto* element = document->getChildByAttribute ("id", id);
        // The marker keeps a missing entry apart from one whose value is empty. The tag is not
        // looked at, so this also reads a PARAM such as mix.
        return element != nullptr ? element->getStringAttribute ("value") : juce::String ("<absent>");
    }
};
} // namespace

TEST (PresetExtraEntries, settingAnExtraKeepsOneEntryInTheFirstPlace)
{
    // Three entries share the id, one of them under a lower-case tag: the first takes the new
    // value and the other two go. The id in capitals is a different one and stays.
    auto root = parse (extra ("qv_q19_presetnote", "a") + param ("mix", "1") + "<extra id=\"qv_q19_presetnote\" value=\"b\"/>"
                       + extra ("qv_q19_presetnote", "c") + extra ("QV_Q19_PRESETNOTE", "other case"));

    q19p::setExtraTextInXml (*root, "qv_q19_presetnote", "new");
    EXPECT_EQ (childSummary (*root), "EXTRA:qv_q19_presetnote=new PARAM:mix=1 EXTRA:QV_Q19_PRESETNOTE=other case");

    // With no entry of that id yet, a new one is added after the last child.
    q19p::setExtraInXml (*root, "qv_q19_width", 800);
    EXPECT_TRUE (childSummary (*root).endsWith ("EXTRA:qv_q19_width=800"));

    // An entry under a lower-case tag is updated where it stands and keeps its tag.
    auto lowerCase = parse ("<extra id=\"qv_q19_width\" value=\"1\"/>");
    q19p::setExtraInXml (*lowerCase, "qv_q19_width", 640);
    EXPECT_EQ (childSummary (*lowerCase), "extra:qv_q19_width=640");
}

TEST (PresetExtraEntries, knownKeysAreFoundExactly)
{
    ASSERT_NE (q19p::findKnownExtraKey ("qv_q19_versioncode"), nullptr);
    EXPECT_FALSE (q19p::findKnownExtraKey ("qv_q19_versioncode")->carry);
    EXPECT_EQ (q19p::findKnownExtraKey ("QV_Q19_VERSIONCODE"), nullptr);
    // The width can be written as an extra, as the test above does, yet it is not among the known
    // keys.
    EXPECT_EQ (q19p::findKnownExtraKey ("qv_q19_width"), nullptr);
}

TEST_F (PresetExtras, noteAndTagsEditCarriesTheFilesOwnRoleSentence)
{
    // The file's midside of 2 puts "Saved in SIDE mode." before the new note, and the old note is
    // replaced. The empty tag is dropped, so three tags become "a, b".
    const auto file = writePreset (param ("midside", "2") + param ("mix", "0.25") + extra ("qv_q19_presetnote", "old"));
    ASSERT_TRUE (q19p::rewriteNoteAndTags (file, "warm", { "a", "", "b" }));
    EXPECT_EQ (extraValue (file, "qv_q19_presetnote"), "Saved in SIDE mode. warm");
    EXPECT_EQ (extraValue (file, "qv_q19_presettags"), "a, b");
    EXPECT_EQ (extraValue (file, "mix"), "0.25");

    // Without a midside in the file, the role sentence in the given note is taken off and none is
    // added. The lower-case root is accepted here, unlike in rewritePresetTexts.
    const auto noRole = writePreset (param ("mix", "1"), "q19_zarith");
    ASSERT_TRUE (q19p::rewriteNoteAndTags (noRole, "Saved in MID mode. bright", {}));
    EXPECT_EQ (extraValue (noRole, "qv_q19_presetnote"), "bright");
}

TEST_F (PresetExtras, textsAfterARenameNeedTheExactRoot)
{
    PresetData data;
    data.name = "Renamed";
    data.description = "  kept as given ";
    data.tags = { "x" };

    const auto refused = writePreset (extra ("qv_q19_presetname", "Old"), "q19_zarith");
    // Comparing the bytes shows that a refusal leaves the file as it was, which the return value
    // alone would not.
    const auto before = readBytes (refused);
    EXPECT_FALSE (q19p::rewritePresetTexts (refused, data));
    EXPECT_EQ (readBytes (refused), before);

    const auto file = writePreset (extra ("qv_q19_presetname", "Old") + extra ("qv_q19_version", "7"));
    ASSERT_TRUE (q19p::rewritePresetTexts (file, data));
    EXPECT_EQ (extraValue (file, "qv_q19_presetname"), "Renamed");
    // The description is stored with its outer spaces.
    EXPECT_EQ (extraValue (file, "qv_q19_presetnote"), "  kept as given ");
    EXPECT_EQ (extraValue (file, "qv_q19_presettags"), "x");
    EXPECT_EQ (extraValue (file, "qv_q19_version"), "7");
}

TEST (StoredValueViews, presetValuesViewTheMap)
{
    std::map<juce::String, float> map { { "a", 0.5f } };
    q19p::PresetValues values (map);

    EXPECT_EQ (values.get ("a", 9.0), 0.5);
    EXPECT_EQ (values.get ("b", 9.0), 9.0);
    EXPECT_TRUE (values.has ("a"));
    EXPECT_FALSE (values.has ("A"));

    values.set ("b", 0.1);
    // The view writes through to the map, where the double is narrowed to a float.
    EXPECT_EQ (map.at ("b"), 0.1f);

    // 1.0e300 is finite as a double but beyond the range of a float, so it is refused like NaN and
    // infinity, and "a" keeps 0.5.
    for (const auto bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.0e300 })
        values.set ("a", bad);
    EXPECT_EQ (map, (std::map<juce::String, float> { { "a", 0.5f }, { "b", 0.1f } }));
}

TEST (StoredValueViews, sessionValuesViewTheFirstParamOfAnId)
{
    // The second "a" is a duplicate that must be neither read nor changed. The other entries have
    // no value or one that is not a finite number, and count as absent.
    auto root = parse (param ("a", "1.5") + "<param id=\"a\" value=\"7\"/>" + param ("word", "abc") + "<PARAM id=\"none\"/>"
                       + param ("inf", "inf"));
    q19p::SessionValues values (*root);

    EXPECT_EQ (values.get ("a", 0.0), 1.5);
    EXPECT_TRUE (values.has ("a"));
    for (const auto* absent : { "word", "none", "inf", "missing" })
    {
        EXPECT_FALSE (values.has (absent)) << absent;
        EXPECT_EQ (values.get (absent, -1.0), -1.0) << absent;
    }

    values.set ("missing", 0.25);
    values.set ("a", 2.0);
    values.set ("word", std::numeric_limits<double>::quiet_NaN());
    // Setting "a" changed its first entry only, "missing" was appended as a PARAM, and the NaN
    // left "abc" in place.
    EXPECT_EQ (childSummary (*root), "PARAM:a=2.0 param:a=7 PARAM:word=abc PARAM:none= PARAM:inf=inf PARAM:missing=0.25");
}

TEST (StoredNumbers, onlyWholeDecimalTextsAreNumbers)
{
    // Spaces around a number are allowed, but the rest must be one decimal number to its end.
    // Hexadecimal, "inf" and "nan", which strtod would take, are refused.
    const std::pair<const char*, bool> cases[] = {
        { "1", true }, { " -2.5 ", true }, { "+.5", true }, { "5.", true }, { "1e3", true }, { "1.5E-7", true },
        { "abc", false }, { "", false }, { ".", false }, { "1e", false }, { "1.5x", false }, { "0x10", false },
        { "inf", false }, { "nan", false }, { "1 2", false }, { "--1", false },
    };

    for (const auto& [text, isNumber] : cases)
    {
        double number = 0.0;
        EXPECT_EQ (q19p::parseStoredNumber (text, number), isNumber) << text;
    }
}
