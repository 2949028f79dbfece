/*
 * Follows a press of GCC from start to end: it is refused with nothing measured, applied at once
 * on ready statistics, and held as an armed request while they are collecting. The fixture feeds
 * noise until the statistics are ready, and armAfterAChange moves Drive to make them collect
 * again. Time passes through rig.nowMs and the processor's timer runs through rig.tick(), so a
 * test moves the clock or feeds audio first and ticks afterwards. An armed request ends by
 * completing, by lapsing, by someone else moving Main Out, or by a restored state.
 */
#include "GainCompensationRig.h"

#include <gtest/gtest.h>

namespace
{
// Ready statistics after loud noise; a later change of Drive makes them collecting again, which is
// when the GCC button arms instead of applying.
class GainCompensationArming : public testing::Test
{
protected:
    void SetUp() override
    {
        rig.set ("trim", 2.0f);
        rig.prepare();
        // A fatal failure here keeps googletest from running the test body, so the tests can count
        // on ready statistics.
        ASSERT_TRUE (rig.feedUntilReady());
    }

    // Changes the signal, so the statistics are collecting again, and presses GCC.
    void armAfterAChange()
    {
        // Must differ from the 2.0 of SetUp to be a change at all. On a second call within one
        // test Drive is already at 2.5, and the statistics are still collecting because no audio
        // ran in between.
        rig.set ("trim", 2.5f);
        ASSERT_EQ (rig.processor->readLoudnessStats().state, LoudnessStats::collecting);
        ASSERT_TRUE (rig.processor->triggerGcc());
        ASSERT_TRUE (rig.processor->isGccArmed());
    }

    // A linear gain, which the tests convert with 20 * log10: 0.5 is about -6.02 dB.
    float mainOut() const { return rig.get ("outvol"); }

    GainCompensationRig rig;
};

// What a listener of Main Out sees of GCC's own-write flag while the value changes.
struct OwnWriteWitness final : juce::AudioProcessorParameter::Listener
{
    explicit OwnWriteWitness (PluginProcessor& p) : processor (p) {}
    void parameterValueChanged (int, float) override { seen.push_back (processor.isGccWriting()); }
    void parameterGestureChanged (int, bool) override {}

    PluginProcessor& processor;
    std::vector<bool> seen;
};
} // namespace

TEST (GainCompensationStart, PressingWithNothingMeasuredDoesNothing)
{
    GainCompensationRig rig;
    rig.prepare();
    const float before = rig.get ("outvol");

    EXPECT_FALSE (rig.processor->triggerGcc());
    EXPECT_FALSE (rig.processor->isGccArmed());
    EXPECT_EQ (rig.get ("outvol"), before);
}

TEST_F (GainCompensationArming, ReadyStatisticsApplyAtOnceAndAreRemembered)
{
    const float before = mainOut();
    OwnWriteWitness witness (*rig.processor);
    auto* outvol = rig.processor->getValueTreeState().getParameter ("outvol");
    outvol->addListener (&witness);
    ASSERT_TRUE (rig.processor->triggerGcc());
    // The parameter holds a plain pointer to the witness and outlives it, so the witness has to be
    // removed before it goes out of scope.
    outvol->removeListener (&witness);

    // One entry that is true shows both that Main Out notified once and that the flag was up
    // inside that callback.
    EXPECT_EQ (witness.seen, std::vector<bool> { true }) << "the editor's link sees GCC's own write as such";
    EXPECT_FALSE (rig.processor->isGccWriting());
    EXPECT_FALSE (rig.processor->isGccArmed());
    EXPECT_NE (mainOut(), before);
    EXPECT_NEAR (rig.processor->getLastSolvedGccDb(), 20.0f * std::log10 (mainOut()), 1e-3);
    // GCC's own gesture on Main Out is not the user's.
    EXPECT_FALSE (rig.processor->takeMainOutGestureFlag());
}

TEST_F (GainCompensationArming, OnlyChangesThatAffectTheSignalMakeStatisticsCollect)
{
    struct Change
    {
        const char* id;
        float value;
        int state;
    };
    // The cases share one processor, so Drive comes last: once it has set the statistics
    // collecting, no audio follows to make them ready again.
    for (const auto& c : { Change { "gcc", 1.0f, LoudnessStats::ready }, Change { "outvol", 0.5f, LoudnessStats::ready },
                           Change { "mix", 0.3f, LoudnessStats::ready }, Change { "trim", 3.0f, LoudnessStats::collecting } })
    {
        SCOPED_TRACE (c.id);
        rig.set (c.id, c.value);
        EXPECT_EQ (rig.processor->readLoudnessStats().state, c.state);
    }
}

TEST_F (GainCompensationArming, AnArmedRequestCompletesWhenStatisticsBecomeReadyWithinTwoSeconds)
{
    armAfterAChange();
    const float before = mainOut();

    rig.tick();
    EXPECT_TRUE (rig.processor->isGccArmed()) << "still collecting";

    // The clock moves by hand alone, so the audio fed next adds nothing to these 1500 ms, however
    // many blocks it takes.
    rig.nowMs += 1500.0;
    ASSERT_TRUE (rig.feedUntilReady());
    rig.tick();

    EXPECT_FALSE (rig.processor->isGccArmed());
    EXPECT_NE (mainOut(), before);
    EXPECT_NEAR (rig.processor->getLastSolvedGccDb(), 20.0f * std::log10 (mainOut()), 1e-3);
}

TEST_F (GainCompensationArming, AnArmedRequestLapsesSilentlyAfterTwoSeconds)
{
    armAfterAChange();
    const float before = mainOut();

    // Armed at 1000 ms, the request is checked here at 3000 ms. The limit itself still counts as
    // in time; 3001 ms is too late.
    rig.nowMs += 2000.0;
    rig.tick();
    EXPECT_TRUE (rig.processor->isGccArmed()) << "2000 ms is not yet over";

    rig.nowMs += 1.0;
    rig.tick();
    EXPECT_FALSE (rig.processor->isGccArmed());

    ASSERT_TRUE (rig.feedUntilReady());
    rig.tick();
    EXPECT_EQ (mainOut(), before);
}

TEST_F (GainCompensationArming, SomeoneElseMovingMainOutDisarms)
{
    auto* outvol = rig.processor->getValueTreeState().getParameter ("outvol");

    armAfterAChange();
    // No tick follows: the change itself has to disarm, before the timer runs again.
    outvol->setValueNotifyingHost (outvol->convertTo0to1 (0.7f));
    EXPECT_FALSE (rig.processor->isGccArmed()) << "automation";

    armAfterAChange();
    outvol->beginChangeGesture();
    EXPECT_FALSE (rig.processor->isGccArmed()) << "a gesture starts";

    // While the user drags Main Out, GCC does not write.
    ASSERT_TRUE (rig.feedUntilReady());
    const float dragged = mainOut();
    // The statistics are ready here, so the refusal comes from the open gesture.
    EXPECT_FALSE (rig.processor->triggerGcc());
    EXPECT_EQ (mainOut(), dragged);
    EXPECT_TRUE (rig.processor->takeMainOutGestureFlag()) << "the editor sees the drag";

    outvol->endChangeGesture();
    EXPECT_FALSE (rig.processor->takeMainOutGestureFlag()) << "the gesture has ended";
    EXPECT_TRUE (rig.processor->triggerGcc());
}

TEST_F (GainCompensationArming, ItsOwnWriteLeavesAnArmedRequestArmed)
{
    // Taken while ready, so that a gain can be applied later although the live statistics are
    // collecting by then.
    const auto readyStatistics = rig.processor->readLoudnessStats();
    armAfterAChange();

    ASSERT_TRUE (rig.processor->applyGccGain (readyStatistics, false));
    EXPECT_TRUE (rig.processor->isGccArmed());
}

TEST_F (GainCompensationArming, ARestoredStateDisarmsAndForgetsTheLastSolvedLevel)
{
    juce::MemoryBlock saved;
    rig.processor->getStateInformation (saved);

    rig.tick();
    ASSERT_GT (rig.processor->getLastSolvedGccDb(), PluginProcessor::noSolvedLevel) << "the timer solves ready statistics";
    armAfterAChange();

    rig.processor->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_FALSE (rig.processor->isGccArmed());
    EXPECT_EQ (rig.processor->getLastSolvedGccDb(), PluginProcessor::noSolvedLevel);
}

TEST_F (GainCompensationArming, TheDisplayShowsTheSolvedLevelAndItsDistanceFromMainOut)
{
    const auto shown = rig.processor->getGccDisplay();
    EXPECT_EQ (shown.state, LoudnessStats::ready);
    const float current = 20.0f * std::log10 (mainOut());
    EXPECT_NEAR (shown.differenceDb, shown.targetDb - current, 1e-4);

    ASSERT_TRUE (rig.processor->triggerGcc());
    EXPECT_NEAR (20.0f * std::log10 (mainOut()), shown.targetDb, 1e-3);
    EXPECT_NEAR (rig.processor->getGccDisplay().differenceDb, 0.0f, 1e-3);

    // Mix at 99 %: nothing to solve, the display shows Main Out itself.
    rig.set ("mix", 0.99f);
    // The solver refuses from 99 % mix on, so the target falls back to the current level and the
    // difference is exactly zero.
    const auto atFullDry = rig.processor->getGccDisplay();
    EXPECT_NEAR (atFullDry.targetDb, 20.0f * std::log10 (mainOut()), 1e-4);
    EXPECT_EQ (atFullDry.differenceDb, 0.0f);
}
