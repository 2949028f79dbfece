/*
 * Checks what loading a preset does to the processor, and how the Default preset is found, created
 * and applied at start-up. The first group calls the load steps itself, then compares parameters,
 * A/B slot, baseline and preset identity. The second lets makeProcessor() meet a prepared bank
 * folder and inspects both the files left on disk and the state of the new instance. Looped cases
 * share one Default path, so a pass has to undo its locks, links and folders before the next. File
 * failures and rival instances are simulated by a hook that is consulted at steps of a file write
 * and can refuse them.
 */
#include "processor/PresetTestSupport.h"

#include "editor/PluginEditor.h"
#include "presetbank/BankIndex.h"
#include "presetbank/BankScan.h"
#include "presetbank/FactoryDefault.h"
#include "presetbank/FileOperations.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/PresetFile.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace presettest;

namespace
{
// Counts the parameter changes the host is told about.
struct HostNotifications final : juce::AudioProcessorListener
{
    // Stays at zero in a load that moves nothing, so a redundant notification shows even when the
    // value sent equals the old one.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};

const juce::String defaultNote { "Loaded on every new instance of Q19 Zarith. Each install replaces it with the "
                                 "factory Default; save your own start point under a new name." };

// Puts all parameters at one normalised position and reads them back through capturePreset, so the
// result holds what each parameter's own range made of that position, in the units a preset
// stores. The processor is left at those values.
std::map<juce::String, float> presetValuesOf (PluginProcessor& processor, float position)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (position);

    return processor.capturePreset ({}, {}, false).values;
}
} // namespace

class PresetApplication : public PresetFixture
{
};

// Every value a parameter can hold comes back bit-exact from a load, however its law rounds.
TEST_F (PresetApplication, ApplyThenCaptureReturnsEveryValueBitExact)
{
    auto processor = freshProcessor();
    // Besides the ends and the middle, these include fractions with no exact binary form and the
    // floats right next to 0.5 and 1.0, where a conversion to plain units and back is most likely
    // to land one step off.
    const float positions[] = { 0.0f, 1.0f, 0.5f, 1.0f / 3.0f, 0.123456789f, 0.987654321f, 0.7071068f,
                                std::nextafter (0.5f, 1.0f), std::nextafter (1.0f, 0.0f), 1.0e-7f };

    // The first entry is the untouched start state; the ten positions follow, which makes eleven
    // presets.
    std::vector<std::map<juce::String, float>> presets { processor->capturePreset ({}, {}, false).values };
    for (const auto position : positions)
        presets.push_back (presetValuesOf (*processor, position));

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& expected = presets[i];
        // Loads a different preset first, so that the load under test has values to move instead
        // of finding them in place. The index wraps: for i = 10 of 11 presets, (10 + 1) % 11 gives
        // preset 0.
        processor->applyPreset (presetWith (presets[(i + 1) % presets.size()]), "other");
        processor->applyPreset (presetWith (expected), "expected");

        const auto captured = processor->capturePreset ({}, {}, false).values;
        // The loop below visits only expected ids, so an extra id in the capture would go
        // unnoticed without this size check.
        ASSERT_EQ (captured.size(), expected.size());

        // EXPECT_EQ compares floats with ==, without the tolerance of EXPECT_FLOAT_EQ, which is
        // what makes this a bit-level check.
        for (const auto& [id, value] : expected)
            EXPECT_EQ (captured.at (id), value) << id << " in preset " << i;
    }
}

// A preset need not list every parameter. Those it omits go to their defaults, except bypass and
// midside, which keep the current value unless the preset names them.
TEST_F (PresetApplication, ALoadReturnsMissingParametersToTheirDefaultsButKeepsBypassAndMode)
{
    auto processor = freshProcessor();
    setPlain (*processor, "outvol", 0.5f);
    setPlain (*processor, "bypass", 1.0f);
    setPlain (*processor, "midside", 2.0f);

    processor->applyPreset (presetWith ({ { "lpfreq", 410.0f } }), "Lpf only");

    EXPECT_EQ (plain (*processor, "lpfreq"), 410.0f);
    EXPECT_EQ (plain (*processor, "outvol"), defaultOf (*processor, "outvol"));
    EXPECT_EQ (plain (*processor, "bypass"), 1.0f);
    EXPECT_EQ (plain (*processor, "midside"), 2.0f);

    // Now both exceptions are named and lpfreq is not: bypass goes from 1 to 0, midside from 2 to
    // 1, and lpfreq falls from the 410 of the first load back to its default of 133.
    processor->applyPreset (presetWith ({ { "bypass", 0.0f }, { "midside", 1.0f } }), "Mode and bypass");
    EXPECT_EQ (plain (*processor, "bypass"), 0.0f);
    EXPECT_EQ (plain (*processor, "midside"), 1.0f);
    EXPECT_EQ (plain (*processor, "lpfreq"), 133.0f);
}

TEST_F (PresetApplication, PresetsNeverSetTheNonPresetParameters)
{
    auto processor = freshProcessor();
    const std::map<juce::String, float> nonPreset { { "qv_q19_sc_drive", 1.2f }, { "qv_q19_sc_level", 12.0f },
                                                    { "qv_q19_infodump", 1.0f }, { "qv_q19_aax", 0.5f } };
    // Taken before the load, so the check below is against what the instance really held and not
    // against declared defaults.
    const auto before = allValues (*processor);

    processor->applyPreset (presetWith (nonPreset), "Side chain");

    for (const auto& [id, value] : nonPreset)
    {
        EXPECT_TRUE (PluginProcessor::isNonPresetParameter (id)) << id;
        EXPECT_EQ (plain (*processor, id), before.at (id)) << id;
        // The exclusion works in both directions: a load ignores these ids, and a capture leaves
        // them out, so they do not reach a newly saved preset either.
        EXPECT_EQ (processor->capturePreset ({}, {}, false).values.count (id), 0u) << id;
    }
}

// An unchanged value must not be sent to the host again, yet the load still counts as a load: the
// reset generation rises by exactly one, slot 0 takes the name, and the baseline equals the
// present values.
TEST_F (PresetApplication, LoadingTheCurrentValuesMovesNothingButStillResetsAndStoresTheSlot)
{
    auto processor = freshProcessor();
    const auto current = processor->capturePreset ({}, {}, false);
    HostNotifications notifications;
    processor->addListener (&notifications);
    const auto resets = processor->getResetGeneration();

    processor->applyPreset (current, "Same");

    // The processor keeps only a pointer to the listener, and the listener, declared later, is
    // destroyed first. It has to be taken off before it goes out of scope.
    processor->removeListener (&notifications);
    EXPECT_EQ (notifications.changes, 0);
    EXPECT_EQ (processor->getResetGeneration(), resets + 1);
    EXPECT_EQ (processor->getABSlotStore().getSlotName (0), "Same");
    EXPECT_TRUE (processor->getABSlotStore().isSlotFilled (0));
    EXPECT_EQ (processor->getBaselineValues(), allValues (*processor));
}

// A switch a host left at an off-grid position that reads the preset's state is still put on it.
TEST_F (PresetApplication, ALoadPutsEverySwitchItHoldsExactlyOnItsState)
{
    auto processor = freshProcessor();
    const std::map<juce::String, float> switches { { "phase", 0.0f }, { "isobtn", 1.0f }, { "bellbtn2", 0.0f },
                                                   { "qv_q19_evensat_btn", 1.0f } };
    // 0.809 is nearer to 1 and 0.191 nearer to 0, so each switch already reads as the state the
    // preset holds. A load that compared only the read state would see no difference and leave the
    // off-grid position.
    for (const auto& [id, state] : switches)
        processor->getValueTreeState().getParameter (id)->setValueNotifyingHost (state == 1.0f ? 0.809f : 0.191f);

    processor->applyPreset (presetWith (switches), "Switches");

    // getValue() gives the normalised position, not the rounded state, so a switch left at 0.809
    // fails here against 1.
    for (const auto& [id, state] : switches)
        EXPECT_EQ (processor->getValueTreeState().getParameter (id)->getValue(), state) << id;
}

// The name and description passed in already carry a MID mark. Each row shows that old mark being
// removed before the mark for the present role is added: in stereo with mode 2, the name ends in
// SIDE and not in MID followed by SIDE; with mode 0 only "Pad" and "Soft" are left.
TEST_F (PresetApplication, ACaptureCarriesTheChannelRoleOnlyInStereo)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet layout;
        float mode;
        // Passed as the last argument of capturePreset. When true, midside is left out of the
        // values altogether, so a later load of that preset keeps whatever mode is set.
        bool noRole;
        bool hasMidside;
        float midside;
        // Zero stands for no role; hasRole must be true exactly when this is not zero.
        int role;
        const char* captureName;
        const char* description;
    };

    // juce::String expects plain ASCII from a const char*, so text with a dash has to go through
    // fromUTF8, here and for the expected names.
    const juce::String em = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    // Mono and "without role" both start at mode 2 and lose the role in different ways: mono still
    // stores midside, but as 0, while the other row stores no midside at all.
    const Case cases[] = {
        { "stereo side", juce::AudioChannelSet::stereo(), 2.0f, false, true, 2.0f, 2, "Pad — SIDE", "Saved in SIDE mode. Soft" },
        { "stereo mid", juce::AudioChannelSet::stereo(), 1.0f, false, true, 1.0f, 1, "Pad — MID", "Saved in MID mode. Soft" },
        { "stereo di", juce::AudioChannelSet::stereo(), 0.0f, false, true, 0.0f, 0, "Pad", "Soft" },
        { "mono side", juce::AudioChannelSet::mono(), 2.0f, false, true, 0.0f, 0, "Pad", "Soft" },
        { "without role", juce::AudioChannelSet::stereo(), 2.0f, true, false, 0.0f, 0, "Pad", "Soft" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = freshProcessor();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.layout);
        layout.outputBuses.add (c.layout);
        // A refused layout would leave the processor in its earlier one, and the row would then
        // test something other than its name says, so the test stops here.
        ASSERT_TRUE (processor->setBusesLayout (layout));
        setPlain (*processor, "midside", c.mode);

        const auto preset = processor->capturePreset ("Pad" + em + "MID", "Saved in MID mode. Soft", c.noRole);

        EXPECT_EQ (preset.values.count ("midside"), c.hasMidside ? 1u : 0u);
        // at() throws for a missing id, so the value is looked up only in rows that expect one.
        if (c.hasMidside)
        {
            EXPECT_EQ (preset.values.at ("midside"), c.midside);
        }
        EXPECT_EQ (preset.hasRole, c.role != 0);
        EXPECT_EQ (preset.role, c.role);
        EXPECT_EQ (preset.name, juce::String::fromUTF8 (c.captureName));
        EXPECT_EQ (preset.description, c.description);
        EXPECT_EQ (preset.extras.at ("qv_q19_versioncode"), "459010");
        EXPECT_EQ (preset.fmt, 1);
        EXPECT_TRUE (preset.tags.isEmpty());
    }
}

// applyPresetMode takes midside from the preset and nothing else: lpfreq stays at 410 although the
// preset says 200. A preset without midside leaves the mode as it is and does not return it to a
// default.
TEST_F (PresetApplication, TheChannelModeOfAPresetCanBeAppliedAlone)
{
    auto processor = freshProcessor();
    setPlain (*processor, "lpfreq", 410.0f);

    processor->applyPresetMode (presetWith ({ { "midside", 2.0f }, { "lpfreq", 200.0f } }));
    EXPECT_EQ (plain (*processor, "midside"), 2.0f);
    EXPECT_EQ (plain (*processor, "lpfreq"), 410.0f);

    processor->applyPresetMode (presetWith ({ { "lpfreq", 200.0f } }));
    EXPECT_EQ (plain (*processor, "midside"), 2.0f);
}

// There is one step back, not a history. After loading A and then B, the first restore returns to
// A with its values, name, file, time and baseline; the second returns false and changes nothing.
TEST_F (PresetApplication, GoingBackRestoresTheStateBeforeTheLastLoadOnce)
{
    auto processor = freshProcessor();
    const auto fileA = writePreset ("A.Q19Preset", { { "lpfreq", 410.0f }, { "bypass", 1.0f } });
    const auto fileB = writePreset ("B.Q19Preset", { { "lpfreq", 200.0f }, { "bypass", 0.0f } });

    // The order matters: the state has to be remembered before applyPreset overwrites it, and the
    // file identity is recorded after the values are in. The ASSERT inside leaves only this
    // lambda, not the test, which is why the caller checks lpfreq again after loading B.
    const auto load = [&] (const juce::File& file)
    {
        PresetData preset;
        ASSERT_TRUE (q19p::readPresetFile (file, preset));
        processor->rememberStateBeforeLoad();
        processor->applyPreset (preset, preset.name);
        processor->setCurrentPresetFile (file, preset.name);
    };

    load (fileA);
    const auto stateA = allValues (*processor);
    const auto timeA = processor->getCurrentPresetTime();
    load (fileB);
    ASSERT_EQ (plain (*processor, "lpfreq"), 200.0f);

    EXPECT_TRUE (processor->restoreStateBeforeLoad());
    EXPECT_EQ (allValues (*processor), stateA);
    EXPECT_EQ (processor->getCurrentPresetName(), "A");
    EXPECT_EQ (processor->getCurrentPresetPath(), fileA);
    EXPECT_EQ (processor->getCurrentPresetTime(), timeA);
    EXPECT_EQ (processor->getABSlotStore().getSlotName (0), "A");
    EXPECT_EQ (processor->getBaselineValues(), stateA);

    EXPECT_FALSE (processor->restoreStateBeforeLoad());
    EXPECT_EQ (allValues (*processor), stateA);
}

// With no preset loaded before, there is no name to go back to. The restored state then gets the
// name INIT and an empty path, and lpfreq returns from 410 to 133.
TEST_F (PresetApplication, TheFirstLoadGoesBackToAnUnnamedStateAsInit)
{
    auto processor = freshProcessor();
    processor->rememberStateBeforeLoad();
    processor->applyPreset (presetWith ({ { "lpfreq", 410.0f } }), "Loaded");
    // This test writes no preset file; the identity is set directly, with 5 as a made-up file
    // time.
    processor->setCurrentPreset (inBank ("Loaded.Q19Preset"), "Loaded", 5);

    ASSERT_TRUE (processor->restoreStateBeforeLoad());
    EXPECT_EQ (processor->getCurrentPresetName(), "INIT");
    EXPECT_EQ (processor->getCurrentPresetPath(), juce::File());
    EXPECT_EQ (plain (*processor, "lpfreq"), 133.0f);
}

//==============================================================================
class StartupDefault : public PresetFixture
{
protected:
    juce::File defaultFile() const { return q19p::getDefaultPresetFile(); }

    // Writes the factory Default to a temporary file and reads it back, so tests compare against
    // what the reader delivers and need no copy of the contents. The temporary file is deleted on
    // return. EXPECT is used because ASSERT cannot appear in a function that returns a value.
    static PresetData factoryPreset()
    {
        const juce::TemporaryFile temporary (".Q19Preset");
        PresetData factory;
        EXPECT_TRUE (writeFactoryDefaultPreset (temporary.getFile()));
        EXPECT_TRUE (q19p::readPresetFile (temporary.getFile(), factory));
        return factory;
    }
};

TEST_F (StartupDefault, AMissingDefaultIsMadeFromTheDefaultsWithTheFactoryNoteAndApplied)
{
    auto processor = makeProcessor();

    PresetData written;
    ASSERT_TRUE (q19p::readPresetFile (defaultFile(), written));
    const auto factory = factoryPreset();
    EXPECT_EQ (written.description, factory.description);
    EXPECT_EQ (written.tags, factory.tags);
    // With midside absent, loading the Default keeps the channel mode that is set, and the
    // side-chain parameters stay out as they do in any capture.
    EXPECT_EQ (written.values.count ("midside"), 0u);
    EXPECT_EQ (written.values.count ("qv_q19_sc_drive"), 0u);
    EXPECT_EQ (written.values.at ("lpfreq"), 133.0f);
    EXPECT_NEAR (written.values.at ("outvol"), defaultOf (*processor, "outvol"), 1.0e-6f);
    EXPECT_TRUE (banktest::temporariesIn (root).isEmpty());

    // The Default is the loaded preset, its file and time recorded as a load from the bank records them.
    const auto isTheDefault = [this] (const PresetIdentity& identity)
    {
        EXPECT_EQ (identity.path, defaultFile().getFullPathName());
        EXPECT_EQ (identity.name, "Default");
        // Compared with the time of the file as it is now, after all writes, so a time noted
        // before a later rewrite could not match.
        EXPECT_EQ (identity.lastWriteMs, q19p::lastWriteTimeMs (defaultFile()));
    };
    isTheDefault (processor->getCurrentPresetIdentity());
    // Both A/B slots must start out as the Default, not only the active one.
    for (const int slot : { 0, 1 })
    {
        EXPECT_EQ (processor->getABSlotStore().getSlotName (slot), "Default");
        isTheDefault (processor->getABSlotStore().getSlotIdentity (slot));
        EXPECT_TRUE (processor->getABSlotStore().isSlotFilled (slot));
    }
    EXPECT_TRUE (processor->takePendingEditorMessage().isEmpty());
}

// Runs once with a writable and once with a locked file. The locked pass matters because start-up
// must not treat a file it cannot write as a problem: it only reads it, and no message is left for
// the editor.
TEST_F (StartupDefault, AnExistingDefaultIsAppliedAndNeverRewritten)
{
    for (const bool locked : { false, true })
    {
        SCOPED_TRACE (locked ? "locked" : "writable");
        writePreset ("Default.Q19Preset", { { "lpfreq", 410.0f }, { "bypass", 1.0f } }, "Mine");
        if (locked)
            banktest::setOwnerWritable (defaultFile(), false);
        const auto bytes = banktest::readBytes (defaultFile());

        auto processor = makeProcessor();

        EXPECT_EQ (banktest::readBytes (defaultFile()), bytes);
        EXPECT_EQ (plain (*processor, "lpfreq"), 410.0f);
        EXPECT_EQ (plain (*processor, "bypass"), 0.0f) << "the start-up Default never changes bypass";
        EXPECT_EQ (plain (*processor, "outvol"), defaultOf (*processor, "outvol"));
        EXPECT_TRUE (processor->takePendingEditorMessage().isEmpty());
        // Takes the lock off again so the file can be replaced or removed after the pass.
        banktest::setOwnerWritable (defaultFile(), true);
    }
}

// One file is a document without parameters, the other breaks off inside its opening tag. In both
// cases the instance has an empty name, not "Default", and slot 0 unfilled, and the file stays as
// it was instead of being replaced by a new Default.
TEST_F (StartupDefault, AnUnreadableOrEmptyDefaultLeavesTheDefaultsAndNoName)
{
    for (const auto& bytes : { banktest::envelope (banktest::document ("")), banktest::envelope ("<Q19_Zarith") })
    {
        banktest::writeBytes (defaultFile(), bytes);
        auto processor = makeProcessor();
        EXPECT_EQ (processor->getCurrentPresetName(), "");
        EXPECT_FALSE (processor->getABSlotStore().isSlotFilled (0));
        EXPECT_EQ (banktest::readBytes (defaultFile()), bytes);
    }
}

// makeProcessor() has already applied the Default, so the explicit second call must do nothing. If
// it loaded again, lpfreq would go from 200 back to 410.
TEST_F (StartupDefault, IsAppliedOncePerInstance)
{
    writePreset ("Default.Q19Preset", { { "lpfreq", 410.0f } });
    auto processor = makeProcessor();
    setPlain (*processor, "lpfreq", 200.0f);

    processor->loadStartupDefaultOnce();

    EXPECT_EQ (plain (*processor, "lpfreq"), 200.0f);
}

// Each row makes creation fail in a different way and names the single message that must wait for
// the editor. The file may stay only where something other than a factory copy occupies the path.
TEST_F (StartupDefault, FailedCreationsKeepOneMessageAndLeaveNoFactoryCopy)
{
    struct Case
    {
        const char* name;
        // Runs before the processor exists and sets up what start-up finds at the path.
        std::function<void (const juce::File&)> prepare;
        std::function<bool (int open, const juce::File&)> allowOpen; // open counts from 1
        const char* message;
        bool fileRemains;
    };

    // Creation opens a file twice: once for the factory copy, once for the rewrite from the
    // current values. In the last row open 1 succeeds and open 2 is refused, so a factory copy was
    // already written and has to be removed again, which is why fileRemains is false there.
    const Case cases[] = {
        { "a folder at the path", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory().wasOk()); },
          [] (int, const juce::File&) { return true; }, "The Default is a folder. Remove it.", true },
        { "a locked file appears", [] (const juce::File&) {},
          [] (int open, const juce::File& f)
          {
              // The locked file appears only at the first open, after start-up has found the path
              // empty. Every open is refused as well, so the message has to come from what now
              // sits at the path.
              if (open == 1)
              {
                  EXPECT_TRUE (f.replaceWithText ("locked"));
                  banktest::setOwnerWritable (f, false);
              }
              return false;
          },
          "The Default is locked. Unlock it.", true },
        { "nothing can be written", [] (const juce::File&) {}, [] (int, const juce::File&) { return false; },
          "Cannot write the Default to the bank.", false },
        { "only the factory copy is written", [] (const juce::File&) {},
          [] (int open, const juce::File&) { return open == 1; }, "Cannot write the Default to the bank.", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = defaultFile();
        c.prepare (file);
        int opens = 0;
        std::unique_ptr<PluginProcessor> processor;

        {
            // Steps other than open pass at once, and the short-circuit keeps them out of the
            // count. The enclosing block ends the hook before the editor is created, so later file
            // steps are neither counted nor refused.
            const q19p::ScopedFileStepHook hook ([&] (q19p::FileStep step)
                                                 { return step != q19p::FileStep::open || c.allowOpen (++opens, file); });
            processor = makeProcessor();
        }

        EXPECT_EQ (q19p::somethingExistsAt (file), c.fileRemains);
        EXPECT_TRUE (banktest::temporariesIn (root).isEmpty());

        // The editor shows the message once, and it is gone afterwards.
        {
            // The caller owns what createEditor returns. The inner block destroys the editor
            // before the processor it refers to is reset below.
            std::unique_ptr<PluginEditor> editor (dynamic_cast<PluginEditor*> (processor->createEditor()));
            EXPECT_EQ (editor->getTimedMessage(), c.message);
        }
        EXPECT_TRUE (processor->takePendingEditorMessage().isEmpty());

        processor.reset();
        // The lock is removed before deletion. deleteRecursively also covers the row that put a
        // folder here, so the next row finds the path empty.
        if (file.existsAsFile())
            banktest::setOwnerWritable (file, true);
        file.deleteRecursively();
    }
}

// Another instance may create the Default at any point while this one is doing so. Whichever step
// it slips in before, its file must survive unchanged, with no temporary files and no message,
// even when this instance's own rewrite fails, since a Default then exists.
TEST_F (StartupDefault, ADefaultAnotherInstanceMakesMeanwhileIsKeptByteForByte)
{
    struct Moment
    {
        const char* name;
        q19p::FileStep step;
        int occurrence; // counts from 1: the factory file's write, then the rewrite from the values
        // True makes the hook refuse the step right after the other file has been placed.
        bool rewriteFails;
    };

    const Moment moments[] = {
        { "before the factory file is written", q19p::FileStep::open, 1, false },
        { "as the factory file takes the path", q19p::FileStep::rename, 1, false },
        { "before the rewrite from the current values", q19p::FileStep::open, 2, false },
        { "before a rewrite that fails", q19p::FileStep::open, 2, true },
    };
    const auto theirs = banktest::envelope (banktest::document (banktest::param ("lpfreq", "410"), "Q19_Zarith"));

    for (const auto& moment : moments)
    {
        SCOPED_TRACE (moment.name);
        int seen = 0;
        std::unique_ptr<PluginProcessor> processor;

        {
            const q19p::ScopedFileStepHook anotherInstance ([&] (q19p::FileStep step)
            {
                // seen counts only steps of the wanted kind. For open with occurrence 2, the first
                // open makes it 1 and passes, the second makes it 2 and places the file, and later
                // ones pass again.
                if (step != moment.step || ++seen != moment.occurrence)
                    return true;

                banktest::writeBytes (defaultFile(), theirs);
                return ! moment.rewriteFails;
            });
            processor = makeProcessor();
        }

        EXPECT_EQ (banktest::readBytes (defaultFile()), theirs);
        EXPECT_TRUE (banktest::temporariesIn (root).isEmpty());
        EXPECT_TRUE (processor->takePendingEditorMessage().isEmpty());
        defaultFile().deleteFile();
    }
}

// A link at the path must stay a link to the same target. A link to a missing file is the delicate
// case: writing through it would create that file outside the bank, so creation has to fail with a
// message instead.
TEST_F (StartupDefault, ALinkAtTheDefaultPathIsNeverWrittenThroughOrRemoved)
{
    const auto outside = root.getSiblingFile ("Outside");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    banktest::writeBytes (outside.getChildFile ("Mine.Q19Preset"), banktest::envelope ("mine"));

    const std::tuple<const char*, juce::File, const char*> links[] = {
        { "a file outside the bank", outside.getChildFile ("Mine.Q19Preset"), "" },
        { "a missing file", outside.getChildFile ("Missing.Q19Preset"), "Cannot write the Default to the bank." },
        { "a folder", outside, "The Default is a folder. Remove it." },
    };

    for (const auto& [name, target, message] : links)
    {
        SCOPED_TRACE (name);
        // The target is the object and the link to create is the argument, so this makes the
        // Default path point to the target, not the reverse.
        ASSERT_TRUE (target.createSymbolicLink (defaultFile(), true));

        auto processor = makeProcessor();

        EXPECT_EQ (defaultFile().getLinkedTarget(), target);
        EXPECT_EQ (banktest::readBytes (outside.getChildFile ("Mine.Q19Preset")), banktest::envelope ("mine"));
        EXPECT_FALSE (q19p::somethingExistsAt (outside.getChildFile ("Missing.Q19Preset")));
        EXPECT_EQ (processor->takePendingEditorMessage(), message);
        EXPECT_TRUE (banktest::temporariesIn (root).isEmpty());
        // unlink removes the link itself, not what it points to, and works even if the target is
        // missing.
        ASSERT_EQ (::unlink (defaultFile().getFullPathName().toRawUTF8()), 0);
    }

    // The folder lies beside the bank root, not in it, so it is removed separately.
    outside.deleteRecursively();
}

// A temporary is removed only if its whole name fits, the prefix and sixteen lower-case hex
// digits, and it is old. Two days old goes; one just written stays, as another instance may still
// be using it. Upper-case digits, an added extension or a user's name containing "_temp" keep a
// file at any age.
TEST_F (StartupDefault, InstancesAndScansRemoveOnlyTheirOwnStaleTemporariesAndNoUsersFile)
{
    const auto dayMs = juce::int64 (24 * 60 * 60 * 1000);
    const struct
    {
        const char* name;
        juce::int64 ageMs;
        bool removed;
    } files[] = {
        { ".q19-write-0123456789abcdef", 2 * dayMs, true },
        { ".q19-write-fedcba9876543210", 0, false },
        { "Bass_temp1.Q19Preset", 3 * dayMs, false },
        { "Vocal_tempab12cd.Q19Preset", 3 * dayMs, false },
        { "Mix_temp2.txt", 3 * dayMs, false },
        { ".q19-write-0123456789ABCDEF", 3 * dayMs, false },
        { ".q19-write-0123456789abcdef.Q19Preset", 3 * dayMs, false },
        { "Pads/Bass_temp1.Q19Preset", 3 * dayMs, false },
        { "Pads/Mix_temp2.txt", 3 * dayMs, false },
    };
    const auto now = juce::Time::currentTimeMillis();

    for (const auto& f : files)
    {
        banktest::writeBytes (inBank (f.name), banktest::envelope (f.name));
        banktest::setLastWriteMs (inBank (f.name), now - f.ageMs);
    }

    // Repeated so that clean-up by a later instance or scan is held to the same rule as the first.
    for (int instance = 0; instance < 3; ++instance)
    {
        const auto processor = makeProcessor();
        BankIndex index;
        ASSERT_TRUE (q19p::scanBank (root, nullptr, index, nullptr));
    }

    // Existence and removed must be opposites, so NE checks both the files to go and the files to
    // stay.
    for (const auto& f : files)
        EXPECT_NE (q19p::somethingExistsAt (inBank (f.name)), f.removed) << f.name;
}

TEST_F (StartupDefault, StaleTemporariesGoFromTheSettingsFolderWithEachInstanceAndFromEveryBankFolderOncePerProcess)
{
    const auto settingsFolder = globalSettingsFile().getParentDirectory();
    const auto stale = [] (const juce::File& file)
    {
        banktest::writeBytes (file, banktest::envelope ("left behind"));
        banktest::setLastWriteMs (file, juce::Time::currentTimeMillis() - 2 * 24 * 60 * 60 * 1000);
        return file;
    };

    const auto inSettings = stale (settingsFolder.getChildFile (".q19-write-0123456789abcdef"));
    const auto deep = stale (inBank ("Pads/Deep/.q19-write-0123456789abcdef"));
    const auto fresh = inBank ("Pads/.q19-write-fedcba9876543210");
    banktest::writeBytes (fresh, banktest::envelope ("being written"));

    // The deep file is not checked after this call: an earlier test in the same process may
    // already have used up the one walk through the bank. The settings folder is cleaned for each
    // instance, so it can be checked here.
    makeProcessor();
    EXPECT_FALSE (q19p::somethingExistsAt (inSettings));
    EXPECT_TRUE (q19p::somethingExistsAt (fresh));

    // The walk through the whole bank is made by the first instance of a process: a fresh process
    // runs this test again up to here and reports what its first instance left.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The child reports through its exit code: 0 if the old deep file is gone and the fresh one
    // still there, otherwise 1. The home folder is deleted only if its path contains the test's
    // own marker, so a real HOME is left alone.
    EXPECT_EXIT ({
                     makeProcessor();
                     const auto cleaned = ! q19p::somethingExistsAt (deep) && q19p::somethingExistsAt (fresh);

                     // That process's own temporary home, which no destructor removes after _Exit.
                     if (const std::string home (std::getenv ("HOME")); home.find ("/q19-home-") != std::string::npos)
                         std::filesystem::remove_all (home);

                     std::_Exit (cleaned ? 0 : 1);
                 },
                 testing::ExitedWithCode (0), "");
}

// Under AAX, creating the processor leaves lpfreq at 133, and the first editor brings the
// Default's 410. Once that has happened, neither a second editor nor one opened on a restored
// session may apply it again.
TEST_F (StartupDefault, UnderAaxOnlyTheEditorOfAFreshStateAppliesIt)
{
    writePreset ("Default.Q19Preset", { { "lpfreq", 410.0f } });
    auto processor = makeProcessor (Wrapper::wrapperType_AAX);
    EXPECT_EQ (plain (*processor, "lpfreq"), 133.0f) << "AAX leaves the Default to the editor";

    juce::MemoryBlock sessionWithEditor;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        EXPECT_EQ (plain (*processor, "lpfreq"), 410.0f);
        EXPECT_EQ (processor->getCurrentPresetName(), "Default");
        // Moves away from the Default's 410, so that a second application would show. The state is
        // saved while the editor is still open.
        setPlain (*processor, "lpfreq", 200.0f);
        sessionWithEditor = stateOf (*processor);
    }

    std::unique_ptr<juce::AudioProcessorEditor> reopened (processor->createEditor());
    EXPECT_EQ (plain (*processor, "lpfreq"), 200.0f) << "a second editor does not apply it again";

    auto restored = makeProcessor (Wrapper::wrapperType_AAX);
    restore (*restored, sessionWithEditor);
    std::unique_ptr<juce::AudioProcessorEditor> editorOfRestored (restored->createEditor());
    EXPECT_EQ (plain (*restored, "lpfreq"), 200.0f) << "a session that had an editor keeps its own values";
}

// A host may save a session before any window was opened: restoring it makes the instance no
// longer fresh, so its first editor leaves every restored value alone.
TEST_F (StartupDefault, UnderAaxASessionSavedBeforeAnyEditorKeepsItsValues)
{
    const std::map<juce::String, float> changed { { "lpfreq", 200.0f }, { "hpfreq", 900.0f }, { "mix", 0.4f },
                                                  { "dihp", 60.0f }, { "bypass", 1.0f } };
    auto saving = makeProcessor (Wrapper::wrapperType_AAX);
    for (const auto& [id, value] : changed)
        setPlain (*saving, id, value);
    const auto session = stateOf (*saving);
    const auto expected = allValues (*saving);

    // The ids shared with the session have different values here, and trim is set only by the
    // Default, so even a partial application would alter the comparison below.
    writePreset ("Default.Q19Preset", { { "lpfreq", 410.0f }, { "hpfreq", 1500.0f }, { "mix", 0.9f },
                                        { "dihp", 30.0f }, { "trim", 2.0f } });
    auto restored = makeProcessor (Wrapper::wrapperType_AAX);
    restore (*restored, session);
    ASSERT_EQ (allValues (*restored), expected);
    {
        // Opening the editor is the step that could apply the Default; it can be closed at once.
        std::unique_ptr<juce::AudioProcessorEditor> editor (restored->createEditor());
    }
    EXPECT_EQ (allValues (*restored), expected);
    EXPECT_NE (restored->getCurrentPresetName(), "Default");

    // A fresh instance beside it still gets the Default, once.
    auto fresh = makeProcessor (Wrapper::wrapperType_AAX);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (fresh->createEditor());
    }
    EXPECT_EQ (plain (*fresh, "hpfreq"), 1500.0f);
    EXPECT_EQ (plain (*fresh, "trim"), 2.0f);
    // Changed away from the Default's 1500, so a second application by the reopened editor would
    // be noticed.
    setPlain (*fresh, "hpfreq", 900.0f);
    std::unique_ptr<juce::AudioProcessorEditor> reopened (fresh->createEditor());
    EXPECT_EQ (plain (*fresh, "hpfreq"), 900.0f);
}

// An instance counts as fresh until a version or a non-empty editor width is stored in its state
// tree. A read that finds no matching child gives the text "InvalidTree", not an empty value.
TEST_F (StartupDefault, StateTreeReadersSeeTheEditorsMarks)
{
    auto processor = freshProcessor();
    EXPECT_EQ (processor->readStateProperty ("ver", "VERSION"), juce::var ("InvalidTree"));
    EXPECT_TRUE (processor->isFreshInstanceState());

    processor->writeStateProperty ("7.1.2", "ver", "VERSION");
    EXPECT_EQ (processor->readStateProperty ("ver", "VERSION"), juce::var ("7.1.2"));
    EXPECT_FALSE (processor->isFreshInstanceState());

    // Writes match type and id ignoring case; reads need a child of exactly that type.
    processor->writeStateProperty ("7.1.3", "VER", "version");
    EXPECT_EQ (processor->readStateProperty ("ver", "VERSION"), juce::var ("7.1.3"));
    EXPECT_EQ (processor->readStateProperty ("VER", "version"), juce::var ("InvalidTree"));
    // One child per parameter plus a single VERSION child: the second write, spelt differently,
    // changed the existing child and did not add another.
    EXPECT_EQ (processor->getValueTreeState().state.getNumChildren(), (int) processor->getParameters().size() + 1);

    // The first processor is no longer fresh because of its version, so the effect of the width
    // alone needs a new one.
    auto older = freshProcessor();
    older->writeStateProperty ("", "QV_Q19_WIDTH", "EXTRA");
    EXPECT_TRUE (older->isFreshInstanceState()) << "an empty width is no width";
    older->writeStateProperty ("900", "qv_q19_width", "EXTRA");
    EXPECT_EQ (older->getStoredEditorWidth(), "900");
    EXPECT_FALSE (older->isFreshInstanceState());
}
