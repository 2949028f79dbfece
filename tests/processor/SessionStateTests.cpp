/*
 * Checks the session chunk a host saves and restores: its exact layout, the round trip, the
 * refusal of malformed chunks, the migration of older ones, and what a restore does to the
 * baseline, the preset path, the eco mode and the two slots. Chunks come from stateOf or are built
 * as text by chunkOf, go in through restore and are read back with documentOf. Parameter values
 * change within the restore call, but a restore made on another thread leaves the slots to the
 * message thread, so those tests run dispatchPendingMessages before they expect new slot contents.
 */
#include "processor/PresetTestSupport.h"

#include "presetbank/GlobalSettings.h"
#include "processor/SessionChunk.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>

using namespace presettest;

namespace
{
// Everything a refused chunk must leave as it was.
struct InstanceSnapshot
{
    explicit InstanceSnapshot (PluginProcessor& p)
        : values (allValues (p)), identity (p.getCurrentPresetIdentity()), missing (p.getMissingPresetPath()),
          baseline (p.getBaselineValues()), generation (p.getBaselineGeneration()),
          slotNames { p.getABSlotStore().getSlotName (0), p.getABSlotStore().getSlotName (1) },
          slotValues { p.getABSlotStore().getSlotValues (0), p.getABSlotStore().getSlotValues (1) },
          ecoMode (p.getRequestedEcoMode()), resets (p.getResetGeneration())
    {
    }

    // Takes a second snapshot and compares field by field with EXPECT, so one run reports each
    // difference. A new field needs a line here as well as in the constructor, or a change to it
    // goes unnoticed.
    void expectUnchangedIn (PluginProcessor& p) const
    {
        const InstanceSnapshot now (p);
        EXPECT_EQ (now.values, values);
        EXPECT_EQ (now.identity.path, identity.path);
        EXPECT_EQ (now.identity.name, identity.name);
        EXPECT_EQ (now.identity.lastWriteMs, identity.lastWriteMs);
        EXPECT_EQ (now.missing, missing);
        EXPECT_EQ (now.baseline, baseline);
        EXPECT_EQ (now.generation, generation);
        EXPECT_EQ (now.slotNames, slotNames);
        EXPECT_EQ (now.slotValues, slotValues);
        EXPECT_EQ (now.ecoMode, ecoMode);
        EXPECT_EQ (now.resets, resets);
    }

    std::map<juce::String, float> values;
    PresetIdentity identity;
    juce::File missing;
    std::map<juce::String, float> baseline;
    // An accepted chunk raises this by one even if it brings equal values, so it also reveals a
    // restore that the maps can't show.
    int generation;
    std::array<juce::String, 2> slotNames;
    std::array<std::map<juce::String, float>, 2> slotValues;
    int ecoMode;
    int resets;
};

// With these a chunk is read as a current one, free of the conversions for older sessions: the
// code 459010 is what a save writes.
const juce::String versioned { "qv_q19_version=\"7\" qv_q19_versioncode=\"459010\"" };

// A valid chunk padded with an attribute to exactly the given size.
juce::MemoryBlock chunkOfSize (int size)
{
    // Measures the chunk with an empty pad, then adds one byte per x. If that came to 150 bytes, a
    // size of 65536 would take 65386 of them. The size must not be below the unpadded one.
    const auto unpadded = (int) chunkOf (versioned + " pad=\"\"", {}).getSize();
    return chunkOf (versioned + " pad=\"" + juce::String::repeatedString ("x", size - unpadded) + "\"", {});
}

juce::String nested (int depth)
{
    // A depth of 2 gives two opening tags and then two closing ones. The root around them adds a
    // level, so 64 here makes a chunk 65 deep.
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}
} // namespace

class HostSession : public PresetFixture
{
protected:
    std::unique_ptr<PluginProcessor> processor = freshProcessor();
};

TEST_F (HostSession, TheChunkIsTheStateTreeInTheHostEnvelopeWithTheSavedAttributesInOrder)
{
    const auto file = writePreset ("Pads/Warm.Q19Preset", { { "lpfreq", 410.0f } });
    processor->setCurrentPreset (file, "Warm", 1700000000123);
    // False keeps this mode from becoming the default of the instances built by later tests.
    processor->setEcoMode (2, false);
    processor->writeStateProperty ("7.1.2", "ver", "VERSION");

    const auto chunk = stateOf (*processor);
    const auto* bytes = static_cast<const char*> (chunk.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The envelope is four marker bytes, a four-byte little-endian length, the text and a closing
    // zero. The length counts the text alone, hence 9 less than the chunk: 1009 bytes carry 1000
    // of text.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);
    EXPECT_TRUE (juce::String (bytes + 8, 38) == "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

    const auto document = documentOf (chunk);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "Q19_Zarith");
    // The path is stored relative to the bank, and the eco mode comes last. The count of 7 is
    // exact, so an attribute added to the save fails here until it's listed.
    const std::pair<const char*, const char*> attributes[] = {
        { "q19_loadedname", "Warm" }, { "q19_loadedpath", "Pads/Warm.Q19Preset" }, { "q19_loadedmtime", "1700000000123" },
        { "q19fmt", "1" },            { "qv_q19_version", "7" },                  { "qv_q19_versioncode", "459010" },
        { "q19_eco", "2" },
    };
    ASSERT_EQ (document->getNumAttributes(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (document->getAttributeName (i), attributes[i].first);
        EXPECT_EQ (document->getAttributeValue (i), attributes[i].second);
    }

    int params = 0;
    for (auto* child : document->getChildWithTagNameIterator ("PARAM"))
        params += child->hasAttribute ("id") && child->hasAttribute ("value") ? 1 : 0;
    EXPECT_EQ (params, processor->getParameters().size());
    EXPECT_NE (document->getChildByName ("VERSION"), nullptr);
    ASSERT_NE (document->getChildByName ("PresetBaseline"), nullptr);
    EXPECT_EQ (document->getChildByName ("PresetBaseline")->getNumChildElements(), 0);
    EXPECT_EQ (document->getChildByName ("PresetBaseline"), document->getChildElement (document->getNumChildElements() - 1));
}

TEST_F (HostSession, EveryParameterComesBackBitExactInANewInstance)
{
    int index = 0;
    // Steps of 0.6180339 wrapped at 1 spread the positions over the range: 0.123, 0.741, 0.360 and
    // so on. Neighbours differ widely, so a value restored to the wrong parameter shows.
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (std::fmod (0.1234567f + 0.6180339f * (float) index++, 1.0f));
    processor->setEcoMode (1, false);
    {
        const juce::ScopedLock lock (processor->getPresetLock());
        processor->getValueTreeState().state.setProperty ("qv_q19_width", 1200, nullptr);
    }
    auto expected = allValues (*processor);
    // The info dump isn't carried over: a restore turns it off whatever the session holds.
    expected["qv_q19_infodump"] = 0.0f;

    auto restored = freshProcessor();
    restore (*restored, stateOf (*processor));

    EXPECT_EQ (allValues (*restored), expected);
    EXPECT_EQ (restored->getRequestedEcoMode(), 1);
    EXPECT_EQ (restored->getRestoredEditorWidth(), 1200);
    EXPECT_FALSE (restored->getValueTreeState().state.hasProperty ("q19_eco"));
    EXPECT_FALSE (restored->isFreshInstanceState());
}

// A host may leave a switch at any position that reads the same state; it then reads positions
// back after a restore, as pluginval does, and must find each exactly where the session holds it.
TEST_F (HostSession, EverySwitchSitsExactlyOnItsStoredStateAfterARestore)
{
    std::vector<juce::AudioProcessorParameter*> switches;
    for (auto* parameter : processor->getParameters())
        if (parameter->isBoolean())
            switches.push_back (parameter);
    ASSERT_EQ (switches.size(), 22u);

    for (size_t i = 0; i < switches.size(); ++i)
        switches[i]->setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);
    switches.front()->setValueNotifyingHost (0.0f); // the info dump always restores off

    // Raw positions from 0 to 1, not plain values: a switch at 0.809 and one at 1 read alike as
    // plain values, so comparing those would miss the difference.
    std::vector<float> saved;
    for (auto* parameter : processor->getParameters())
        saved.push_back (parameter->getValue());
    const auto chunk = stateOf (*processor);

    // Moves each switch off its end without changing what it reads: 1 becomes 0.809, still on, and
    // 0 becomes 0.191, still off. A restore that skips parameters whose state already matches
    // would leave them there.
    for (auto* parameter : switches)
        parameter->setValueNotifyingHost (parameter->getValue() == 1.0f ? 0.809f : 0.191f);
    restore (*processor, chunk);

    for (int i = 0; i < processor->getParameters().size(); ++i)
    {
        auto* parameter = processor->getParameters()[i];
        EXPECT_EQ (parameter->getValue(), saved[(size_t) i]) << parameter->getName (64);
    }
}

struct SavedStateCase
{
    const char* what;
    std::function<void (PluginProcessor&)> makeState;
    juce::AudioChannelSet layout = juce::AudioChannelSet::stereo();
};

// A host compares a project's chunks: one restored and saved again, without a change in between,
// must be the same bytes, whether restored into a new instance or into the one that saved it.
TEST_F (HostSession, ARestoredSessionSavesBackByteForByte)
{
    // The go back is taken before the values change, or it would hold the new ones, and the file
    // is recorded last. An ASSERT leaves just this lambda, so the case would run on with nothing
    // loaded, though the test has failed by then.
    const auto loadPreset = [this] (PluginProcessor& p, const juce::String& path)
    {
        const auto file = writePreset (path, { { "lpfreq", 410.0f }, { "mix", 0.37f }, { "trim", 2.0f } });
        PresetData preset;
        ASSERT_TRUE (q19p::readPresetFile (file, preset));
        p.rememberStateBeforeLoad();
        p.applyPreset (preset, preset.name);
        p.setCurrentPresetFile (file, preset.name);
    };

    const SavedStateCase cases[] = {
        { "the parameters' defaults", [] (PluginProcessor&) {} },
        { "the start-up Default of a new instance", [] (PluginProcessor& p) { p.loadStartupDefaultOnce(); } },
        { "several parameters changed", [] (PluginProcessor& p)
          {
              for (const auto& [id, value] : { std::pair<const char*, float> { "lpfreq", 410.0f }, { "hpfreq", 900.0f },
                                               { "mix", 0.37f }, { "outvol", 0.5f }, { "trim", 3.0f }, { "bypass", 1.0f },
                                               { "qv_q19_vslmtrrls_sldr", 123.4f } })
                  setPlain (p, id, value);
          } },
        { "every parameter moved", [] (PluginProcessor& p)
          {
              // The info dump is left alone because it restores as off, so a session saved with it
              // on could not save back the same bytes.
              int index = 0;
              for (auto* parameter : p.getParameters())
                  if (parameter != p.getValueTreeState().getParameter ("qv_q19_infodump"))
                      parameter->setValueNotifyingHost (std::fmod (0.1234567f + 0.6180339f * (float) index++, 1.0f));
          } },
        { "a preset loaded, then changed", [&] (PluginProcessor& p)
          {
              loadPreset (p, "Pads/Warm.Q19Preset");
              setPlain (p, "lpfreq", 500.0f);
              setPlain (p, "hpfreq", 900.0f);
          } },
        { "a preset whose file has gone", [&] (PluginProcessor& p)
          {
              // Deleted after the load, so the save still names the file and the restore finds it
              // gone; the path must be written again even so.
              loadPreset (p, "Pads/Gone.Q19Preset");
              inBank ("Pads/Gone.Q19Preset").deleteFile();
          } },
        { "mono, in Side mode", [] (PluginProcessor& p) { setPlain (p, "midside", 2.0f); }, juce::AudioChannelSet::mono() },
        { "an eco mode", [] (PluginProcessor& p) { p.setEcoMode (2, false); } },
        { "an editor's marks", [] (PluginProcessor& p)
          {
              p.writeStateProperty ("7.1.2", "ver", "VERSION");
              const juce::ScopedLock lock (p.getPresetLock());
              p.getValueTreeState().state.setProperty ("qv_q19_width", 1200, nullptr);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto withLayout = [&c]
        {
            auto p = freshProcessor();
            EXPECT_TRUE (p->setBusesLayout ({ { c.layout }, { c.layout } }));
            return p;
        };

        auto source = withLayout();
        c.makeState (*source);
        const auto saved = stateOf (*source);
        const auto savedText = documentOf (saved)->toString();

        auto restored = withLayout();
        restore (*restored, saved);
        const auto again = stateOf (*restored);
        EXPECT_TRUE (again == saved) << "in a new instance:\n" << documentOf (again)->toString() << "\nsaved:\n" << savedText;

        // The source still holds what its state was made with, such as a go back or earlier edits,
        // and none of that may leak into the next save.
        restore (*source, saved);
        const auto sameInstance = stateOf (*source);
        EXPECT_TRUE (sameInstance == saved) << "in the same instance:\n" << documentOf (sameInstance)->toString()
                                            << "\nsaved:\n" << savedText;
    }
}

TEST_F (HostSession, RefusedChunksLeaveTheInstanceAsItWas)
{
    // Moves the instance well away from its start, with an edit on top of a loaded preset, so a
    // refused chunk that resets something to its default is noticed.
    processor->applyPreset (presetWith ({ { "lpfreq", 410.0f } }), "Loaded");
    processor->setCurrentPreset (inBank ("Loaded.Q19Preset"), "Loaded", 5);
    processor->getABSlotStore().seedBothSlots ("Loaded");
    setPlain (*processor, "hpfreq", 900.0f);
    const InstanceSnapshot before (*processor);
    const auto valid = stateOf (*processor);

    std::vector<std::pair<juce::String, juce::MemoryBlock>> refused {
        { "empty", {} },
        { "65537 bytes", chunkOfSize (65537) },
        { "65 nested elements", chunkOf (versioned, nested (64)) },
        { "another root", chunkOf (versioned, {}, "Other_Plugin") },
        { "a document type", banktest::envelope ("<!DOCTYPE Q19_Zarith [<!ENTITY a \"b\">]><Q19_Zarith/>") },
        { "no envelope", juce::MemoryBlock ("<Q19_Zarith/>", 13) },
    };

    // Four bytes hold the marker alone, eight the marker and length without text, nine the first
    // character of the text. The other two cut further inside the XML.
    for (const size_t cut : { (size_t) 4, (size_t) 8, (size_t) 9, valid.getSize() / 2, valid.getSize() - 30 })
        refused.push_back ({ "cut to " + juce::String ((int) cut), juce::MemoryBlock (valid.getData(), cut) });

    juce::Random random (19);
    for (int i = 0; i < 50; ++i)
    {
        juce::MemoryBlock noise ((size_t) random.nextInt ({ 1, 3000 }));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        refused.push_back ({ "random " + juce::String (i), noise });
    }

    for (const auto& [name, chunk] : refused)
    {
        SCOPED_TRACE (name);
        restore (*processor, chunk);
        dispatchPendingMessages();
        before.expectUnchangedIn (*processor);
    }
}

TEST_F (HostSession, AcceptsTheLargestChunkAndARootTagInAnotherCase)
{
    const auto largest = chunkOfSize (65536);
    ASSERT_EQ (largest.getSize(), 65536u);
    const auto otherCase = chunkOf ("q19_loadedname=\"Shouted\"", "<PARAM id=\"lpfreq\" value=\"410\"/>", "Q19_ZARITH");

    // The order counts: the values checked below come from the second chunk. A generation one
    // higher is the sign of acceptance, since a refused chunk leaves it alone.
    for (const auto& chunk : { largest, otherCase })
    {
        const auto generation = processor->getBaselineGeneration();
        restore (*processor, chunk);
        EXPECT_EQ (processor->getBaselineGeneration(), generation + 1);
    }

    EXPECT_EQ (plain (*processor, "lpfreq"), 410.0f);
    EXPECT_EQ (processor->getCurrentPresetName(), "Shouted");
    EXPECT_EQ (documentOf (stateOf (*processor))->getTagName(), "Q19_Zarith");
}

TEST_F (HostSession, OlderChunksAreMigratedByTheirVersion)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        const char* children;
        float release; // 250 before the restore; a chunk without it gives the default, 30
        int ecoMode;
    };

    // The version decides what is converted. With a version given, the release 31.4159265 just
    // rounds to 31.4; unversioned, it becomes 10 with the limiter on and falls to the default 30
    // with it off, while a missing or unreadable one gives 1 if the limiter is on. Without a
    // stored eco mode, code 458760 gives mode 1 and 458761 gives mode 0; a stored 7 becomes 1 and
    // isn't clamped to 2.
    const Case cases[] = {
        { "version only: no conversion, half eco", "qv_q19_version=\"7\"",
          "<PARAM id=\"qv_q19_vslmtr_btn\" value=\"1\"/><PARAM id=\"qv_q19_vslmtrrls_sldr\" value=\"31.4159265\"/>", 31.4f, 1 },
        { "unversioned with the limiter on", "",
          "<PARAM id=\"qv_q19_vslmtr_btn\" value=\"1\"/><PARAM id=\"qv_q19_vslmtrrls_sldr\" value=\"31.4159265\"/>", 10.0f, 1 },
        { "unversioned with the limiter off", "",
          "<PARAM id=\"qv_q19_vslmtr_btn\" value=\"0\"/><PARAM id=\"qv_q19_vslmtrrls_sldr\" value=\"31.4159265\"/>", 30.0f, 1 },
        { "unversioned without a release", "", "<PARAM id=\"qv_q19_vslmtr_btn\" value=\"1\"/>", 1.0f, 1 },
        { "unversioned with an unreadable release", "",
          "<param id=\"qv_q19_vslmtr_btn\" value=\"1\"/><PARAM id=\"qv_q19_vslmtrrls_sldr\" value=\"nan\"/>", 1.0f, 1 },
        { "before full eco", "qv_q19_versioncode=\"458760\"", "<PARAM id=\"qv_q19_vslmtrrls_sldr\" value=\"31.4159265\"/>", 31.4f, 1 },
        { "full eco by default", "qv_q19_versioncode=\"458761\"", "", 30.0f, 0 },
        { "a newer version", "qv_q19_versioncode=\"460000\" q19_eco=\"2\"", "", 30.0f, 2 },
        { "an eco out of range", "qv_q19_versioncode=\"459010\" q19_eco=\"7\"", "", 30.0f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto restored = freshProcessor();
        // Starts from 250, which no case expects, so a chunk without a release must bring the
        // default itself and can't pass by leaving the old value.
        setPlain (*restored, "qv_q19_vslmtrrls_sldr", 250.0f);
        restored->setEcoMode (2, false);

        restore (*restored, chunkOf (c.attributes, c.children));

        EXPECT_FLOAT_EQ (plain (*restored, "qv_q19_vslmtrrls_sldr"), c.release);
        EXPECT_EQ (restored->getRequestedEcoMode(), c.ecoMode);
    }
}

TEST_F (HostSession, AnUnpreparedInstanceReportsTheLatencyOfTheRestoredEcoMode)
{
    // No prepareToPlay has run, so the latency must follow from the restore itself. The value for
    // mode 0 serves as the reference for the return at the end, so no number is fixed here.
    restore (*processor, chunkOf (versioned + " q19_eco=\"0\"", {}));
    const auto fullLatency = processor->getLatencySamples();
    EXPECT_GT (fullLatency, 0);

    restore (*processor, chunkOf (versioned + " q19_eco=\"2\"", {}));
    EXPECT_EQ (processor->getRequestedEcoMode(), 2);
    EXPECT_EQ (processor->getLatencySamples(), 0);

    restore (*processor, chunkOf (versioned + " q19_eco=\"0\"", {}));
    EXPECT_EQ (processor->getLatencySamples(), fullLatency);
}

TEST_F (HostSession, OnlyAnEcoModeChosenByTheUserBecomesTheDefaultOfNewInstances)
{
    // The default is shared by the whole program, so it's set to a known 0 here and put back at
    // the end for the tests that follow.
    const auto previous = ProcessSettings::defaultEcoMode.exchange (0);

    processor->setEcoMode (2, false);
    EXPECT_EQ (ProcessSettings::defaultEcoMode.load(), 0);

    // Out of range on purpose: -3 becomes mode 1, and the corrected mode is what reaches the
    // default and the settings file.
    processor->setEcoMode (-3, true);
    EXPECT_EQ (processor->getRequestedEcoMode(), 1);
    EXPECT_EQ (ProcessSettings::defaultEcoMode.load(), 1);
    EXPECT_EQ (openGlobalSettings()->getIntValue ("eco_on", -1), 1);

    ProcessSettings::defaultEcoMode.store (previous);
    changeGlobalSettings ([] (juce::PropertySet& settings) { settings.removeValue ("eco_on"); });
}

TEST_F (HostSession, UnreadableAndRetiredValuesNeverReachTheParameters)
{
    for (const auto& [id, value] : { std::pair<const char*, float> { "lpfreq", 410.0f }, { "hpfreq", 900.0f },
                                     { "dihp", 100.0f }, { "trim", 2.0f }, { "qv_q19_infodump", 1.0f } })
        setPlain (*processor, id, value);

    // 1e300 is a readable number but overflows a float, whose largest is about 3.4e38. The info
    // dump has a valid 1 and must go to its default all the same.
    restore (*processor, chunkOf (versioned, "<PARAM id=\"lpfreq\" value=\"inf\"/><PARAM id=\"hpfreq\" value=\"nan\"/>"
                                             "<PARAM id=\"dihp\" value=\"1e300\"/><PARAM id=\"trim\" value=\"loud\"/>"
                                             "<PARAM id=\"qv_q19_infodump\" value=\"1\"/>"
                                             "<PARAM id=\"oversample\" value=\"1\"/><PARAM id=\"oversampletype\" value=\"0\"/>"));

    for (const auto* id : { "lpfreq", "hpfreq", "dihp", "trim", "qv_q19_infodump" })
        EXPECT_EQ (plain (*processor, id), defaultOf (*processor, id)) << id;

    const auto& state = processor->getValueTreeState().state;
    for (const auto* retired : { "oversample", "oversampletype" })
        EXPECT_FALSE (state.getChildWithProperty ("id", retired).isValid()) << retired;
    EXPECT_EQ (processor->getRestoredEditorWidth(), 0);
}

TEST_F (HostSession, TheBaselineCarriesOnlyTheParametersChangedSinceTheLoad)
{
    processor->applyPreset (presetWith ({ { "lpfreq", 410.0f }, { "mix", 0.37f } }), "Loaded");
    const auto loaded = processor->getBaselineValues();

    const auto entriesOf = [] (const juce::MemoryBlock& chunk)
    {
        std::map<juce::String, juce::String> entries;
        const auto document = documentOf (chunk);
        for (auto* entry : document->getChildByName ("PresetBaseline")->getChildIterator())
            entries[entry->getStringAttribute ("id")] = entry->getStringAttribute ("v");
        return entries;
    };

    EXPECT_TRUE (entriesOf (stateOf (*processor)).empty());

    setPlain (*processor, "lpfreq", 500.0f);
    setPlain (*processor, "mix", 0.8f);
    const auto chunk = stateOf (*processor);
    // Entries hold the value at the load, 410, not the edited 500. Nine significant digits are
    // enough to read a float back bit for bit, which is why 0.37 is written as 0.370000005, its
    // nearest float.
    const std::map<juce::String, juce::String> expected { { "lpfreq", "410" },
                                                          { "mix", juce::String::formatted ("%.9g", (double) loaded.at ("mix")) } };
    EXPECT_EQ (entriesOf (chunk), expected);
    EXPECT_EQ (expected.at ("mix"), "0.370000005");

    auto restored = freshProcessor();
    restore (*restored, chunk);
    // The full map comes back though two entries were saved: the parameters not listed hadn't
    // changed, so their saved values are the baseline.
    EXPECT_EQ (restored->getBaselineValues(), loaded);
    EXPECT_EQ (plain (*restored, "lpfreq"), 500.0f);

    // Without a baseline in the chunk, the restored values become the baseline, so nothing counts
    // as edited.
    auto withoutBaseline = freshProcessor();
    restore (*withoutBaseline, chunkOf (versioned, "<PARAM id=\"lpfreq\" value=\"410\"/>"));
    EXPECT_EQ (withoutBaseline->getBaselineValues(), allValues (*withoutBaseline));
}

TEST_F (HostSession, APresetFileThatIsGoneIsRememberedAsMissing)
{
    const auto file = writePreset ("Pads/Warm.Q19Preset", { { "lpfreq", 410.0f } });
    processor->setCurrentPresetFile (file, "Warm");
    const auto time = processor->getCurrentPresetTime();
    const auto chunk = stateOf (*processor);

    auto present = freshProcessor();
    restore (*present, chunk);
    EXPECT_EQ (present->getCurrentPresetPath(), file);
    EXPECT_EQ (present->getCurrentPresetTime(), time);
    EXPECT_EQ (present->getMissingPresetPath(), juce::File());

    for (const bool becameFolder : { false, true })
    {
        SCOPED_TRACE (becameFolder ? "a folder took its place" : "renamed");
        ASSERT_TRUE (file.moveFileTo (inBank ("Pads/Renamed.Q19Preset")));
        if (becameFolder)
        {
            // A folder of that name exists as a path but isn't a preset file, so a bare check for
            // existence isn't enough.
            ASSERT_TRUE (file.createDirectory().wasOk());
        }

        auto restored = freshProcessor();
        restore (*restored, chunk);

        EXPECT_EQ (restored->getCurrentPresetName(), "Warm");
        EXPECT_EQ (restored->getCurrentPresetPath(), juce::File());
        EXPECT_EQ (restored->getCurrentPresetTime(), 0);
        EXPECT_EQ (restored->getMissingPresetPath(), file);
        // The path is saved again though the file is missing, so a later restore can find the file
        // once it's back.
        EXPECT_EQ (documentOf (stateOf (*restored))->getStringAttribute ("q19_loadedpath"), "Pads/Warm.Q19Preset");

        file.deleteRecursively();
        ASSERT_TRUE (inBank ("Pads/Renamed.Q19Preset").moveFileTo (file));
    }
}

TEST_F (HostSession, APresetPathLeadingOutOfTheBankIsForgotten)
{
    const auto outside = root.getParentDirectory().getChildFile ("Outside");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    ASSERT_TRUE (outside.getChildFile ("X.Q19Preset").replaceWithText ("x"));
    ASSERT_TRUE (outside.createSymbolicLink (inBank ("Link"), true));

    // One path for each way out or odd spelling: a parent step, an absolute path, a link inside
    // the bank, an empty and a dot segment, and a drive letter.
    for (const auto* path : { "../Outside/X.Q19Preset", "/etc/hostname", "Link/X.Q19Preset", "Pads//X.Q19Preset",
                              "Pads/./X.Q19Preset", "C:/X.Q19Preset" })
    {
        SCOPED_TRACE (path);
        auto restored = freshProcessor();
        restore (*restored, chunkOf (versioned + " q19_loadedname=\"Away\" q19_loadedmtime=\"77\" q19_loadedpath=\""
                                         + juce::String (path) + "\"",
                                     {}));

        // Unlike a file that has gone, such a path isn't kept as missing either, and the next save
        // writes it as empty.
        EXPECT_EQ (restored->getCurrentPresetName(), "Away");
        EXPECT_EQ (restored->getCurrentPresetPath(), juce::File());
        EXPECT_EQ (restored->getMissingPresetPath(), juce::File());
        EXPECT_EQ (documentOf (stateOf (*restored))->getStringAttribute ("q19_loadedpath"), "");
    }

    outside.deleteRecursively();
}

TEST_F (HostSession, TheRestoredNameIsMadeSafeToShow)
{
    // The references stand for a right-to-left override, a line feed and a bell. They're dropped
    // and not replaced by spaces, so the two words join up.
    restore (*processor, chunkOf (versioned + " q19_loadedname=\"&#8238;Evil&#10;Name&#7;\"", {}));
    EXPECT_EQ (processor->getCurrentPresetName(), "EvilName");
}

TEST_F (HostSession, ARestoreOnAWorkerThreadReseedsTheSlotsWhenTheMessageThreadRunsTheSeeder)
{
    auto& slots = processor->getABSlotStore();
    // Going to B and back stores the starting state in it, so B has contents to compare with.
    slots.switchToSlot (1);
    slots.switchToSlot (0);
    const auto first = chunkOf (versioned + " q19_loadedname=\"First\"", "<PARAM id=\"lpfreq\" value=\"410\"/>");
    const auto second = chunkOf (versioned + " q19_loadedname=\"Second\"", "<PARAM id=\"lpfreq\" value=\"500\"/>");

    // Both restores finish before the message thread handles anything, so the seeding they ask for
    // is still pending after the join: the parameters are already at 500 while the slots hold the
    // old state.
    std::thread host ([&] { restore (*processor, first); restore (*processor, second); });
    host.join();

    EXPECT_EQ (plain (*processor, "lpfreq"), 500.0f);
    EXPECT_EQ (slots.getSlotName (0), "INIT");
    EXPECT_EQ (slots.getSlotSnapshot (1).values.at ("lpfreq"), 133.0f);

    dispatchPendingMessages();

    // B equals the state before the first restore, so it holds nothing of its own: both are seeded.
    for (const int slot : { 0, 1 })
    {
        EXPECT_EQ (slots.getSlotName (slot), "Second");
        EXPECT_EQ (slots.getSlotSnapshot (slot).values.at ("lpfreq"), 500.0f);
    }
}

// The host saves and restores on its own threads while the editor writes into the same tree.
TEST_F (HostSession, ConcurrentSavesRestoresAndEditorWritesKeepTheStateWhole)
{
    const auto chunkA = chunkOf (versioned + " q19_loadedname=\"A\"", "<PARAM id=\"lpfreq\" value=\"410\"/>");
    const auto chunkB = chunkOf (versioned + " q19_loadedname=\"B\"", "<PARAM id=\"lpfreq\" value=\"500\"/>");
    // One thread makes the restores in order, so the end is fixed however the threads interleave:
    // the last round, 149, is odd and restores chunk B.
    constexpr int rounds = 150;
    std::atomic<int> unreadableSaves { 0 };

    std::thread saver ([&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            const auto chunk = stateOf (*processor);
            // A save that caught the tree half replaced could give a chunk the reader refuses.
            // Failures are counted here and checked once the threads have ended.
            if (! SessionChunk::read (chunk.getData(), (int) chunk.getSize()).has_value())
                ++unreadableSaves;
        }
    });
    std::thread restorer ([&]
    {
        for (int i = 0; i < rounds; ++i)
            restore (*processor, i % 2 == 0 ? chunkA : chunkB);
    });

    for (int i = 0; i < rounds; ++i)
    {
        processor->writeStateProperty ("7.1.2", "ver", "VERSION");
        const juce::ScopedLock lock (processor->getPresetLock());
        processor->getValueTreeState().state.setProperty ("qv_q19_width", 600 + i, nullptr);
    }

    saver.join();
    restorer.join();
    // Run after the joins, so that the seeding asked for by the last restore is among the
    // messages.
    dispatchPendingMessages();

    EXPECT_EQ (unreadableSaves.load(), 0);
    EXPECT_EQ (plain (*processor, "lpfreq"), 500.0f);
    EXPECT_EQ (processor->getCurrentPresetName(), "B");
    EXPECT_EQ (processor->getABSlotStore().getSlotName (0), "B");
}
