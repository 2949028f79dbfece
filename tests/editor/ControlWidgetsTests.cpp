/*
 * Checks the editor's knobs, buttons and held-key bypass without opening a window: mouse events
 * are built by hand and given straight to the object under test. Tables of inputs and expected
 * results drive several of the tests. The linked gain knobs are worked as press, value change,
 * release, because the link depends on an open gesture as well as on the keys held. The bypass
 * tests feed keys and control names to one object and read the outcome from a real processor. Held
 * keys are global in JUCE, so a test that sets them has to clear them too.
 */
#include "editor/ControlWidgets.h"
#include "editor/HoldToBypass.h"
#include "editor/SliderLinker.h"
#include "presetbank/GuiSettings.h"
#include "support/ProcessorFactory.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace
{
// The event has the component as both target and originator, one click and no drag, with the press
// at the same point as the pointer. The default point lies inside the 60 pixel wide knobs used
// below.
juce::MouseEvent mouseEventOn (juce::Component& component, juce::ModifierKeys mods = {}, juce::Point<float> at = { 5.0f, 5.0f })
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, at, now, 1, false };
}

// Keys as the window last saw them; restored after each test.
class HeldKeys
{
public:
    explicit HeldKeys (juce::ModifierKeys keys) { juce::ModifierKeys::currentModifiers = keys; }
    // Sets no keys at all, not the earlier value: a HeldKeys that ends while another is alive
    // clears the outer one's keys as well.
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = {}; }
};

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys shiftAlt (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier);
const juce::ModifierKeys ctrlShift (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);
const juce::ModifierKeys ctrlAlt (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
const juce::ModifierKeys ctrlOnly (juce::ModifierKeys::ctrlModifier);
} // namespace

//==============================================================================
TEST (MToggleButton, TakesClicksOnlyInsideItsHitArea)
{
    MToggleButton led ("hpbtn");
    led.setSize (78, 78);
    led.setHitArea (0.27f, 0.27f, 0.46f, 0.46f); // 21.06 .. 56.94 on both axes

    // Each edge is tried with the whole pixel on either side of it: 21 is below 21.06 and misses,
    // 22 hits, 56 is below 56.94 and hits, 57 misses. The other coordinate stays at 30, well
    // inside, so one edge decides each of these cases.
    const struct { int x, y; bool hit; } cases[] {
        { 21, 30, false }, { 22, 30, true }, { 56, 30, true }, { 57, 30, false },
        { 30, 21, false }, { 30, 22, true }, { 30, 56, true }, { 30, 57, false }, { 0, 0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (led.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;

    EXPECT_EQ (led.getName(), "hpbtn");
    EXPECT_TRUE (led.getButtonText().isEmpty()) << "the name is not a caption";
}

TEST (WheelSlider, TurnsWithTheWheelOnlyWhileTheSettingIsOnAndNeverByMomentum)
{
    TestHome home;
    // The setting is shared by all knobs, so it is remembered here and put back at the end.
    const auto wasOn = GuiSettings::wheelEnabled();

    WheelSlider knob ("lpfreq");
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setRange (0.0, 1.0);
    knob.setSize (60, 60);

    const struct { bool wheelOn, inertial, moves; } cases[] {
        { true, false, true }, { true, true, false }, { false, false, false },
    };
    for (const auto& c : cases)
    {
        GuiSettings::setWheelEnabled (c.wheelOn);
        // Back to the middle before each case. The first case moves the knob, and without this the
        // second would find it away from 0.5 and count that as a turn.
        knob.setValue (0.5, juce::dontSendNotification);
        juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, c.inertial };
        knob.mouseWheelMove (mouseEventOn (knob), wheel);
        EXPECT_EQ (knob.getValue() != 0.5, c.moves) << "wheel " << c.wheelOn << ", momentum " << c.inertial;
    }

    GuiSettings::setWheelEnabled (wasOn);
}

TEST (Slider_reverse, MirrorsTheRangesMappingBothWays)
{
    // One linear range, one skewed, and one skewed symmetrically about its centre at -6, since
    // mirroring a position differs from mirroring a value once a skew is involved.
    const struct { double start, end, skew; bool symmetric; } ranges[] {
        { 0.0, 2.0, 1.0, false }, { 20.0, 400.0, 0.3, false }, { -18.0, 6.0, 0.5, true },
    };

    for (const auto& r : ranges)
    {
        Slider_reverse reversed ("midside");
        juce::Slider plain;
        // The interval of 0 means no snapping, so the round trip below can come back to the same
        // position within 1e-9.
        const juce::NormalisableRange<double> range (r.start, r.end, 0.0, r.skew, r.symmetric);
        reversed.setNormalisableRange (range);
        plain.setNormalisableRange (range);

        for (const auto p : { 0.0, 0.1, 0.25, 0.5, 0.8, 1.0 })
        {
            // Mirrored by position: on the linear range 0 to 2, position 0.25 gives what the plain
            // slider has at 0.75, which is 1.5.
            EXPECT_NEAR (reversed.proportionOfLengthToValue (p), plain.proportionOfLengthToValue (1.0 - p), 1e-9);
            EXPECT_NEAR (reversed.valueToProportionOfLength (reversed.proportionOfLengthToValue (p)), p, 1e-9) << "round trip";
        }
        EXPECT_DOUBLE_EQ (reversed.valueToProportionOfLength (r.start), 1.0) << "the start sits at the far end";
        EXPECT_DOUBLE_EQ (reversed.valueToProportionOfLength (r.end), 0.0);
        EXPECT_DOUBLE_EQ (reversed.valueToProportionOfLength (r.end + 100.0), 0.0) << "clamped";
    }

    Slider_reverse routing ("midside");
    routing.setRange (0.0, 2.0, 1.0);
    EXPECT_DOUBLE_EQ (routing.proportionOfLengthToValue (0.0), 2.0) << "Side at the bottom of the drag";
    EXPECT_DOUBLE_EQ (routing.proportionOfLengthToValue (1.0), 0.0) << "DI at the top";
}

//==============================================================================
namespace
{
// Two gain knobs (linear gains up to 4, that is +12 dB) at 0 dB, linked.
class LinkedKnobs : public ::testing::Test
{
protected:
    // The linker already exists when this body runs, as a member built from both knobs, so the
    // start values are set without notification. The callback records each report in order for the
    // tests to compare.
    LinkedKnobs()
    {
        for (auto* knob : { &drive, &out })
        {
            knob->setRange (0.0, 4.0);
            knob->setValue (1.0, juce::dontSendNotification);
            knob->setSize (60, 80);
        }
        linker.onLinkedDrag = [this] (bool on) { linkedDragEvents.push_back (on); };
    }

    // A mouse gesture on a knob that moves it to a level in dB, as a drag does.
    void drag (juce::Slider& knob, juce::ModifierKeys keys, double toDb)
    {
        // Keeps the keys down for the whole gesture and clears them when the drag returns.
        HeldKeys held (keys);
        press (knob, keys);
        // Sent synchronously, so listeners have handled the change before the release ends the
        // gesture. A level of 6 dB becomes a linear gain of about 1.995.
        knob.setValue (SliderLinker::toGain (toDb), juce::sendNotificationSync);
        release (knob, keys);
    }

    // Puts the keys both in the global state and in the event. The global state stays set after
    // the call, so a caller that does not use drag must clear it or hold a HeldKeys.
    void press (juce::Slider& knob, juce::ModifierKeys keys)
    {
        juce::ModifierKeys::currentModifiers = keys;
        linker.mouseDown (mouseEventOn (knob, keys));
    }

    void release (juce::Slider& knob, juce::ModifierKeys keys) { linker.mouseUp (mouseEventOn (knob, keys)); }

    double dbOf (const juce::Slider& knob) const { return SliderLinker::toDecibels (knob.getValue()); }

    // Both knobs must be declared before the linker, which is built from them and has to be
    // destroyed first.
    WheelSlider drive { "trim" }, out { "outvol" };
    SliderLinker linker { drive, out };
    std::vector<bool> linkedDragEvents;
};
} // namespace

TEST_F (LinkedKnobs, ShiftMovesThePartnerAgainstShiftAltWithCtrlNot)
{
    // Shift turns the partner by the same number of dB the other way, Shift+Alt the same way, and
    // with Ctrl added or no keys it stays at 0 dB. The dragged knob is taken to its own column's
    // level and the other column is what the link must give.
    const struct { const char* what; juce::ModifierKeys keys; bool dragOut; double driveDb, outDb; } cases[] {
        { "Shift on Drive", shift, false, 6.0, -6.0 },
        { "Shift+Alt on Drive", shiftAlt, false, 6.0, 6.0 },
        { "Ctrl+Shift on Drive", ctrlShift, false, 6.0, 0.0 },
        { "no keys on Drive", {}, false, 6.0, 0.0 },
        { "Shift on Main Out", shift, true, -4.0, 4.0 },
        { "Shift+Alt on Main Out", shiftAlt, true, 4.0, 4.0 },
    };

    for (const auto& c : cases)
    {
        // Both knobs return to 0 dB for each case, silently, so the levels in the table are also
        // the distances moved.
        drive.setValue (1.0, juce::dontSendNotification);
        out.setValue (1.0, juce::dontSendNotification);
        drag (c.dragOut ? out : drive, c.keys, c.dragOut ? c.outDb : c.driveDb);
        EXPECT_NEAR (dbOf (drive), c.driveDb, 1e-6) << c.what;
        EXPECT_NEAR (dbOf (out), c.outDb, 1e-6) << c.what;
    }
}

TEST_F (LinkedKnobs, APartnerPastItsRangeIsClampedAndBelowMinus100DbIsSilent)
{
    // 12 dB is a gain of about 3.98, just under the range end of 4, so the dragged knob itself is
    // not clamped.
    drag (drive, shift, 12.0);
    EXPECT_NEAR (dbOf (out), -12.0, 1e-6);

    out.setValue (2.0, juce::dontSendNotification); // +6 dB
    drive.setValue (1.0, juce::dontSendNotification);
    drag (drive, shiftAlt, 12.0);
    EXPECT_DOUBLE_EQ (out.getValue(), 4.0) << "+18 dB clamped to the range end";

    // The partner starts at -95 dB and goes down by the 10 dB the drag goes up. At -105 dB it must
    // be exactly 0, not a tiny gain, hence the exact comparison.
    out.setValue (SliderLinker::toGain (-95.0), juce::dontSendNotification);
    drive.setValue (1.0, juce::dontSendNotification);
    drag (drive, shift, 10.0);
    EXPECT_EQ (out.getValue(), 0.0) << "-105 dB is silence";
}

TEST_F (LinkedKnobs, ValuesSetOutsideAGestureNeverMoveThePartner)
{
    // Shift is down for the whole test, which shows that the key alone does not link: a press on
    // one of the knobs is needed too.
    HeldKeys held (shift);

    drive.setValue (2.0, juce::sendNotificationSync); // a preset load, A/B, the host or a typed value
    EXPECT_EQ (out.getValue(), 1.0);

    // A gesture that moves nothing. If the release left it open, the next change to Drive would
    // still be linked.
    press (out, shift);
    release (out, shift);
    drive.setValue (0.5, juce::sendNotificationSync); // after the gesture on the partner ended
    EXPECT_EQ (out.getValue(), 1.0);
}

TEST_F (LinkedKnobs, NothingPassesWhileGainCompensationWrites)
{
    auto gccWriting = true;
    // The flag is captured by reference, so changing it below changes the linker's answer without
    // setting a new function.
    linker.ignoreChange = [&gccWriting] { return gccWriting; };

    HeldKeys held (shift);
    press (out, shift);
    out.setValue (2.0, juce::sendNotificationSync);
    EXPECT_EQ (drive.getValue(), 1.0) << "Main Out written by GCC does not move Drive";
    release (out, shift);

    gccWriting = false;
    // Main Out goes from +6.02 dB to 0, so Drive rises by 6.02 dB from its untouched 0 dB, which
    // is a gain of 2.
    drag (out, shift, 0.0);
    EXPECT_NEAR (dbOf (drive), SliderLinker::toDecibels (2.0), 1e-6) << "the link resumes from where both stood";
}

TEST_F (LinkedKnobs, ChangingKeysMidDragTakesUpTheLinkFromTheCurrentPositions)
{
    press (drive, shift);
    drive.setValue (SliderLinker::toGain (3.0), juce::sendNotificationSync);
    EXPECT_NEAR (dbOf (out), -3.0, 1e-6);

    juce::ModifierKeys::currentModifiers = {};
    drive.setValue (SliderLinker::toGain (5.0), juce::sendNotificationSync);
    EXPECT_NEAR (dbOf (out), -3.0, 1e-6) << "Shift let go: the dragged knob moves alone";

    juce::ModifierKeys::currentModifiers = shift;
    // A tiny step with Shift down again, since a slider sends no notification when its value stays
    // the same. It lets the linker see the new keys before the larger move.
    drive.setValue (SliderLinker::toGain (5.0001), juce::sendNotificationSync);
    drive.setValue (SliderLinker::toGain (7.0), juce::sendNotificationSync);
    // Drive moves about 2 dB after Shift returns, so the partner goes from -3 to about -5.
    // Measured from the press it would be at -7. The tolerance leaves room for the 0.0001 dB step.
    EXPECT_NEAR (dbOf (out), -5.0001, 1e-3) << "Shift again: linked from the positions at that moment";
    release (drive, shift);
    juce::ModifierKeys::currentModifiers = {};
}

TEST_F (LinkedKnobs, ReportsTheLinkedDragFromShiftPressToReleaseAndWhenDestroyedMidDrag)
{
    drag (drive, shift, 1.0);
    drag (drive, ctrlShift, 2.0);
    drag (drive, {}, 3.0);
    // One pair for three drags: neither Ctrl+Shift nor a drag without keys is reported.
    EXPECT_EQ (linkedDragEvents, (std::vector<bool> { true, false }));

    std::vector<bool> events;
    {
        WheelSlider a ("trimraw"), b ("outvolms");
        SliderLinker midDrag (a, b);
        midDrag.onLinkedDrag = [&events] (bool on) { events.push_back (on); };
        HeldKeys held (shift);
        // No release follows. The linker is destroyed at the end of the block while its gesture is
        // open, and the list outlives it to take the last report.
        midDrag.mouseDown (mouseEventOn (a, shift));
    }
    EXPECT_EQ (events, (std::vector<bool> { true, false })) << "a window closed during a drag lowers the flag";
}

//==============================================================================
namespace
{
class HoldingStages : public ::testing::Test
{
protected:
    // The order of these members matters: the holder uses the processor and reports into the list,
    // so it is declared last and destroyed first. It sits behind a pointer so that a test can
    // destroy it early.
    std::unique_ptr<PluginProcessor> processor = makeProcessor();
    std::vector<std::pair<juce::String, bool>> shown;
    std::unique_ptr<HoldToBypass> hold = std::make_unique<HoldToBypass> (
        *processor, [this] (const juce::String& control, bool heldOut) { shown.emplace_back (control, heldOut); });

    bool stageOn (const juce::String& control) const { return processor->getStageEnabledFlag (control); }
};
} // namespace

TEST_F (HoldingStages, CtrlAltOverAControlTakesItsStageOutUntilBothKeysAreUp)
{
    // The rows are one continuous sequence on the same object. Mix stays out after the mouse moves
    // to the big knob, and letting go of Alt alone brings nothing back.
    const struct { const char* what; juce::ModifierKeys keys; const char* under; bool mixOut, bigKnobOut; } steps[] {
        { "Ctrl alone", ctrlOnly, "mix", false, false },
        { "Ctrl+Alt over a control without a stage", ctrlAlt, "trim", false, false },
        { "Ctrl+Alt over Mix", ctrlAlt, "mix", true, false },
        { "moved onto the big knob", ctrlAlt, "classAB", true, true },
        { "Alt released, Ctrl still held", ctrlOnly, "", true, true },
        { "both released", {}, "", false, false },
    };

    for (const auto& step : steps)
    {
        hold->update (step.keys, true, step.under);
        EXPECT_EQ (! stageOn ("mix"), step.mixOut) << step.what;
        EXPECT_EQ (! stageOn ("classAB"), step.bigKnobOut) << step.what;
    }
    EXPECT_EQ (shown, (std::vector<std::pair<juce::String, bool>> {
                          { "mix", true }, { "classAB", true }, { "mix", false }, { "classAB", false } }))
        << "put back in the controls' order";
}

TEST_F (HoldingStages, StagesComeBackWhenTheKeysCannotBeSeenOrTheSurfaceGoes)
{
    hold->update (ctrlAlt, true, "lpfreq");
    ASSERT_FALSE (stageOn ("lpfreq"));
    // The keys are still given as held; the false alone must bring the stage back.
    hold->update (ctrlAlt, false, "");
    EXPECT_TRUE (stageOn ("lpfreq")) << "focus lost or the mouse left the window";

    hold->update (ctrlAlt, true, "dilp");
    hold->update (ctrlAlt, true, "sechpfreq");
    // Destroys the holder with two stages out and no update in between, so its destructor has to
    // restore both.
    hold.reset();
    EXPECT_TRUE (stageOn ("dilp"));
    EXPECT_TRUE (stageOn ("sechpfreq")) << "a closed window leaves no stage out";
}

TEST_F (HoldingStages, OnlyTheStagesItTookOutArePutBack)
{
    // Switched off before the holder does anything. Restoring every stage on release, instead of
    // those it took out, would wrongly turn this one on.
    processor->setStageEnabledFlag ("hpfreq", false); // taken out by another window
    hold->update (ctrlAlt, true, "dihp");
    hold->update ({}, true, "");
    EXPECT_TRUE (stageOn ("dihp"));
    EXPECT_FALSE (stageOn ("hpfreq"));
    processor->setStageEnabledFlag ("hpfreq", true);
}
