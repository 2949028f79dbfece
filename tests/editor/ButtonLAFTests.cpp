/*
 * Checks how ButtonLAF draws a toggle button and how it reacts to clicks, timers and the loss of
 * its button. Toggle ties a look to a button in a headless window for tests that need clicks or
 * repaint areas, while paintingOf paints a throwaway button to compare the pictures of a look's
 * states. Timers are not waited for: a test checks that one is running and at which interval, then
 * calls timerCallback itself. Look and button can each be destroyed first, and the last tests
 * cover both orders.
 */
#include "editor/ButtonLAF.h"
#include "editor/EmbeddedPictures.h"

#include "support/DrawnImages.h"
#include "support/HeadlessWindow.h"
#include "support/PendingMessages.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using LAFs::ButtonLAF;

/** A toggle on the surface with its look installed, laid out and attached, counting the
    clicks it reports.
*/
struct Toggle
{
    Toggle (HeadlessWindow& window, int style, bool blinks, bool momentary, juce::Rectangle<int> bounds)
        : look (std::make_unique<ButtonLAF> (style, blinks, momentary)), button (std::make_unique<juce::ToggleButton>())
    {
        // The look is installed and given the button's size before it is attached; the pictures
        // are made last, when the geometry is known.
        button->setLookAndFeel (look.get());
        window.addAndMakeVisible (*button);
        button->setBounds (bounds);
        look->setGeometry ((float) bounds.getWidth(), (float) bounds.getHeight(), 0, 0, 0, 0);
        look->attach (*button);
        // The lambda holds this object's address, which stays valid because a Toggle can be
        // neither copied nor moved.
        button->onClick = [this] { ++clicks; };
        makePicturesNow();
    }

    // Copes with tests that have already destroyed the button or the look. A button still present
    // lets go of its look first, since JUCE does not allow a look to be deleted while a component
    // uses it.
    ~Toggle()
    {
        if (button != nullptr)
            button->setLookAndFeel (nullptr);

        button.reset();
        look.reset();
    }

    juce::Point<int> centre() const { return button->getBounds().getCentre(); }

    std::unique_ptr<ButtonLAF> look;
    std::unique_ptr<juce::ToggleButton> button;
    int clicks = 0;
};

class ButtonLook : public ::testing::Test
{
protected:
    void TearDown() override { juce::ModifierKeys::currentModifiers = {}; }

    // Style 8's 70 × 144 strip drawn over the whole 78 × 78 button.
    HeadlessWindow window { { 0, 0, 600, 400 } };
    const juce::Rectangle<int> ledBounds { 100, 100, 78, 78 };
};

// A 64 × 38 button painted off (or on), after the state (when given) was set.
juce::Image paintingOf (ButtonLAF& look, std::optional<int> state, bool on = false)
{
    // Every call uses a new button, but the look belongs to the caller and keeps its state between
    // calls. Passing no state therefore paints whatever state the look was last given.
    juce::ToggleButton button;
    button.setLookAndFeel (&look);
    button.setSize (64, 38);
    button.setToggleState (on, juce::dontSendNotification);
    if (state.has_value())
        look.setState (*state);

    auto canvas = paintOnce (button).canvas;
    button.setLookAndFeel (nullptr);
    return canvas;
}
} // namespace

TEST_F (ButtonLook, HotSpotStylesPaintNothingButStillTakeClicks)
{
    for (const auto style : { 0, 7 })
    {
        Toggle toggle (window, style, false, false, { 10, 10, 60, 40 });

        for (const auto on : { false, true })
        {
            // Set without notification, so only the real click below can raise the counter to 1.
            toggle.button->setToggleState (on, juce::dontSendNotification);
            const auto painting = paintOnce (*toggle.button);
            EXPECT_TRUE (painting.images.empty()) << "style " << style;
            EXPECT_TRUE (isBlank (painting.canvas)) << "style " << style << (on ? " on" : " off");
        }

        window.click (toggle.centre());
        EXPECT_EQ (toggle.clicks, 1) << "style " << style;
    }
}

TEST_F (ButtonLook, APictureButtonDrawsTheOneFrameOfItsState)
{
    Toggle toggle (window, 17, false, false, { 10, 10, 78, 156 });

    for (const auto on : { false, true })
    {
        toggle.button->setToggleState (on, juce::dontSendNotification);
        const auto painting = paintOnce (*toggle.button);
        ASSERT_EQ (painting.images.size(), 1u);
        // Frame 0 of the strip is the off picture and frame 1 the on picture.
        EXPECT_EQ (frameOf (painting.images[0], toggle.look->getStrip()), on ? 1 : 0);
    }
}

TEST_F (ButtonLook, AMomentaryButtonFallsBackAfterTheDelayWithoutTellingAnyone)
{
    Toggle toggle (window, 8, false, true, ledBounds);
    EXPECT_TRUE (toggle.look->isMomentary());

    window.click (toggle.centre());
    ASSERT_TRUE (toggle.button->getToggleState());
    ASSERT_TRUE (toggle.look->isTimerRunning (ButtonLAF::momentaryTimer));
    EXPECT_EQ (toggle.look->getTimerInterval (ButtonLAF::momentaryTimer), 300);

    // Stands in for the 300 ms wait. Pending messages are then delivered, so a notification sent
    // late by the fallback would still show up as a second click.
    toggle.look->timerCallback (ButtonLAF::momentaryTimer);
    dispatchPendingMessages();

    EXPECT_FALSE (toggle.button->getToggleState());
    EXPECT_EQ (toggle.clicks, 1);
    EXPECT_FALSE (toggle.look->isTimerRunning (ButtonLAF::momentaryTimer));
}

TEST_F (ButtonLook, AButtonSwitchedOnByCodeFallsBackOnceHandedToItsLook)
{
    ButtonLAF look (25, false, true);
    juce::ToggleButton button;
    button.setToggleState (true, juce::dontSendNotification);

    // This look was never attached and saw no click, so the button has to be passed in for the
    // timer to know what to switch off.
    look.startMomentaryFallback (button);
    ASSERT_TRUE (look.isTimerRunning (ButtonLAF::momentaryTimer));
    look.timerCallback (ButtonLAF::momentaryTimer);

    EXPECT_FALSE (button.getToggleState());
}

TEST_F (ButtonLook, OnlyMomentaryAndBlinkingLooksStartTimersOnRelease)
{
    Toggle toggle (window, 17, false, false, { 10, 10, 78, 156 });
    window.click (toggle.centre());

    EXPECT_TRUE (toggle.button->getToggleState());
    EXPECT_FALSE (toggle.look->isTimerRunning (ButtonLAF::momentaryTimer));
    EXPECT_FALSE (toggle.look->isTimerRunning (ButtonLAF::blinkTimer));
}

TEST_F (ButtonLook, ABlinkingButtonAlternatesItsOnPictureFromTheFirstClickOn)
{
    Toggle toggle (window, 12, true, false, ledBounds);
    // Gives the frame drawn, or -1 when the button does not paint exactly one image, so a missing
    // or doubled picture fails the comparison.
    const auto drawnFrame = [&] {
        const auto painting = paintOnce (*toggle.button);
        return painting.images.size() == 1 ? frameOf (painting.images[0], toggle.look->getStrip()) : -1;
    };

    toggle.button->setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (drawnFrame(), 1);
    EXPECT_FALSE (toggle.look->isTimerRunning (ButtonLAF::blinkTimer)) << "no blinking before the first click";

    // Switched off again first, because the click toggles: it has to end in the on state for
    // blinking to start.
    toggle.button->setToggleState (false, juce::dontSendNotification);
    window.click (toggle.centre());
    ASSERT_TRUE (toggle.button->getToggleState());
    ASSERT_TRUE (toggle.look->isTimerRunning (ButtonLAF::blinkTimer));
    EXPECT_EQ (toggle.look->getTimerInterval (ButtonLAF::blinkTimer), 500);

    // The first entry is drawn before any timer step and the next three after one step each, which
    // gives on, off, on, off.
    std::vector<int> frames { drawnFrame() };
    for (int step = 0; step < 3; ++step)
    {
        toggle.look->timerCallback (ButtonLAF::blinkTimer);
        frames.push_back (drawnFrame());
    }
    EXPECT_EQ (frames, (std::vector<int> { 1, 0, 1, 0 }));
}

TEST_F (ButtonLook, GlowLevelIsClampedAndRepaintsTheLedOnlyWhenItChanges)
{
    Toggle toggle (window, 8, false, true, ledBounds);
    auto& repainted = window.peer().repainted;
    // The LED at picture point (36, 43.6), 6.16 picture pixels wide, scaled by 78/70 and 78/72
    // and grown by 0.3 of its width on each side, is pixels 34..46 × 41..53 of the button;
    // one more pixel around it, on the window.
    const juce::Rectangle<int> ledArea (133, 140, 14, 14);

    // The steps build on each other. 1.5 is clamped to 1, so asking for 1 next changes nothing; -2
    // is clamped to 0, so the final 0 changes nothing either.
    const struct
    {
        float asked, level;
        bool repaints;
    } steps[] {
        { 1.5f, 1.0f, true },
        { 1.0f, 1.0f, false },
        { 0.4f, 0.4f, true },
        { -2.0f, 0.0f, true },
        { 0.0f, 0.0f, false },
    };

    for (const auto& step : steps)
    {
        // Emptied before each step, so that only the area dirtied by this one call is compared.
        repainted.clear();
        toggle.look->setGlowLevel (step.asked);
        EXPECT_EQ (toggle.look->getGlowLevel(), step.level) << "asked " << step.asked;
        EXPECT_EQ (repainted.getBounds(), step.repaints ? ledArea : juce::Rectangle<int>()) << "asked " << step.asked;
    }
}

TEST_F (ButtonLook, TheGlowIsPaintedOverTheOneFrameInsideTheLedArea)
{
    Toggle toggle (window, 8, false, true, ledBounds);
    const auto dark = paintOnce (*toggle.button);

    toggle.look->setGlowLevel (1.0f);
    const auto lit = paintOnce (*toggle.button);

    EXPECT_EQ (lit.images.size(), 1u);
    // The same area as in the repaint test, but relative to the button: 133 - 100 = 33 and 140 -
    // 100 = 40.
    const juce::Rectangle<int> ledArea (33, 40, 14, 14);
    for (int y = 0; y < 78; ++y)
        for (int x = 0; x < 78; ++x)
        {
            if (! ledArea.contains (x, y))
            {
                ASSERT_EQ (lit.canvas.getPixelAt (x, y), dark.canvas.getPixelAt (x, y)) << x << ", " << y;
            }
        }

    // Without this, a glow that painted nothing at all would also pass the pixel loop.
    EXPECT_FALSE (samePixels (lit.canvas, dark.canvas));
}

TEST_F (ButtonLook, TheCopyButtonShowsBUntilSlotAIsNamed)
{
    ButtonLAF copy (25, false, true);
    // Has to come first: the look remembers its slot, so after any call that names one the initial
    // picture could no longer be painted.
    const auto untouched = paintingOf (copy, std::nullopt);
    const auto slotA = paintingOf (copy, 1);

    EXPECT_FALSE (samePixels (untouched, slotA)) << "B before any slot is named";
    EXPECT_TRUE (samePixels (paintingOf (copy, -1), slotA)) << "any non-zero slot is A";
    EXPECT_TRUE (samePixels (paintingOf (copy, 0), untouched));
}

TEST_F (ButtonLook, ThePowerButtonLightsDimlyWhileOnlyTheHostBypasses)
{
    ButtonLAF power (1);
    // Four combinations are compared: the button off or on, each with the host's state at 0 or 1.
    // Only the off button may look different when the host's state changes.
    const auto off = paintingOf (power, 0), lit = paintingOf (power, 0, true);
    const auto litByHost = paintingOf (power, 1);

    EXPECT_FALSE (samePixels (litByHost, off)) << "the host's bypass shows on the button";
    EXPECT_FALSE (samePixels (litByHost, lit)) << "a click that switches the button on still shows";
    EXPECT_TRUE (samePixels (paintingOf (power, 1, true), lit)) << "switched on, it is lit whatever the host does";
    EXPECT_TRUE (samePixels (paintingOf (power, 0), off)) << "the host's bypass ended";
}

TEST_F (ButtonLook, TheEcoLabelIsHdForEveryStateButOneAndTwo)
{
    ButtonLAF eco (38);
    const auto hd = paintingOf (eco, 0);
    const auto ecoLabel = paintingOf (eco, 1), off = paintingOf (eco, 2);

    // Values outside the known states, including a negative one, must fall back to the HD label.
    for (const auto state : { 3, -1, 7 })
        EXPECT_TRUE (samePixels (paintingOf (eco, state), hd)) << "state " << state;

    EXPECT_FALSE (samePixels (ecoLabel, hd));
    EXPECT_FALSE (samePixels (off, hd));
    EXPECT_FALSE (samePixels (off, ecoLabel));
}

TEST_F (ButtonLook, ALookAttachedElsewhereNoLongerHearsItsFormerButton)
{
    Toggle toggle (window, 8, false, true, ledBounds);
    juce::ToggleButton other;
    // Attaching to a second button ends the link to the first. The click still reaches the first
    // button, but must not start this look's fallback timer.
    toggle.look->attach (other);

    window.click (toggle.centre());

    EXPECT_FALSE (toggle.look->isTimerRunning (ButtonLAF::momentaryTimer));
}

TEST_F (ButtonLook, AButtonOutlivingItsLookIsLeftWithoutCallbacks)
{
    Toggle toggle (window, 12, true, true, ledBounds);
    // The button drops the look before it is destroyed; the click afterwards would otherwise go to
    // callbacks of a dead object.
    toggle.button->setLookAndFeel (nullptr);
    toggle.look.reset();

    window.click (toggle.centre());

    // It stays on: the look that would have switched it back is gone.
    EXPECT_TRUE (toggle.button->getToggleState());
}

TEST_F (ButtonLook, ALookOutlivingItsButtonStaysQuiet)
{
    Toggle toggle (window, 8, true, true, ledBounds);
    // Clicked while still attached, so the look has handled a release before its button
    // disappears.
    window.click (toggle.centre());
    toggle.button->setLookAndFeel (nullptr);
    toggle.button.reset();

    // Calls everything that would normally touch the button. There is no expectation to check; the
    // test passes when these calls and the look's destruction run through without a button.
    toggle.look->timerCallback (ButtonLAF::momentaryTimer);
    toggle.look->timerCallback (ButtonLAF::blinkTimer);
    toggle.look->setGlowLevel (0.5f);
    toggle.look.reset();
}
