/*
 * Exercises how presets are stored on disk, in both directions. Writing tests hand a PresetData
 * record to the writer and look at the resulting bytes or XML; reading tests wrap hand-made XML in
 * the binary envelope, put it in a file of the fixture's bank and compare the record that comes
 * back. The reader takes some things from outside the obvious element: the name from the file
 * name, the role from midside, and a converted limiter release where no version is stored.
 * Refusals are checked along with the nearest input that still passes.
 */
#include "presetbank/BankTestSupport.h"

#include "presetbank/FactoryDefault.h"
#include "presetbank/PresetFile.h"
#include "presetbank/SafeWrites.h"
#include "support/ProcessorFactory.h"

#include <cmath>
#include <cstring>
#include <thread>

using namespace banktest;

namespace
{
// The factory Default as its published table gives it, written by JUCE's own XML writer.
juce::MemoryBlock factoryDefaultFromTable()
{
    // The values are text, not numbers, because the comparison is byte for byte: 0.00900 and 0.009
    // are the same number but different files. The rows are in id order and must stay so, since
    // they become elements in this order.
    const std::pair<const char*, const char*> params[] = {
        { "bellbtn1", "0" }, { "bellbtn2", "0" }, { "bypass", "0" }, { "classAB", "0.00900" },
        { "dihp", "15" }, { "dilp", "20000.0" }, { "dualbtn", "0" }, { "dualmonobtn", "0" },
        { "gcc", "0" }, { "hpbtn", "1" }, { "hpfreq", "750" }, { "hpgain", "0.216202" },
        { "hshbtn", "1" }, { "involmsbtn", "1" }, { "isobtn", "0" }, { "lpbtn", "1" },
        { "lpfreq", "133" }, { "lpgain", "0.216202" }, { "lshbtn", "1" }, { "mix", "0.00" },
        { "mixms", "0" }, { "outvol", "1.000096" }, { "outvolms", "1" }, { "outvolmsbtn", "1" },
        { "oversample", "0" }, { "oversampletype", "1" }, { "phase", "0" }, { "q19_vk3m_t517hpf", "1" },
        { "qv_q19_evensat_btn", "1" }, { "qv_q19_hspeakRev_btn", "0" }, { "qv_q19_lspeakRev_btn", "0" },
        { "qv_q19_vslmtr_btn", "0" }, { "qv_q19_vslmtr_sldr", "0.0" }, { "qv_q19_vslmtrrls_sldr", "30.0" },
        { "revbtn", "0" }, { "satorder", "0" }, { "sechpbtn", "0" }, { "sechpfreq", "5000" },
        { "sechpgain", "-19.0" }, { "trim", "1" }, { "trimraw", "1" },
    };
    const std::pair<const char*, const char*> extras[] = {
        { "qv_q19_presetname", "Default" },
        { "qv_q19_presetnote", "The start of every new instance, for any source. SATURATION at 1 %, CLASS A on, both "
                               "bands at a gentle lift. Raise SATURATION for color, INPUT DRIVE for low-end weight. "
                               "Click GCC to match level. Each install replaces it with the factory Default; save your "
                               "own start point under a new name." },
        { "qv_q19_presettags", "any source, insert, clean, subtle, starting point, light" },
        { "qv_q19_version", "7" },
    };

    juce::XmlElement root ("Q19_Zarith");
    root.setAttribute ("fmt", "1");

    // The PARAM elements have to come before the EXTRA ones to match the factory file. Each list
    // is passed as a pointer to its first row so that both fit one pair type.
    for (const auto& [tag, list] : { std::make_pair ("PARAM", &params[0]), std::make_pair ("EXTRA", &extras[0]) })
    {
        // The pointer in the pair no longer knows its array's length, so the count is looked up
        // again by tag.
        const auto count = juce::String (tag) == "PARAM" ? std::size (params) : std::size (extras);

        for (size_t i = 0; i < count; ++i)
        {
            auto* element = root.createNewChildElement (tag);
            element->setAttribute ("id", list[i].first);
            element->setAttribute ("value", list[i].second);
        }
    }

    juce::MemoryBlock block;
    // The envelope is an 8-byte header, whose second half is the text length, then the XML text
    // and a terminating zero byte.
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

// A record chosen to strain the writer: text outside ASCII, characters that XML must escape, and
// numbers that are tiny, large, negative or without an exact decimal form. The role is left unset,
// so a role found after reading must come from midside.
PresetData everyKindOfValue()
{
    PresetData data;
    data.name = juce::String::fromUTF8 ("W\xc3\xa4rme \xe2\x80\x94 SIDE");
    data.description = juce::String::fromUTF8 ("Saved in SIDE mode. Quotes \" & <tags> 'n' \xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84, 100 %");
    data.tags = { "warm", juce::String::fromUTF8 ("s\xc3\xbc\xc3\x9f"), "bus" };
    // The rows are deliberately out of order; the map sorts them by id, and the layout test relies
    // on that sorted order. No value is zero, which lets the round trip tell a lost value from a
    // stored one.
    data.values = { { "bypass", 1.0f }, { "classAB", 0.00900f }, { "dilp", 20000.0f }, { "hpgain", 0.2162018f },
                    { "midside", 2.0f }, { "sechpgain", -19.0f }, { "tiny", 1.0e-7f }, { "big", 1.0e6f },
                    { "third", 1.0f / 3.0f }, { "negative", -0.0312f }, { "qv_q19_vslmtrrls_sldr", 120.0f } };
    data.extras = { { "qv_q19_versioncode", "459010" } };
    return data;
}

class PresetFiles : public BankFixture
{
protected:
    // Each call overwrites the same probe file, so a test can try many inputs in turn. The name
    // read back is therefore Probe, whatever the XML says.
    bool readsFile (const juce::MemoryBlock& bytes, PresetData& out)
    {
        const auto file = inBank ("Probe.Q19Preset");
        writeBytes (file, bytes);
        return q19p::readPresetFile (file, out);
    }

    // For input that must be accepted. A function that returns a value cannot use ASSERT_TRUE, so
    // a refused file is recorded as a failure and the record is returned as it stands.
    PresetData readXml (const juce::String& children)
    {
        PresetData out;
        EXPECT_TRUE (readsFile (envelope (document (children)), out));
        return out;
    }
};
} // namespace

// Compares the written file with the table built above, then tries a path that is already
// occupied: the call must report false, leave the other file's bytes as they were and leave no
// temporary file behind.
TEST_F (PresetFiles, factoryDefaultIsTheTableByteForByteAndNeverReplacesAFile)
{
    const auto file = inBank ("Factory.Q19Preset");
    ASSERT_TRUE (writeFactoryDefaultPreset (file));

    const auto bytes = readBytes (file);
    EXPECT_EQ (bytes.getSize(), 1991u);
    EXPECT_EQ (bytes, factoryDefaultFromTable());

    const auto taken = inBank ("Taken.Q19Preset");
    writeBytes (taken, envelope ("another writer's file"));
    EXPECT_FALSE (writeFactoryDefaultPreset (taken));
    EXPECT_EQ (readBytes (taken), envelope ("another writer's file"));
    EXPECT_TRUE (temporariesIn (root).isEmpty());
}

// Sends the factory file through the ordinary reader. The table has no midside row, so no role
// results, and its four EXTRA rows end up in their own fields or are dropped, which leaves extras
// empty.
TEST_F (PresetFiles, factoryDefaultReadsAsItsTableSays)
{
    const auto file = inBank ("Default.Q19Preset");
    ASSERT_TRUE (writeFactoryDefaultPreset (file));

    PresetData data;
    ASSERT_TRUE (q19p::readPresetFile (file, data));
    EXPECT_EQ (data.name, "Default");
    // One value for each PARAM row of the table, 41 in all. The stored version keeps the reader
    // from converting the limiter release.
    EXPECT_EQ (data.values.size(), 41u);
    EXPECT_FLOAT_EQ (data.values["outvol"], 1.000096f);
    EXPECT_FLOAT_EQ (data.values["sechpgain"], -19.0f);
    // Tags are split at commas only, so the blanks inside "any source" and "starting point"
    // survive.
    EXPECT_EQ (data.tags, juce::StringArray ({ "any source", "insert", "clean", "subtle", "starting point", "light" }));
    EXPECT_TRUE (data.description.startsWith ("The start of every new instance"));
    EXPECT_FALSE (data.hasRole);
    EXPECT_TRUE (data.extras.empty());
}

TEST_F (PresetFiles, roundTripKeepsEveryValueNameAndText)
{
    const auto original = everyKindOfValue();
    // The file must carry the record's name, because the reader takes the name from the file name.
    // The Bus folder is not made here; the writer has to create it.
    const auto file = inBank ("Bus/" + original.name + ".Q19Preset");

    ASSERT_TRUE (q19p::writePresetFile (file, original, nullptr, {}, false));

    PresetData read;
    ASSERT_TRUE (q19p::readPresetFile (file, read));
    EXPECT_EQ (read.name, original.name);
    EXPECT_EQ (read.description, original.description);
    EXPECT_EQ (read.tags, original.tags);
    EXPECT_EQ (read.extras, original.extras);
    EXPECT_EQ (read.fmt, 1);
    // The original never set a role; the reader derives role 2 from the midside value 2.0.
    EXPECT_TRUE (read.hasRole);
    EXPECT_EQ (read.role, 2);
    // The sizes must agree before the loop runs: operator[] adds a zero for a missing id, and an
    // id that was read but never written would otherwise go unnoticed.
    ASSERT_EQ (read.values.size(), original.values.size());

    for (const auto& [id, value] : original.values)
        EXPECT_EQ (read.values[id], value) << id; // bit-exact
}

TEST_F (PresetFiles, writerLaysOutTheDocumentInItsFixedOrder)
{
    auto data = everyKindOfValue();
    const auto file = inBank ("Order.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (file, data, nullptr, {}, false));

    const auto document = q19p::loadPresetXml (file);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getStringAttribute ("fmt"), "1");

    juce::StringArray ids;
    for (auto* child : document->getChildIterator())
        ids.add (child->getTagName() + ":" + child->getStringAttribute ("id"));

    // Parameters come sorted by id, then name, note and tags, then the record's own extras, and
    // the version last. That is why versioncode stands before version, which plain sorting would
    // turn round.
    EXPECT_EQ (ids.joinIntoString (" "),
               "PARAM:big PARAM:bypass PARAM:classAB PARAM:dilp PARAM:hpgain PARAM:midside PARAM:negative "
               "PARAM:qv_q19_vslmtrrls_sldr PARAM:sechpgain PARAM:third PARAM:tiny EXTRA:qv_q19_presetname "
               "EXTRA:qv_q19_presetnote EXTRA:qv_q19_presettags EXTRA:qv_q19_versioncode EXTRA:qv_q19_version");
    EXPECT_EQ (document->getChildByAttribute ("id", "qv_q19_version")->getStringAttribute ("value"), "7");
    EXPECT_EQ (document->getChildByAttribute ("id", "qv_q19_presettags")->getStringAttribute ("value"),
               juce::String::fromUTF8 ("warm, s\xc3\xbc\xc3\x9f, bus"));
}

// Parses the written file, wraps the document again with the framework's own call and expects
// identical bytes. This covers header, length, terminator and the formatting of the text in one
// comparison.
TEST_F (PresetFiles, fileBytesAreTheFrameworksBinaryEnvelopeOfTheDocument)
{
    const auto file = inBank ("Envelope.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (file, everyKindOfValue(), nullptr, {}, false));

    juce::MemoryBlock written, expected;
    ASSERT_TRUE (file.loadFileAsData (written));
    juce::AudioProcessor::copyXmlToBinary (*q19p::loadPresetXml (file), expected);
    EXPECT_EQ (written, expected);
}

// With a processor, a value is fitted to its parameter's range and written with that parameter's
// decimals: 0.2158925 becomes 0.216202, and a mix of 0 becomes 0.00. An id the processor does not
// know is still written, as a plain number. Without a processor nothing is fitted.
TEST_F (PresetFiles, valuesFollowTheParameterRangesWhenAProcessorIsGiven)
{
    auto processor = makeProcessor();
    PresetData data;
    data.values = { { "hpgain", 0.2158925f }, { "dilp", 20000.0f }, { "mix", 0.0f }, { "trim", 1.0f },
                    { "classAB", 0.009f }, { "bypass", 1.0f }, { "notAParameter", 0.5f } };

    const auto withProcessor = inBank ("With.Q19Preset");
    const auto without = inBank ("Without.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (withProcessor, data, processor.get(), {}, false));
    ASSERT_TRUE (q19p::writePresetFile (without, data, nullptr, {}, false));

    const auto valueIn = [] (const juce::File& file, const char* id)
    {
        return q19p::loadPresetXml (file)->getChildByAttribute ("id", id)->getStringAttribute ("value");
    };

    EXPECT_EQ (valueIn (withProcessor, "hpgain"), "0.216202");
    EXPECT_EQ (valueIn (withProcessor, "dilp"), "20000.0");
    EXPECT_EQ (valueIn (withProcessor, "mix"), "0.00");
    EXPECT_EQ (valueIn (withProcessor, "trim"), "1");
    EXPECT_EQ (valueIn (withProcessor, "classAB"), "0.00900");
    EXPECT_EQ (valueIn (withProcessor, "bypass"), "1");
    EXPECT_EQ (valueIn (withProcessor, "notAParameter"), "0.5");

    // The expected text is made from the float widened to double, because the digits of that
    // double can differ from those of the literal in the source.
    EXPECT_EQ (valueIn (without, "hpgain"), juce::var ((double) 0.2158925f).toString());
    EXPECT_EQ (valueIn (without, "dilp"), "20000.0");
}

// The record being written holds no width, so a width of 800 in the result can only come from the
// Default file that is being replaced. The writer must therefore read the old file before it
// overwrites it.
TEST_F (PresetFiles, rewritingTheDefaultKeepsItsStoredWidthOnly)
{
    const auto defaultFile = q19p::getDefaultPresetFile();
    writeBytes (defaultFile, envelope (document (extra ("qv_q19_width", "800"))));

    ASSERT_TRUE (q19p::writePresetFile (defaultFile, everyKindOfValue(), nullptr, {}, false));
    const auto written = q19p::loadPresetXml (defaultFile);
    ASSERT_NE (written->getChildByAttribute ("id", "qv_q19_width"), nullptr);
    EXPECT_EQ (written->getChildByAttribute ("id", "qv_q19_width")->getStringAttribute ("value"), "800");

    // A stored width of 0 counts as no width: the element is left out instead of being carried
    // over as 0.
    writeBytes (defaultFile, envelope (document (extra ("qv_q19_width", "0"))));
    ASSERT_TRUE (q19p::writePresetFile (defaultFile, everyKindOfValue(), nullptr, {}, false));
    EXPECT_EQ (q19p::loadPresetXml (defaultFile)->getChildByAttribute ("id", "qv_q19_width"), nullptr);

    ASSERT_TRUE (q19p::writePresetFile (inBank ("Other.Q19Preset"), everyKindOfValue(), nullptr, {}, false));
    EXPECT_EQ (q19p::loadPresetXml (inBank ("Other.Q19Preset"))->getChildByAttribute ("id", "qv_q19_width"), nullptr);
}

// The last argument of the writer forbids overwriting. The first write passes with it set because
// nothing is there yet, the second fails and leaves the bytes alone, and the third replaces the
// file once the argument is false.
TEST_F (PresetFiles, writerCreatesMissingFoldersAndHonoursNoOverwrite)
{
    const auto file = inBank ("New/Deeper/Warm.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (file, everyKindOfValue(), nullptr, {}, true));

    const auto before = readBytes (file);
    auto changed = everyKindOfValue();
    changed.description = "changed";
    EXPECT_FALSE (q19p::writePresetFile (file, changed, nullptr, {}, true));
    EXPECT_EQ (readBytes (file), before);
    EXPECT_TRUE (q19p::writePresetFile (file, changed, nullptr, {}, false));
}

// The counterpart to creating missing folders: a write that names the version it expects to
// replace must not bring back a folder that has been deleted since.
TEST_F (PresetFiles, aWriteOverAFileWhoseFolderIsGoneFailsWithoutMakingTheFolderAgain)
{
    const auto file = inBank ("Pads/Warm.Q19Preset");
    ASSERT_TRUE (q19p::writePresetFile (file, everyKindOfValue(), nullptr, {}, true));
    // The version has to be taken while the file still exists; it is what marks the later write as
    // a replacement and not as a new preset.
    const auto version = q19p::versionOf (q19p::inspect (file));

    // Another instance deletes the folder between the read and the write.
    ASSERT_TRUE (inBank ("Pads").deleteRecursively());
    auto changed = everyKindOfValue();
    changed.description = "changed";

    EXPECT_FALSE (q19p::writePresetFile (file, changed, nullptr, version, false));
    EXPECT_FALSE (q19p::somethingExistsAt (inBank ("Pads")));
}

TEST_F (PresetFiles, readerAcceptsTheFormsOlderAndHandWrittenFilesTake)
{
    // Child tags match in any letter case, unlike the root tag, which the refusal test shows must
    // match exactly.
    const auto lowerCase = readXml ("<param id=\"mix\" value=\"0.5\"/><Extra id=\"qv_q19_presetnote\" value=\"hi\"/>"
                                    + extra ("qv_q19_version", "7"));
    EXPECT_FLOAT_EQ (lowerCase.values.at ("mix"), 0.5f);
    EXPECT_EQ (lowerCase.description, "hi");

    PresetData noFmt;
    ASSERT_TRUE (readsFile (envelope ("<Q19_Zarith>" + param ("mix", "1") + "</Q19_Zarith>"), noFmt));
    EXPECT_EQ (noFmt.fmt, 1);

    const auto note = juce::String::repeatedString ("x", 1000);
    // One document with several leniencies at once. Without a version a file can have a limiter
    // release added, but not when it has no parameter values, so the values here stay empty.
    const auto texts = readXml (extra ("qv_q19_presetnote", note) + extra ("qv_q19_presettags", "warm,, Bright ,warm")
                                + extra ("qv_q19_presetname", "Ignored") + extra ("qv_q19_width", "900")
                                + extra ("unknown", "x") + extra ("qv_q19_versioncode", "459010")
                                + "<OTHER id=\"mix\" value=\"1\"/>");
    // A note of 1000 characters is cut to its first 800 and the file is still accepted.
    EXPECT_EQ (texts.description, note.substring (0, 800));
    // Blank entries vanish and blanks around a tag are trimmed, but the repeated "warm" is kept:
    // reading does not remove duplicates.
    EXPECT_EQ (texts.tags, juce::StringArray ({ "warm", "Bright", "warm" }));
    EXPECT_EQ (texts.name, "Probe");
    EXPECT_EQ (texts.extras, (std::map<juce::String, juce::String> { { "qv_q19_versioncode", "459010" } }));
    EXPECT_TRUE (texts.values.empty());
}

TEST_F (PresetFiles, nameComesFromTheFileNameUpToItsLastDot)
{
    const auto file = inBank ("My.Preset.Q19Preset");
    writeBytes (file, envelope (document (extra ("qv_q19_presetname", "Something else"))));
    PresetData data;
    ASSERT_TRUE (q19p::readPresetFile (file, data));
    EXPECT_EQ (data.name, "My.Preset");
}

// A bad value costs just its own entry, not the whole file. 1e300 is a valid number but too large
// for a float, so it is skipped like inf and nan; of two entries with one id the later wins. The
// version is needed here, because without it a converted limiter release would join the map and
// break the exact comparison.
TEST_F (PresetFiles, valuesThatAreNoStorableNumberAreSkipped)
{
    const auto data = readXml (param ("inf", "inf") + param ("nan", "nan") + param ("word", "abc")
                               + "<PARAM id=\"novalue\"/>" + param ("", "1") + param ("huge", "1e300")
                               + param ("spaced", " 2.5 ") + param ("exp", "-1.5e-3") + param ("twice", "1")
                               + param ("twice", "2") + extra ("qv_q19_version", "7"));

    EXPECT_EQ (data.values, (std::map<juce::String, float> { { "spaced", 2.5f }, { "exp", -1.5e-3f }, { "twice", 2.0f } }));
}

// A file without a version gets its limiter release recalculated from the limiter button and the
// stored slider value. The entry is added even when the file has neither, as long as it holds some
// parameter value.
TEST_F (PresetFiles, filesWithoutVersionHaveTheirLimiterReleaseConverted)
{
    // With the button at 1, a stored 100 becomes 31.8, 2000 becomes 300 and a missing slider gives
    // 1. With the button at 0 a stored 100 becomes 30, the same as when both are missing.
    const std::tuple<juce::String, float> cases[] = {
        { param ("qv_q19_vslmtr_btn", "1"), 1.0f },
        { param ("qv_q19_vslmtr_btn", "0") + param ("qv_q19_vslmtrrls_sldr", "100"), 30.0f },
        { param ("qv_q19_vslmtr_btn", "1") + param ("qv_q19_vslmtrrls_sldr", "100"), 31.8f },
        { param ("qv_q19_vslmtr_btn", "1") + param ("qv_q19_vslmtrrls_sldr", "2000"), 300.0f },
        { param ("mix", "1"), 30.0f },
    };

    for (const auto& [children, release] : cases)
        EXPECT_FLOAT_EQ (readXml (children).values.at ("qv_q19_vslmtrrls_sldr"), release) << children;

    EXPECT_TRUE (readXml (extra ("qv_q19_presetnote", "no values")).values.empty());
    // The version stands after the values in this document, so the reader cannot decide on the
    // conversion until it has looked at the whole of it. Here 100 must stay 100.
    EXPECT_FLOAT_EQ (readXml (param ("qv_q19_vslmtrrls_sldr", "100") + param ("qv_q19_vslmtr_btn", "1")
                              + extra ("qv_q19_version", "7")).values.at ("qv_q19_vslmtrrls_sldr"), 100.0f);
}

// The first midside that is a number decides the role, whereas for ordinary values the last
// duplicate wins.
TEST_F (PresetFiles, roleComesFromTheFirstNumericMidsideValue)
{
    // The value is rounded before it is tested against 1 to 4: 2.4 gives 2, 2.5 gives 3, 0.5 gives
    // 1 and 4.49 gives 4. Outside that range there is no role and the number stays 0. A nan is
    // passed over, so the 1 after it counts.
    const std::tuple<juce::String, bool, int> cases[] = {
        { param ("midside", "2.4"), true, 2 }, { param ("midside", "2.5"), true, 3 },
        { param ("midside", "0.5"), true, 1 }, { param ("midside", "4.49"), true, 4 },
        { param ("midside", "0"), false, 0 }, { param ("midside", "5"), false, 0 },
        { param ("midside", "-1"), false, 0 }, { param ("midside", "nan") + param ("midside", "1"), true, 1 },
        { param ("midside", "2") + param ("midside", "1"), true, 2 }, { param ("mix", "1"), false, 0 },
    };

    for (const auto& [children, hasRole, role] : cases)
    {
        const auto data = readXml (children);
        EXPECT_EQ (data.hasRole, hasRole) << children;
        EXPECT_EQ (data.role, role) << children;
    }
}

// Each refused input differs from a valid preset in one respect, and the caller's record must come
// back unchanged, so the reader may not fill it until the whole file has been accepted.
TEST_F (PresetFiles, refusesWhatIsNoPresetAndLeavesTheRecordAlone)
{
    // The root element is the first level, hence depth - 1 nested elements inside it.
    const auto deep = [] (int depth)
    {
        return document (juce::String::repeatedString ("<a>", depth - 1) + juce::String::repeatedString ("</a>", depth - 1));
    };
    const auto padded = [] (int totalBytes) // a valid preset of exactly totalBytes bytes
    {
        // Measures the document around an empty comment. The filler is what remains after that
        // frame and the 9 bytes of the envelope, 8 for the header and 1 for the terminator.
        const auto frame = (int) document ("<!--  -->").getNumBytesAsUTF8();
        return envelope (document ("<!-- " + juce::String::repeatedString ("p", totalBytes - 9 - frame) + " -->"));
    };

    auto shortEnvelope = envelope (document (""));
    shortEnvelope.setSize (8);
    auto badLength = envelope (document (param ("mix", "1")));
    // Bytes 4 to 7 hold the length, lowest byte first. Setting just the top bit gives 0x80000000,
    // which as a signed 32-bit number is -2147483648.
    badLength[4] = 0; badLength[5] = 0; badLength[6] = 0; badLength[7] = (char) 0x80;

    const std::pair<const char*, juce::MemoryBlock> refused[] = {
        { "one byte over 1 MiB", padded (1048577) },
        { "nesting 65", envelope (deep (65)) },
        { "wrong root", envelope (document (param ("mix", "1"), "q19_zarith")) },
        { "plain XML", juce::MemoryBlock (document ("").toRawUTF8(), document ("").getNumBytesAsUTF8()) },
        { "header only", shortEnvelope },
        { "negative length", badLength },
        { "document type", envelope ("<?xml version=\"1.0\"?><!DOCTYPE Q19_Zarith [<!ENTITY a \"b\">]><Q19_Zarith/>") },
        { "entity in lower case", envelope ("<!entity a \"b\"><Q19_Zarith/>") },
        { "not XML", envelope ("just words") },
    };

    for (const auto& [why, bytes] : refused)
    {
        // A fresh record for each case, marked by its name so that a partial fill shows up.
        PresetData untouched;
        untouched.name = "untouched";
        EXPECT_FALSE (readsFile (bytes, untouched)) << why;
        EXPECT_EQ (untouched.name, "untouched") << why;
    }

    // The other side of two limits: exactly 1048576 bytes and exactly 64 levels are still
    // accepted.
    PresetData accepted;
    EXPECT_TRUE (readsFile (padded (1048576), accepted));
    EXPECT_TRUE (readsFile (envelope (deep (64)), accepted));
}

TEST_F (PresetFiles, refusesBrokenUtf8InsideTheText)
{
    auto bytes = envelope (document (extra ("qv_q19_presetnote", "ab")));
    const auto* begin = static_cast<const char*> (bytes.getData());
    // The search starts behind the 8-byte header, because the length of so short a text contains
    // zero bytes and strstr would stop at the first of them.
    const auto* found = std::strstr (begin + 8, "\"ab\"");
    ASSERT_NE (found, nullptr);
    // Overwrites the "a" behind the quote. The following "b" is no continuation byte, so the
    // sequence is broken while the length in the header stays right.
    bytes[(size_t) (found - begin) + 1] = (char) 0xc3; // a lead byte without its continuation

    PresetData data;
    EXPECT_FALSE (readsFile (bytes, data));
}

// None of these paths is a regular file with content: no path at all, a missing file, a folder, a
// file of zero bytes and a FIFO. Each must be refused.
TEST_F (PresetFiles, refusesFoldersEmptyFilesAndSpecialFilesWithoutBlocking)
{
    PresetData data;
    EXPECT_FALSE (q19p::readPresetFile (juce::File(), data));
    EXPECT_FALSE (q19p::readPresetFile (inBank ("Missing.Q19Preset"), data));

    ASSERT_TRUE (inBank ("Folder.Q19Preset").createDirectory().wasOk());
    EXPECT_FALSE (q19p::readPresetFile (inBank ("Folder.Q19Preset"), data));
    EXPECT_EQ (q19p::loadPresetXml (inBank ("Folder.Q19Preset")), nullptr);

    ASSERT_TRUE (inBank ("Empty.Q19Preset").create().wasOk());
    EXPECT_FALSE (q19p::readPresetFile (inBank ("Empty.Q19Preset"), data));

    // An ordinary blocking open of a FIFO for reading waits until somebody opens it for writing,
    // so a reader that did not guard against this would hang the test run instead of failing it.
    const auto fifo = inBank ("Fifo.Q19Preset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (q19p::loadPresetXml (fifo), nullptr); // returns at once: nobody ever writes the FIFO
    EXPECT_FALSE (q19p::readPresetFile (fifo, data));
}

// The result is the deepest level reached, not the number of elements: two siblings give 1, and a
// self-closing element counts as a level.
TEST (XmlNestingDepth, countsTheElementsTheParserOpens)
{
    // Declarations and comments add nothing, even with a "<x" inside the comment. Elements left
    // open still count, and so do "< a>" and "<1>", although neither is a well-formed tag. Closing
    // tags with nothing open make the result 0 even though an element follows.
    const std::pair<const char*, int> cases[] = {
        { "", 0 }, { "<a>", 1 }, { "<a><b/></a>", 2 }, { "<a></a><b></b>", 1 }, { "<?xml?><!-- <x --><a/>", 1 },
        { "<a><b><c>", 3 }, { "< a>", 1 }, { "<1>", 1 }, { "</a></a><a>", 0 },
    };

    for (const auto& [text, depth] : cases)
        EXPECT_EQ (q19p::xmlNestingDepth (text, (int) std::strlen (text)), depth) << text;
}
