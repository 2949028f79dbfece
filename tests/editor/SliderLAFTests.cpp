/*
 * Drives a SliderLAF through real juce::Slider objects in a headless window and checks what it
 * draws, where its value box sits and how it answers the mouse. Most tests build a Knob, which
 * joins one look to one slider, then paint it once or send it synthetic mouse input and read back
 * the frame, the label or the slider's value. Timer callbacks are called by hand, so fades advance
 * tick by tick without waiting for real time. The last test instead paints the knobs of a whole
 * PluginGUI and measures pixel brightness across each pointer.
 */
#include "editor/EmbeddedPictures.h"
#include "editor/PluginGUI.h"
#include "editor/SliderLAF.h"

#include "support/DrawnImages.h"
#include "support/HeadlessWindow.h"
#include "support/PendingMessages.h"
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>

namespace
{
using LAFs::SliderLAF;

/** A knob on a 600-pixel-wide surface, set up as the surface does: look installed, laid out,
    attached. The look's setters that come before the layout go in `configure`.
*/
struct Knob
{
    Knob (HeadlessWindow& window, int style, bool stepped, bool valueLabel, juce::Rectangle<int> bounds,
          const std::function<void (SliderLAF&, juce::Slider&)>& configure = {})
        : look (std::make_unique<SliderLAF> (style, stepped, valueLabel)),
          slider (std::make_unique<juce::Slider> (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox))
    {
        // With this range the value equals the slider's proportion, so tests can pass positions
        // directly; `configure` may replace it.
        slider->setRange (0.0, 1.0);
        slider->setLookAndFeel (look.get());
        window.addAndMakeVisible (*slider);
        slider->setBounds (bounds);

        // Runs before setGeometry and attach, so a range, text function or hidden value box is
        // already in place when the look fits the slider out.
        if (configure)
            configure (*look, *slider);

        const auto w = (float) bounds.getWidth(), h = (float) bounds.getHeight();
        look->setGeometry (w, h, w, h, 0, 0);
        look->attach (*slider);
        makePicturesNow();
    }

    // The slider has to let go of the look before the look is deleted, because a JUCE component
    // keeps only a plain or weak reference to its look and never owns it.
    ~Knob()
    {
        // Tests about lifetimes reset one of the two pointers themselves, so the slider may
        // already be gone here.
        if (slider != nullptr)
            slider->setLookAndFeel (nullptr);

        // Slider first, then look: the same order that destroying the members in reverse of their
        // declaration would give, spelled out so that reordering the fields cannot change it.
        slider.reset();
        look.reset();
    }

    // Returns the first label among the slider's direct children, or null when the look made none,
    // so callers assert on it before use.
    juce::Label* valueBox() const
    {
        for (auto* child : slider->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    // The slider is a direct child of the window, so its bounds are already in the coordinates
    // that the window's mouse functions take.
    juce::Point<int> centre() const { return slider->getBounds().getCentre(); }

    std::unique_ptr<SliderLAF> look;
    std::unique_ptr<juce::Slider> slider;
};

class SliderLook : public ::testing::Test
{
protected:
    // The modifier state is a static of JUCE shared by the whole process; clearing it keeps a
    // button or Ctrl from one test's input out of the next test.
    void TearDown() override { juce::ModifierKeys::currentModifiers = {}; }

    // As a fixture member the window outlives the Knob objects, which are locals of the test
    // bodies.
    HeadlessWindow window { { 0, 0, 600, 400 } };
    // Still inside the 600 by 400 window but clear of the sliders placed at (100, 100), so moving
    // here makes the pointer leave the slider and not the window.
    const juce::Point<int> outside { 590, 390 };
};

const auto plainKnob = juce::Rectangle<int> (100, 100, 90, 90);
const auto limiterFader = juce::Rectangle<int> (100, 100, 104, 34);
} // namespace

TEST_F (SliderLook, DrawsExactlyTheFrameOfThePositionOrTheSteppedValue)
{
    const struct
    {
        int style;
        bool stepped, valueLabel, reversed;
        double maximum, value;
        int frame; // -1: nothing drawn
    } cases[] {
        { 1, false, false, false, 1.0, 0.0, 0 },
        { 1, false, false, false, 1.0, 1.0, 159 },
        { 1, false, false, false, 1.0, 0.25, 40 },    // 39.75 rounds up
        { 7, false, false, false, 10.0, 5.2, 41 },    // 0.52 × 79 = 41.08
        { 22, false, true, true, 1.0, 0.0, 100 },      // the threshold runs backwards
        { 22, false, true, true, 1.0, 1.0, 0 },
        { 22, false, true, true, 1.0, 0.25, 75 },
        { 23, false, true, false, 1.0, 0.0, 0 },
        { 23, false, true, false, 1.0, 1.0, 100 },
        { 19, true, false, false, 10.0, 3.0, 3 },
        { 19, true, false, false, 10.0, 4.0, 4 },
        { 19, true, false, false, 10.0, 5.0, -1 },     // beyond the strip's five frames
        { 15, true, false, false, 10.0, 2.0, 2 },
        { 11, false, false, false, 1.0, 0.5, -1 },      // a style without a strip
    };

    for (const auto& c : cases)
    {
        // One knob per case, destroyed at the end of the pass, so the window holds a single slider
        // at a time.
        const Knob knob (window, c.style, c.stepped, c.valueLabel, c.valueLabel ? limiterFader : plainKnob,
                         [&] (SliderLAF& look, juce::Slider& slider) {
                             if (c.reversed)
                                 look.setReversedFrames();
                             slider.setRange (0.0, c.maximum);
                         });
        knob.slider->setValue (c.value);

        const auto painting = paintOnce (*knob.slider);

        const auto context = testing::Message() << "style " << c.style << " at " << c.value;
        // Has to be an ASSERT: the frame check below reads images[0], which exists only if exactly
        // one image was drawn.
        ASSERT_EQ (painting.images.size(), c.frame < 0 ? 0u : 1u) << context;
        if (c.frame >= 0)
        {
            EXPECT_EQ (frameOf (painting.images[0], knob.look->getStrip()), c.frame) << context;
        }
    }
}

// The forced frame replaces only what is painted. At value 1.0 the knob's own frame is 159, and
// getLastFrame must report that even though 17 went to the screen.
TEST_F (SliderLook, AKnobSwapDoubleDrawsTheForcedFrameButRemembersItsOwn)
{
    const Knob knob (window, 1, false, false, plainKnob, [] (SliderLAF& look, juce::Slider&) {
        look.setAnimationMode();
        look.setForcedFrame (17);
    });
    knob.slider->setValue (1.0);

    const auto painting = paintOnce (*knob.slider);

    ASSERT_EQ (painting.images.size(), 1u);
    EXPECT_EQ (frameOf (painting.images[0], knob.look->getStrip()), 17);
    EXPECT_EQ (knob.look->getLastFrame(), 159);
}

TEST_F (SliderLook, PaintingLeavesTheSlidersChildrenAlone)
{
    // Built without Knob on purpose of the check: Knob calls attach, which gives the slider its
    // value box, and then a child added by painting could not be told apart. The look is declared
    // before the slider so that it is destroyed after it.
    SliderLAF look (1, false, false);
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    window.addAndMakeVisible (slider);
    slider.setBounds (plainKnob);
    look.setGeometry (90, 90, 90, 90, 0, 0);

    paintOnce (slider);

    EXPECT_EQ (slider.getNumChildComponents(), 0);
    slider.setLookAndFeel (nullptr);
}

TEST_F (SliderLook, TheValueBoxSitsUnderTheKnobOrOverTheLimiterFader)
{
    // 3 % of the 600-pixel surface high and at most 12 % wide, centred on the knob 9 pixels above its bottom edge.
    for (const auto& [style, bounds] : { std::pair { 1, juce::Rectangle<int> { 100, 100, 90, 90 } },
                                         std::pair { 4, juce::Rectangle<int> { 10, 10, 60, 120 } } })
    {
        // With a 600-pixel surface the box is 600 × 0.03 = 18 high and at most 600 × 0.12 = 72
        // wide. Its bounds are relative to the slider, so a centre 9 pixels above the bottom edge
        // puts its bottom exactly at the slider's height.
        const Knob knob (window, style, false, false, bounds);
        auto* box = knob.valueBox();
        ASSERT_NE (box, nullptr) << "style " << style;
        EXPECT_EQ (box->getHeight(), 18) << "style " << style;
        EXPECT_EQ (box->getBottom(), bounds.getHeight()) << "style " << style;
        EXPECT_LE (box->getWidth(), 72) << "style " << style;
        // One pixel of tolerance covers integer rounding when the box or the knob has an odd
        // width.
        EXPECT_NEAR (box->getBounds().getCentreX(), bounds.getWidth() / 2, 1) << "style " << style;
        EXPECT_TRUE (box->isVisible()) << "style " << style;
    }

    // 90 % of the slider's height, right of the display's name (the first 40 of 104 units).
    for (const auto& [style, bounds, expected] : { std::tuple { 22, juce::Rectangle<int> { 100, 100, 104, 34 }, juce::Rectangle<int> { 40, 2, 62, 30 } },
                                                   std::tuple { 23, juce::Rectangle<int> { 100, 100, 52, 17 }, juce::Rectangle<int> { 20, 1, 31, 15 } } })
    {
        // For the 104 by 34 fader, 90 % of 34 is 30.6, cut to 30, which leaves 2 pixels above and
        // below. The 52 by 17 fader is half that size: the name takes 20 pixels, and 15.3 becomes
        // 15 with 1 pixel on each side.
        const Knob knob (window, style, false, true, bounds);
        auto* box = knob.valueBox();
        ASSERT_NE (box, nullptr) << "style " << style;
        EXPECT_EQ (box->getBounds(), expected) << "style " << style;
        // The fader paints its value as part of itself, so the label stays hidden until a double
        // click opens it for typing.
        EXPECT_FALSE (box->isVisible()) << "style " << style;
    }
}

// A knob whose values are short texts keeps the sides of its value box free for the scale's end
// numbers beside it, as the Saturation knob's 0 and 150.
TEST_F (SliderLook, AValueBoxIsNoWiderThanTheWidestValueItShows)
{
    const Knob knob (window, 3, false, false, { 10, 10, 140, 140 }, [] (SliderLAF&, juce::Slider& slider)
    {
        // Range and text function are set in `configure` because the box's width depends on the
        // texts they produce; the top value 1.5 becomes "150.0%", the widest one.
        slider.setRange (0.0, 1.5);
        slider.textFromValueFunction = [] (double value) { return juce::String (value * 100.0, 1) + "%"; };
    });

    auto* box = knob.valueBox();
    ASSERT_NE (box, nullptr);
    // Measured in the box's own font, so the lower limit follows the font size the look chose.
    const auto widest = box->getFont().getStringWidthFloat ("150.0%");
    EXPECT_LT (box->getWidth(), 72) << "narrower than 12 % of the surface";
    EXPECT_GE ((float) box->getWidth(), widest) << "wide enough for 150.0%";
    EXPECT_EQ (box->getBounds().getCentreX(), 70) << "centred under the knob";
}

TEST_F (SliderLook, TheMidSideSwitchHasNoValueBox)
{
    // hideValueBox has to come before attach, which is when the label would be added.
    const Knob knob (window, 10, false, false, plainKnob, [] (SliderLAF& look, juce::Slider&) { look.hideValueBox(); });

    EXPECT_EQ (knob.valueBox(), nullptr);
    EXPECT_EQ (knob.slider->getTextBoxPosition(), juce::Slider::NoTextBox);
}

// The slider's own text function is used only when the name is that of the release fader and a
// function is set. In the other cases the value is printed with one decimal: -3.04 gives "-3.0",
// 0.96 gives "1.0", and 12.0 stays "12.0" although that slider has a function.
TEST_F (SliderLook, ValueTextIsTheReleaseTextOnlyForTheReleaseFader)
{
    const struct
    {
        const char* name;
        bool hasTextFunction;
        double value;
        const char* text;
    } cases[] {
        { "qv_q19_vslmtrrls_sldr", true, 12.0, "released" },
        { "qv_q19_vslmtr_sldr", true, 12.0, "12.0" },
        { "qv_q19_vslmtrrls_sldr", false, -3.04, "-3.0" },
        { "", false, 0.96, "1.0" },
    };

    // One unattached look serves all cases, since getSliderValueText works from the slider it is
    // handed.
    SliderLAF look (23, false, true);
    for (const auto& c : cases)
    {
        juce::Slider slider (c.name);
        // The range must come before the value: a new JUCE slider runs from 0 to 10 and would
        // clamp 12.0 and -3.04.
        slider.setRange (-20.0, 20.0);
        slider.setValue (c.value);
        if (c.hasTextFunction)
            slider.textFromValueFunction = [] (double) { return juce::String ("released"); };

        EXPECT_EQ (look.getSliderValueText (slider), c.text) << c.name << " at " << c.value;
    }
}

// The sequence is hover, fade in, leave, exit check, fade out. Fading in takes five ticks of 25
// ms, each adding 0.2 to the alpha; fading out takes ten ticks of 50 ms. The one-second exit check
// between them starts the fade out only once it finds the pointer gone.
TEST_F (SliderLook, TheValueBoxFadesInOnHoverAndOutASecondAfterTheMouseLeft)
{
    const Knob knob (window, 1, false, false, plainKnob);
    auto& look = *knob.look;
    auto* box = knob.valueBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getAlpha(), 0.0f);

    window.moveMouse (knob.centre());
    ASSERT_TRUE (look.isTimerRunning (SliderLAF::fadeInTimer));
    EXPECT_EQ (look.getTimerInterval (SliderLAF::fadeInTimer), 25);

    for (int step = 1; step <= 5; ++step)
    {
        // Checked before each tick, so together with the check after the loop it proves that the
        // timer stops on the fifth tick, neither earlier nor later.
        EXPECT_TRUE (look.isTimerRunning (SliderLAF::fadeInTimer)) << "step " << step;
        look.timerCallback (SliderLAF::fadeInTimer);
        EXPECT_NEAR (box->getAlpha(), 0.2f * (float) step, 0.01f) << "step " << step;
    }
    EXPECT_FALSE (look.isTimerRunning (SliderLAF::fadeInTimer));
    // Once fully faded in, the box opens its editor on a single click.
    EXPECT_TRUE (box->isEditableOnSingleClick());
    EXPECT_FALSE (box->isEditableOnDoubleClick());

    window.moveMouse (outside);
    ASSERT_TRUE (look.isTimerRunning (SliderLAF::exitCheckTimer));
    EXPECT_EQ (look.getTimerInterval (SliderLAF::exitCheckTimer), 1000);
    look.timerCallback (SliderLAF::exitCheckTimer);
    EXPECT_FALSE (look.isTimerRunning (SliderLAF::exitCheckTimer));
    ASSERT_TRUE (look.isTimerRunning (SliderLAF::fadeOutTimer));
    EXPECT_EQ (look.getTimerInterval (SliderLAF::fadeOutTimer), 50);

    int steps = 0;
    // The limit of 20 keeps the test from hanging if the timer never stops; the step count below
    // then fails instead.
    while (look.isTimerRunning (SliderLAF::fadeOutTimer) && steps < 20)
    {
        look.timerCallback (SliderLAF::fadeOutTimer);
        ++steps;
    }
    EXPECT_EQ (steps, 10);
    EXPECT_EQ (box->getAlpha(), 0.0f);
}

TEST_F (SliderLook, AnOpenValueEditorHoldsTheBoxAndTheFadeOutDiscardsWhatWasTyped)
{
    const Knob knob (window, 1, false, false, plainKnob);
    auto& look = *knob.look;
    auto* box = knob.valueBox();
    ASSERT_NE (box, nullptr);
    knob.slider->setValue (0.25);

    window.moveMouse (knob.centre());
    // Five ticks bring the box to full alpha before its editor is opened.
    for (int step = 0; step < 5; ++step)
        look.timerCallback (SliderLAF::fadeInTimer);
    box->showEditor();
    ASSERT_TRUE (box->isBeingEdited());

    window.moveMouse (outside);
    look.timerCallback (SliderLAF::exitCheckTimer);
    EXPECT_TRUE (look.isTimerRunning (SliderLAF::exitCheckTimer)) << "the check waits for the editor";
    EXPECT_FALSE (look.isTimerRunning (SliderLAF::fadeOutTimer));

    // Typed but not committed: the text exists only in the editor, so the slider still holds 0.25.
    box->getCurrentTextEditor()->setText ("0.9", false);
    look.startTimer (SliderLAF::fadeOutTimer, 50); // as if the editor had been opened while fading out
    for (int step = 0; step < 10; ++step)
        look.timerCallback (SliderLAF::fadeOutTimer);

    // The end of the fade closes the editor and drops the 0.9 in it; committing it would have
    // changed the slider.
    EXPECT_FALSE (box->isBeingEdited());
    EXPECT_EQ (knob.slider->getValue(), 0.25);
}

// JUCE's own double-click reset is switched on with 0.5, while the slider stands at 0.8, so a
// reset would show up as a changed value.
TEST_F (SliderLook, DoubleClickOnALimiterFaderTypesAValueInsteadOfResetting)
{
    const Knob knob (window, 23, false, true, limiterFader, [] (SliderLAF&, juce::Slider& slider) {
        slider.setName ("qv_q19_vslmtrrls_sldr");
        slider.setDoubleClickReturnValue (true, 0.5);
    });
    knob.slider->setValue (0.8);
    auto* box = knob.valueBox();
    ASSERT_NE (box, nullptr);
    // Kept as the reference picture: the painting must differ from it while the editor is open and
    // match it again afterwards.
    const auto valueTextPainting = paintOnce (*knob.slider).canvas;

    window.doubleClick (knob.centre());

    EXPECT_EQ (knob.slider->getValue(), 0.8);
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (box->isBeingEdited());
    EXPECT_FALSE (samePixels (paintOnce (*knob.slider).canvas, valueTextPainting));

    // The argument true discards the editor's contents, so the value to be drawn again is still
    // 0.8.
    box->hideEditor (true);
    EXPECT_FALSE (box->isVisible());
    EXPECT_TRUE (samePixels (paintOnce (*knob.slider).canvas, valueTextPainting)) << "the drawn value returns";
}

// A left click adds one step and a right click takes one away, wrapping at both ends: with a
// maximum of 4, a left click goes from 4 to 0 and a right click from 0 to 4.
TEST_F (SliderLook, ASteppedSwitchStepsOnEachClickAndWrapsAround)
{
    const struct
    {
        int style;
        double maximum, start;
        juce::ModifierKeys::Flags button;
        double expected;
    } cases[] {
        { 19, 4.0, 3.0, juce::ModifierKeys::leftButtonModifier, 4.0 },
        { 19, 4.0, 4.0, juce::ModifierKeys::leftButtonModifier, 0.0 },
        { 19, 4.0, 0.0, juce::ModifierKeys::rightButtonModifier, 4.0 },
        { 15, 2.0, 2.0, juce::ModifierKeys::leftButtonModifier, 0.0 },
        { 15, 2.0, 1.0, juce::ModifierKeys::rightButtonModifier, 0.0 },
        { 10, 2.0, 2.0, juce::ModifierKeys::leftButtonModifier, 0.0 }, // three positions unless the strip says more
    };

    for (const auto& c : cases)
    {
        const Knob knob (window, c.style, true, false, plainKnob, [&] (SliderLAF&, juce::Slider& slider) {
            slider.setRange (0.0, c.maximum, 1.0);
        });
        // Set silently and before the counter is installed, so that only the click can be counted.
        knob.slider->setValue (c.start, juce::dontSendNotification);
        int notifications = 0;
        knob.slider->onValueChange = [&] { ++notifications; };

        window.click (knob.centre(), c.button);
        // Change messages may be queued rather than delivered at once, so the queue is emptied
        // before counting; exactly one notification must arrive per click.
        dispatchPendingMessages();

        const auto context = testing::Message() << "style " << c.style << " from " << c.start;
        EXPECT_EQ (knob.slider->getValue(), c.expected) << context;
        EXPECT_EQ (notifications, 1) << context;
    }
}

// Each case makes the same upward drag of 40 pixels. A plain left drag must move the value by more
// than 0.1, while Ctrl or the right button must keep it under 0.005 yet still above zero.
TEST_F (SliderLook, CtrlDragAndRightDragMoveTheKnobFinely)
{
    const struct
    {
        int mods;
        bool fine;
    } cases[] {
        { juce::ModifierKeys::leftButtonModifier, false },
        { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier, true },
        { juce::ModifierKeys::rightButtonModifier, true },
    };

    for (const auto& c : cases)
    {
        const Knob knob (window, 1, false, false, plainKnob);
        knob.slider->setValue (0.5);

        // The knob spans 100 to 190, so the drag from its centre at 145 ends at 105, still on the
        // knob.
        window.drag (knob.centre(), knob.centre() - juce::Point<int> (0, 40), c.mods);

        const auto moved = knob.slider->getValue() - 0.5;
        EXPECT_GT (moved, 0.0) << "mods " << c.mods;
        if (c.fine)
            EXPECT_LT (moved, 0.005) << "mods " << c.mods;
        else
            EXPECT_GT (moved, 0.1) << "mods " << c.mods;

        // Read back after the drag, so the velocity settings must be the same whichever button or
        // key was used.
        EXPECT_EQ (knob.slider->getVelocitySensitivity(), 0.01);
        EXPECT_EQ (knob.slider->getVelocityThreshold(), 0);
        EXPECT_EQ (knob.slider->getVelocityOffset(), 0.1);
        EXPECT_TRUE (knob.slider->getVelocityModeIsSwappable());
    }
}

TEST_F (SliderLook, ALookAttachedElsewhereNoLongerHearsItsFormerSlider)
{
    const Knob knob (window, 1, false, false, plainKnob);
    juce::Slider other;
    // The look is still installed for drawing on the knob's slider, but its mouse callbacks now
    // belong to `other`. That slider is declared later than the knob and so is destroyed while the
    // look is still attached to it.
    knob.look->attach (other);

    window.moveMouse (knob.centre());

    EXPECT_FALSE (knob.look->isTimerRunning (SliderLAF::fadeInTimer));
}

// The look is taken off and deleted first; hover, double click, drag and value change must then
// run without reaching it. The value is set after the drag, so the final check does not depend on
// how far the drag moved it.
TEST_F (SliderLook, ASliderOutlivingItsLookIsLeftWithoutCallbacks)
{
    Knob knob (window, 23, false, true, limiterFader);
    knob.slider->setLookAndFeel (nullptr);
    knob.look.reset();

    window.moveMouse (knob.centre());
    window.doubleClick (knob.centre());
    window.drag (knob.centre(), knob.centre() - juce::Point<int> (0, 20));
    knob.slider->setValue (0.3);
    window.moveMouse (outside);

    EXPECT_EQ (knob.slider->getValue(), 0.3);
}

// Nothing is expected by value here: the test passes if the callbacks return without touching the
// deleted slider. Hovering and leaving first puts the look's timers to use before the slider goes.
TEST_F (SliderLook, ALookOutlivingItsSliderStaysQuiet)
{
    Knob knob (window, 1, false, false, plainKnob);
    window.moveMouse (knob.centre());
    window.moveMouse (outside);
    knob.slider->setLookAndFeel (nullptr);
    knob.slider.reset();

    // Called for every timer id directly, so each callback meets the missing slider whether or not
    // its timer is running.
    for (const auto id : { SliderLAF::fadeInTimer, SliderLAF::exitCheckTimer, SliderLAF::fadeOutTimer })
        knob.look->timerCallback (id);

    knob.look.reset();
}

//============================================================================== The knobs' pointers
// The pointer as the picture generator draws a knob's frames: turned by 300° over the frames from
// -150° (clockwise from 12 o'clock), running from 0.30 to 0.88 of the cap's radius (strip pixels).
// Across its middle it must be one bright line on the cap, brighter than the metal on both sides,
// at the angles where the cap's light band lies along it.
TEST (KnobPointers, EachReadsAsOneSolidLineAtEveryAngleAndWindowSize)
{
    // The surface is built on the processor, so the processor is declared first and destroyed
    // last.
    auto processor = makeProcessor();
    PluginGUI surface (*processor);

    // The cap's radius of each knob style, in strip pixels.
    const struct { const char* name; float capRadius; } knobs[] {
        { "dilp", 37.5f }, { "dihp", 37.5f }, { "lpfreq", 37.5f }, { "hpfreq", 37.5f }, { "sechpfreq", 26.0f },
        { "trim", 31.0f }, { "outvol", 31.0f }, { "classAB", 86.0f },
    };

    for (const auto width : { 580, 1160 })
    {
        // Keeps the proportions of 580 to 559, so a width of 1160 gives a height of 1118. The
        // pictures are made after this, once the surface has its new size.
        surface.setBounds (0, 0, width, juce::roundToInt (width * 559.0 / 580.0));
        makePicturesNow();

        for (const auto& knob : knobs)
        {
            auto& slider = *surface.findSlider (knob.name);
            const auto& look = *surface.findSliderLook (knob.name);
            const auto strip = Pictures::sizeOf (Pictures::sliderStrip (look.getStyle()));
            const auto frames = look.getFrameCount();
            // Turns strip pixels into pixels of the laid-out slider. The frames are stacked
            // vertically, so strip.y / frames is the height of one frame and half of it, scaled,
            // is the knob's centre.
            const auto scale = (float) slider.getWidth() / (float) strip.x;
            const juce::Point<float> centre ((float) slider.getWidth() * 0.5f, (float) (strip.y / frames) * scale * 0.5f);
            // The sampling distance grows with the window: 3.5 pixels at a width of 580 and 7 at
            // 1160.
            const auto beside = 3.5f * (float) width / 580.0f;
            int hollowFrames = 0;

            for (int frame = 0; frame < frames; ++frame)
            {
                // Runs from 0 on the first frame to 1 on the last, which needs a strip of at least
                // two frames.
                const auto p = (double) frame / (frames - 1);
                // Converting from the proportion makes the slider land on this frame even if its
                // range is skewed.
                slider.setValue (slider.proportionOfLengthToValue (p), juce::dontSendNotification);

                // The knob as the window paints it, over the faceplate's charcoal.
                juce::Image shown (juce::Image::RGB, slider.getWidth(), slider.getHeight(), true);
                {
                    // The inner block ends the Graphics object before the image's pixels are read.
                    juce::Graphics g (shown);
                    g.fillAll (juce::Colour (0xff232323));
                    slider.paintEntireComponent (g, false);
                }

                const auto angle = juce::degreesToRadians (-150.0f + 300.0f * (float) p);
                // 0.59 is halfway between 0.30 and 0.88, the pointer's two ends. For a cap radius
                // of 37.5 the sample lies about 22.1 strip pixels from the centre.
                const auto middle = centre.getPointOnCircumference (0.59f * knob.capRadius * scale, angle);
                // Unit vector at right angles to the pointer: at 0° the pointer stands upright and
                // this is (1, 0), straight to the right.
                const juce::Point<float> across (std::cos (angle), std::sin (angle));
                // Pixel n covers n to n + 1 with its centre at n + 0.5, so half a pixel is taken
                // off before rounding to an index.
                const auto brightness = [&shown] (juce::Point<float> at)
                { return shown.getPixelAt (juce::roundToInt (at.x - 0.5f), juce::roundToInt (at.y - 0.5f)).getPerceivedBrightness(); };

                const auto line = brightness (middle);
                // The brighter side counts, so a pointer that stands out on one side only is still
                // a hollow frame.
                const auto metal = std::max (brightness (middle + across * beside), brightness (middle - across * beside));
                if (line < metal + 0.1f)
                    ++hollowFrames;
            }

            // Frames are counted rather than checked one by one, so a bad knob gives one message
            // per window width.
            EXPECT_EQ (hollowFrames, 0) << knob.name << " at " << width << " pixels wide";
        }
    }
}
