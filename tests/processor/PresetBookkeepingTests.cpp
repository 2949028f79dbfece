/*
 * Checks how a processor keeps track of its preset: the current file's path, name and write time,
 * the file reported as missing, the baseline map with its generation number, and the go back taken
 * by rememberStateBeforeLoad. The tests call these methods directly, so many paths are names in
 * the bank with no file behind them. Order matters: a go back holds the identity that was current
 * when it was taken, so the identity is set before it and changed after it.
 */
#include "processor/PresetTestSupport.h"

#include <gtest/gtest.h>

using namespace presettest;

class PresetBookkeeping : public PresetFixture
{
protected:
    std::unique_ptr<PluginProcessor> processor = freshProcessor();
};

TEST_F (PresetBookkeeping, RecordsTheLoadedFileWithItsLastWriteTime)
{
    const auto file = writePreset ("Pads/Warm.Q19Preset", { { "lpfreq", 410.0f } });
    banktest::setLastWriteMs (file, 1700000000123);
    // Recorded under the same name that the load gives, so the empty result below can't come from
    // a name mismatch; it shows that the load itself cleared the file.
    processor->setMissingPresetPath (inBank ("Gone.Q19Preset"), "Warm", 5);

    processor->setCurrentPresetFile (file, "Warm");

    const auto identity = processor->getCurrentPresetIdentity();
    EXPECT_EQ (identity.path, file.getFullPathName());
    EXPECT_EQ (identity.name, "Warm");
    EXPECT_EQ (identity.lastWriteMs, 1700000000123);
    EXPECT_EQ (processor->getMissingPresetPath(), juce::File()) << "a load clears the missing file";

    // A file that doesn't exist is still recorded as current, with 0 as its write time.
    processor->setCurrentPresetFile (inBank ("Nowhere.Q19Preset"), "Nowhere");
    EXPECT_EQ (processor->getCurrentPresetPath(), inBank ("Nowhere.Q19Preset"));
    EXPECT_EQ (processor->getCurrentPresetTime(), 0);
}

TEST_F (PresetBookkeeping, TheMissingFileIsOnlyReportedWhileTheNameIsUnchanged)
{
    const auto gone = inBank ("Gone.Q19Preset");
    processor->setCurrentPreset ({}, "A", 0);
    processor->setMissingPresetPath (gone, "A", 5);
    EXPECT_EQ (processor->getMissingPresetPath(), gone);

    // A lower-case a counts as another name, and so does an empty one. A mismatch hides the
    // missing file without forgetting it, which the return to A below shows.
    for (const auto* other : { "a", "B", "" })
    {
        processor->setCurrentPresetIdentity ({ {}, other, 0 });
        EXPECT_EQ (processor->getMissingPresetPath(), juce::File()) << other;
    }

    processor->setCurrentPresetIdentity ({ {}, "A", 0 });
    EXPECT_EQ (processor->getMissingPresetPath(), gone) << "a go back or A/B switch leaves the pair alone";
}

TEST_F (PresetBookkeeping, ForgettingTheFileKeepsTheNameAndDropsTheGoBack)
{
    processor->setCurrentPreset (inBank ("Warm.Q19Preset"), "Warm", 42);
    // Gives the last check something to drop; without a go back the restore would fail anyway.
    processor->rememberStateBeforeLoad();

    processor->forgetCurrentPresetFile();

    EXPECT_EQ (processor->getCurrentPresetName(), "Warm");
    EXPECT_EQ (processor->getCurrentPresetPath(), juce::File());
    EXPECT_EQ (processor->getCurrentPresetTime(), 0);
    EXPECT_FALSE (processor->restoreStateBeforeLoad());
}

TEST_F (PresetBookkeeping, TheBaselineIsOnlyReplacedByANewMapOfTheCurrentGeneration)
{
    processor->applyPreset (presetWith ({ { "lpfreq", 410.0f } }), "Loaded");
    const auto loaded = processor->getBaselineValues();
    const auto generation = processor->getBaselineGeneration();
    auto edited = loaded;
    edited["lpfreq"] = 500.0f;

    // The generation is current here, so the empty map alone is the reason for the refusal.
    processor->replaceBaselineIfUnchanged ({}, generation);
    EXPECT_EQ (processor->getBaselineValues(), loaded);

    // Restoring the processor's own state leaves the baseline values as they were but raises the
    // generation, so the edited map now comes with a number one too low.
    restore (*processor, stateOf (*processor));
    ASSERT_EQ (processor->getBaselineGeneration(), generation + 1);
    processor->replaceBaselineIfUnchanged (edited, generation);
    EXPECT_EQ (processor->getBaselineValues(), loaded) << "a session restored in between wins";

    processor->replaceBaselineIfUnchanged (edited, generation + 1);
    EXPECT_EQ (processor->getBaselineValues(), edited);

    // Loading counts one step and the accepted replacement above none, so the number goes from
    // generation + 1 to generation + 2.
    processor->applyPreset (presetWith ({ { "lpfreq", 620.0f } }), "Next");
    ASSERT_EQ (processor->getBaselineGeneration(), generation + 2);
    processor->replaceBaselineIfUnchanged (edited, generation + 1);
    EXPECT_EQ (processor->getBaselineValues().at ("lpfreq"), 620.0f) << "a preset loaded in between wins";
}

TEST_F (PresetBookkeeping, TheGoBackIsDroppedWhenItsOrTheCurrentFileIsRemoved)
{
    struct Case
    {
        const char* name;
        const char* recordFile;
        const char* currentFile;
        const char* removed;
        bool dropped;
    };

    // Removing a folder counts for files further down in it too, while Pa isn't above Pads/A:
    // paths are matched by whole folder names, not by their first letters.
    const Case cases[] = {
        { "its own file", "Pads/A.Q19Preset", "Leads/B.Q19Preset", "Pads/A.Q19Preset", true },
        { "a folder above its file", "Pads/Sub/A.Q19Preset", "Leads/B.Q19Preset", "Pads", true },
        { "a folder above the current file", "Pads/A.Q19Preset", "Leads/Sub/B.Q19Preset", "Leads", true },
        { "an unrelated file", "Pads/A.Q19Preset", "Leads/B.Q19Preset", "Pads/C.Q19Preset", false },
        { "a folder with a similar name", "Pads/A.Q19Preset", "Leads/B.Q19Preset", "Pa", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor->setCurrentPreset (inBank (c.recordFile), "A", 1);
        processor->rememberStateBeforeLoad();
        processor->setCurrentPreset (inBank (c.currentFile), "B", 2);

        processor->dropStateBeforeLoadFor (inBank (c.removed));

        EXPECT_EQ (processor->restoreStateBeforeLoad(), ! c.dropped);
    }
}

TEST_F (PresetBookkeeping, RenamesAndMovesInTheBankAreFollowedByTheSlotsAndTheGoBack)
{
    auto& slots = processor->getABSlotStore();
    // Leaves X in slot 1 and Y in slot 0: X is copied across, Y replaces it as the current preset,
    // and the switch stores Y in slot 0 and makes X current again. The go back is then taken with
    // X.
    processor->setCurrentPreset (inBank ("Old/Sub/X.Q19Preset"), "X", 7);
    slots.copyToOtherSlot();
    processor->setCurrentPreset (inBank ("Older/Y.Q19Preset"), "Y", 8);
    slots.switchToSlot (1);
    processor->rememberStateBeforeLoad();

    processor->rewritePresetPaths (inBank ("Old"), inBank ("New"));

    EXPECT_EQ (slots.getSlotIdentity (0).path, inBank ("Older/Y.Q19Preset").getFullPathName()) << "not inside Old";
    EXPECT_EQ (slots.getSlotIdentity (1).path, inBank ("New/Sub/X.Q19Preset").getFullPathName());
    EXPECT_EQ (slots.getSlotIdentity (1).name, "X");
    EXPECT_EQ (slots.getSlotIdentity (1).lastWriteMs, 7);
    EXPECT_EQ (processor->getCurrentPresetPath(), inBank ("Old/Sub/X.Q19Preset")) << "the bank records the current file itself";

    ASSERT_TRUE (processor->restoreStateBeforeLoad());
    EXPECT_EQ (processor->getCurrentPresetPath(), inBank ("New/Sub/X.Q19Preset"));
}
