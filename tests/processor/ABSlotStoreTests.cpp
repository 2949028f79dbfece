/*
 * Tests the two A/B slots of a processor: what a switch stores and restores, what a copy carries
 * over, how a session restore fills the slots and how stored paths follow renamed files and
 * folders. The tests change parameters or the current preset, move between slots 0 and 1, then
 * compare parameters, snapshots and identities. Leaving a slot stores the live settings in it, so
 * changes made before a switch belong to the slot that was active.
 */
#include "processor/PresetTestSupport.h"

#include <gtest/gtest.h>

using namespace presettest;

class ABSlots : public PresetFixture
{
protected:
    std::unique_ptr<PluginProcessor> processor = freshProcessor();
    // Must stay declared after processor: members are initialised in declaration order, and this
    // reference comes from the object processor owns.
    ABSlotStore& slots = processor->getABSlotStore();
};

TEST_F (ABSlots, AnEmptySlotStartsAsACopyAndSwitchingBackRestoresTheOther)
{
    const auto fileA = inBank ("A.Q19Preset");
    processor->setCurrentPreset (fileA, "A", 11);
    setPlain (*processor, "lpfreq", 410.0f);
    const auto stateA = allValues (*processor);

    // The result tells what the switch did: 1 when it started an empty slot from the current
    // settings, 2 when it restored a filled one, 0 when it did nothing.
    EXPECT_EQ (slots.switchToSlot (1), 1);
    EXPECT_EQ (allValues (*processor), stateA) << "starting B moves no parameter";
    EXPECT_EQ (slots.getSlotSnapshot (1).values, slots.getSlotSnapshot (0).values);
    EXPECT_EQ (slots.getSlotIdentity (1).path, fileA.getFullPathName());

    processor->setCurrentPreset (inBank ("B.Q19Preset"), "B", 22);
    setPlain (*processor, "lpfreq", 200.0f);
    setPlain (*processor, "outvol", 0.5f);

    EXPECT_EQ (slots.switchToSlot (0), 2);
    EXPECT_EQ (allValues (*processor), stateA);
    EXPECT_EQ (processor->getCurrentPresetName(), "A");
    EXPECT_EQ (processor->getCurrentPresetPath(), fileA);
    EXPECT_EQ (processor->getCurrentPresetTime(), 11);

    EXPECT_EQ (slots.switchToSlot (1), 2);
    EXPECT_EQ (plain (*processor, "lpfreq"), 200.0f);
    EXPECT_EQ (processor->getCurrentPresetName(), "B");
}

// Indexes other than 0 and 1 are refused here, not moved to the nearer slot as the accessors do. A
// refused switch stores nothing, so even the active slot stays unfilled.
TEST_F (ABSlots, SwitchingToTheActiveSlotOrNoSlotDoesNothing)
{
    setPlain (*processor, "lpfreq", 410.0f);

    for (const int target : { 0, 2, -1 })
    {
        EXPECT_EQ (slots.switchToSlot (target), 0) << target;
        EXPECT_EQ (slots.getCurrentSlot(), 0);
        EXPECT_FALSE (slots.isSlotFilled (0));
        EXPECT_FALSE (slots.isSlotFilled (1));
    }
}

TEST_F (ABSlots, ASwitchNeverMovesBypassOrTheNonPresetParameters)
{
    // Fills slot 0 with the fresh values, lpfreq 133 among them, so the switch back has something
    // to restore over the 200 set in slot 1.
    slots.switchToSlot (1);
    const std::map<juce::String, float> kept { { "bypass", 1.0f }, { "qv_q19_sc_drive", 1.2f },
                                               { "qv_q19_infodump", 1.0f }, { "qv_q19_aax", 0.5f } };
    for (const auto& [id, value] : kept)
        setPlain (*processor, id, value);
    setPlain (*processor, "lpfreq", 200.0f);

    slots.switchToSlot (0);

    EXPECT_EQ (plain (*processor, "lpfreq"), 133.0f);
    for (const auto& [id, value] : kept)
        EXPECT_EQ (plain (*processor, id), value) << id;
}

TEST_F (ABSlots, ACopyIsWhatTheOtherSlotRestores)
{
    setPlain (*processor, "lpfreq", 410.0f);
    setPlain (*processor, "midside", 2.0f);
    slots.getSlotName (0) = "Mine";
    // This map is separate from the parameter snapshot: it says 300 while the parameter is at 410,
    // and the switch below brings back 410.
    slots.getSlotValues (0) = { { "lpfreq", 300.0f } };
    const auto copied = allValues (*processor);

    slots.copyToOtherSlot();
    EXPECT_EQ (slots.getCurrentSlot(), 0);
    EXPECT_EQ (slots.getSlotName (1), "Mine");
    EXPECT_EQ (slots.getSlotValues (1), slots.getSlotValues (0));

    setPlain (*processor, "lpfreq", 200.0f);
    setPlain (*processor, "midside", 0.0f);
    EXPECT_EQ (slots.switchToSlot (1), 2);
    EXPECT_EQ (allValues (*processor), copied);
}

TEST_F (ABSlots, SlotsDifferOnlyBeyondOneHundredThousandthOfTheLargerOfTheValueAndOne)
{
    struct Case
    {
        float slot;
        float compared;
        bool differ;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The limit is 0.00001 times the larger of the value and 1. At 0.3 it is 0.00001, so a gap of
    // 0.000005 is no difference; at 1000 it is 0.01, so 0.005 is none and 2 is one. NaN on either
    // side counts as no difference.
    const Case cases[] = {
        { 0.3f, 0.300005f, false }, { 1000.0f, 1002.0f, true }, { 1000.0f, 1000.005f, false },
        { 0.0f, 0.000011f, true },  { 0.0f, 0.000009f, false }, { nan, 5.0f, false }, { 5.0f, nan, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PluginProcessor::slotValuesDiffer ({ { "x", c.slot } }, { { "x", c.compared } }), c.differ)
            << c.slot << " vs " << c.compared;

    EXPECT_FALSE (PluginProcessor::slotValuesDiffer ({ { "x", 1.0f } }, { { "y", 9.0f } })) << "only shared ids count";
}

TEST_F (ABSlots, ARestoreSeedsBothSlotsUnlessTheOtherHoldsASettingOfItsOwn)
{
    processor->setCurrentPreset ({}, "Warm", 0);
    const auto chunk = stateOf (*processor);
    slots.switchToSlot (1);
    slots.switchToSlot (0);

    restore (*processor, chunk);
    for (const int slot : { 0, 1 })
        EXPECT_EQ (slots.getSlotName (slot), "Warm") << "the host re-sent the same state";

    // Gives slot 1 an lpfreq of its own, so the next restore changes slot 0 to Other and leaves
    // slot 1 alone.
    slots.switchToSlot (1);
    setPlain (*processor, "lpfreq", 500.0f);
    slots.switchToSlot (0);
    processor->setCurrentPreset ({}, "Other", 0);
    restore (*processor, stateOf (*processor));

    EXPECT_EQ (slots.getSlotName (0), "Other");
    EXPECT_EQ (slots.getSlotName (1), "Warm");
    EXPECT_EQ (slots.getSlotSnapshot (1).values.at ("lpfreq"), 500.0f);
}

TEST_F (ABSlots, IdentitiesFollowARenamedFileAndAMovedFolder)
{
    const auto fileX = inBank ("Pads/X.Q19Preset");
    processor->setCurrentPreset (fileX, "X", 100);
    slots.copyToOtherSlot();
    slots.getSlotName (1) = "X";
    // Lands in slot 0, still active after the copy; the switch that follows stores it there with
    // time 200.
    processor->setCurrentPreset (inBank ("Pads/Y.Q19Preset"), "Y", 200);
    slots.switchToSlot (1);

    const juce::ScopedLock lock (processor->getPresetLock());
    slots.rewritePresetPaths (fileX, inBank ("Pads/Z.Q19Preset"), "Z", 100, 150);

    EXPECT_EQ (slots.getSlotIdentity (1).path, inBank ("Pads/Z.Q19Preset").getFullPathName());
    EXPECT_EQ (slots.getSlotIdentity (1).name, "Z");
    EXPECT_EQ (slots.getSlotName (1), "Z");
    EXPECT_EQ (slots.getSlotIdentity (1).lastWriteMs, 150);
    EXPECT_EQ (slots.getSlotIdentity (0).path, inBank ("Pads/Y.Q19Preset").getFullPathName());
    EXPECT_EQ (slots.getSlotIdentity (0).name, "Y");

    slots.getSlotName (1) = "Renamed by hand";
    // The new time replaces only a matching old one: slot 1 holds 150 and gets 999, slot 0 keeps
    // its 200, though both paths move.
    slots.rewritePresetPaths (inBank ("Pads"), inBank ("Leads"), "Leads", 150, 999);

    EXPECT_EQ (slots.getSlotIdentity (1).path, inBank ("Leads/Z.Q19Preset").getFullPathName());
    EXPECT_EQ (slots.getSlotIdentity (1).name, "Z") << "a folder move changes paths only";
    EXPECT_EQ (slots.getSlotName (1), "Renamed by hand");
    EXPECT_EQ (slots.getSlotIdentity (1).lastWriteMs, 999);
    EXPECT_EQ (slots.getSlotIdentity (0).path, inBank ("Leads/Y.Q19Preset").getFullPathName());
    EXPECT_EQ (slots.getSlotIdentity (0).lastWriteMs, 200);
}

TEST_F (ABSlots, IndexesOutsideTheRangeMeanTheNearerSlot)
{
    EXPECT_EQ (&slots.getSlotValues (-1), &slots.getSlotValues (0));
    EXPECT_EQ (&slots.getSlotValues (5), &slots.getSlotValues (1));
    EXPECT_NE (&slots.getSlotValues (0), &slots.getSlotValues (1));
}
