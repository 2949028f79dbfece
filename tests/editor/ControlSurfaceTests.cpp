/*
 * Tests PluginGUI, the control surface, against a real processor: which controls show in each
 * mode, how hot spots and parameters follow each other, the animated knob swaps, the GCC button
 * and its messages, and the layout. The fixture sets parameters in plain units, opens the surface
 * and sends clicks through the message loop. Timer callbacks are called by hand, so the swaps and
 * periodic updates do not depend on real time. The GCC press tests use a GainCompensationRig
 * instead, which feeds audio and has a clock the test can move.
 */
#include "editor/PluginGUI.h"
#include "support/DrawnImages.h"
#include "support/HostChangeCounter.h"
#include "support/PendingMessages.h"
#include "processor/GainCompensationRig.h"
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& set)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return layout;
}

/** A processor and its control surface at the window's normal width. */
class ControlSurface : public ::testing::Test
{
protected:
    PluginGUI& open (bool mono = false)
    {
        // The channel layout is set before the surface is made, so the surface is built for mono
        // from the start.
        if (mono)
            processor->setBusesLayout (layoutOf (juce::AudioChannelSet::mono()));
        surface = std::make_unique<PluginGUI> (*processor);
        // The design size, at which layout rectangles and pixels of the surface coincide.
        surface->setBounds (0, 0, 1160, 1118);
        return *surface;
    }

    void TearDown() override
    {
        // The surface was built on the processor and has to go first.
        surface.reset();
        processor.reset();
    }

    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float parameter (const juce::String& id) const
    {
        return processor->getValueTreeState().getRawParameterValue (id)->load();
    }

    // A click through JUCE's own path: the button's click message, delivered by the message loop.
    void click (const juce::String& name)
    {
        // triggerClick only posts a message; nothing has happened to the button until the queue is
        // dispatched.
        surface->findButton (name)->triggerClick();
        dispatchPendingMessages();
    }

    // Looks for a slider first and then a button of that name; a name that is neither counts as
    // not shown.
    bool shown (const juce::String& name) const
    {
        const juce::Component* component = surface->findSlider (name);
        if (component == nullptr)
            component = surface->findButton (name);
        return component != nullptr && component->isVisible();
    }

    void tick (int timerId = PluginGUI::surfaceTimer) { surface->timerCallback (timerId); }

    std::unique_ptr<PluginProcessor> processor = makeProcessor();
    std::unique_ptr<PluginGUI> surface;
};
} // namespace

TEST_F (ControlSurface, ShowsTheControlsOfEachModeAndChannelCount)
{
    // Modes are 0 for DI, 1 for Mid and 2 for Side. In DI and in mono the stored isolate and MS
    // settings must have no visible effect. In the Side row, driveMs puts trimraw in place of trim
    // and outMs puts outvolms in place of outvol.
    const struct
    {
        const char* what;
        bool mono;
        float mode;
        bool isolate, driveMs, outMs;
        bool isolateShown, msButtonsShown, mixMsShown, trimRawShown, outMsShown, trimShown, dualMonoShown;
    } cases[] {
        { "DI", false, 0, false, false, false, false, false, false, false, false, true, true },
        { "DI, isolate on", false, 0, true, true, true, false, false, false, false, false, true, true },
        { "Mid", false, 1, false, false, false, true, true, false, false, false, true, false },
        { "Mid, isolate on", false, 1, true, false, false, true, true, true, false, false, true, false },
        { "Side, MS knobs", false, 2, false, true, true, true, true, false, true, true, false, false },
        { "mono, Mid stored", true, 1, true, true, true, false, false, false, false, false, true, false },
    };

    for (const auto& c : cases)
    {
        // Each case gets a new processor, and its parameters are set before the surface opens, so
        // this checks the first layout and not the reaction to a change. The previous surface is
        // already gone at this point.
        processor = makeProcessor();
        setParameter ("midside", c.mode);
        setParameter ("isobtn", c.isolate ? 1.0f : 0.0f);
        setParameter ("involmsbtn", c.driveMs ? 1.0f : 0.0f);
        setParameter ("outvolmsbtn", c.outMs ? 1.0f : 0.0f);
        open (c.mono);

        EXPECT_EQ (shown ("isobtn"), c.isolateShown) << c.what;
        EXPECT_EQ (shown ("involmsbtn"), c.msButtonsShown) << c.what;
        EXPECT_EQ (shown ("outvolmsbtn"), c.msButtonsShown) << c.what;
        EXPECT_EQ (shown ("mixms"), c.mixMsShown) << c.what;
        EXPECT_EQ (shown ("trimraw"), c.trimRawShown) << c.what;
        EXPECT_EQ (shown ("outvolms"), c.outMsShown) << c.what;
        EXPECT_EQ (shown ("trim"), c.trimShown) << c.what;
        EXPECT_EQ (shown ("outvol"), ! c.outMsShown) << c.what;
        EXPECT_EQ (shown ("dualmonobtn"), c.dualMonoShown) << c.what;
        EXPECT_EQ (shown ("midside"), ! c.mono) << c.what;
        EXPECT_FALSE (shown ("tempInputSlider")) << c.what;
        // In mono the stored mode stays 1 but the surface must report DI, that is 0.
        EXPECT_EQ (surface->currentRoutingMode(), c.mono ? 0 : (int) c.mode) << c.what;
        surface.reset();
    }
}

TEST_F (ControlSurface, LegendsOfControlsThatHideShowOnlyWithTheirControls)
{
    const struct
    {
        const char* what;
        bool mono;
        float mode;
        bool isolate;
    } cases[] { { "DI", false, 0, true }, { "Mid", false, 1, false }, { "Side, isolate on", false, 2, true }, { "mono", true, 1, true } };

    for (const auto& c : cases)
    {
        processor = makeProcessor();
        setParameter ("midside", c.mode);
        setParameter ("isobtn", c.isolate ? 1.0f : 0.0f);
        open (c.mono);
        const auto painting = paintOnce (*surface);

        for (const auto& legend : SurfaceLayout::hidingLegends())
        {
            // The largest part of the legend's rectangle beside its control, where only the legend draws.
            juce::RectangleList<int> free (legend.bounds);
            // The control itself is cut out of the legend's rectangle; its own picture would
            // otherwise make the area look painted even without the legend.
            free.subtract (SurfaceLayout::find (legend.control)->bounds);
            juce::Rectangle<int> part;
            for (const auto& r : free)
                if (r.getWidth() * r.getHeight() > part.getWidth() * part.getHeight())
                    part = r;
            const auto beside = painting.canvas.getClippedImage (part);

            // Legend and control must agree both ways: painted when the control shows, blank when
            // it is hidden.
            EXPECT_EQ (! isBlank (beside), shown (legend.control)) << c.what << ": " << legend.control;
        }
        // Checks the visibility itself as well, as the loop above only compares the legends with
        // it.
        EXPECT_EQ (shown ("isobtn"), ! c.mono && c.mode > 0) << c.what;
        surface.reset();
    }
}

TEST_F (ControlSurface, RoutingHotSpotsAndTheModeSwitchFollowEachOther)
{
    open();
    // DI comes last, after Mid and Side, so its click has to undo something even if the surface
    // opened in DI.
    const struct { const char* hotSpot; float mode; bool dualMonoShown; } cases[] {
        { "tt_routemid", 1, false }, { "tt_routeside", 2, false }, { "tt_routedi", 0, true },
    };
    for (const auto& c : cases)
    {
        click (c.hotSpot);
        tick();
        EXPECT_EQ (parameter ("midside"), c.mode) << c.hotSpot;
        EXPECT_EQ (shown ("dualmonobtn"), c.dualMonoShown) << c.hotSpot << ": within one tick";
        EXPECT_EQ (shown ("isobtn"), c.mode > 0) << c.hotSpot;
    }
}

TEST_F (ControlSurface, MixHotSpotsSetItsEndsAndDeltaTakesItOutOfReach)
{
    setParameter ("dualbtn", 1.0f);
    open();
    auto& mix = *surface->findSlider ("mix");
    EXPECT_FALSE (mix.isEnabled()) << "Delta already on when the window opens";
    // JUCE keeps a component's alpha in 8 bits, so 0.5 comes back only to within 1/255.
    EXPECT_NEAR (mix.getAlpha(), 0.5f, 1.0f / 255.0f);

    setParameter ("dualbtn", 0.0f);
    // No tick in between: the knob must follow the parameter change at once.
    EXPECT_TRUE (mix.isEnabled());
    EXPECT_EQ (mix.getAlpha(), 1.0f);

    const auto& range = processor->getValueTreeState().getParameter ("mix")->getNormalisableRange();
    click ("tt_mixdry");
    // Dry is the upper end of the range and wet the lower.
    EXPECT_EQ (parameter ("mix"), range.end);
    click ("tt_mixwet");
    EXPECT_EQ (parameter ("mix"), range.start);
}

TEST_F (ControlSurface, EcoButtonCyclesHdOffEcoAndTellsTheHost)
{
    // Has to exist before the processor is made, because the starting mode is taken from this
    // default; that is why the fixture's own processor is replaced.
    ScopedDefaultEcoMode startInHd (0);
    processor = makeProcessor();
    open();
    HostChangeCounter host (*processor);
    auto& eco = *surface->findButton ("tt_eco");

    // From HD (0) the clicks go to OFF (2), ECO (1), back to HD and to OFF again; the repeated 2
    // shows that the cycle closes.
    for (const auto expected : { 2, 1, 0, 2 })
    {
        const auto before = host.changes;
        click ("tt_eco");
        tick();
        EXPECT_EQ (processor->getRequestedEcoMode(), expected);
        EXPECT_EQ (eco.getToggleState(), expected != 2) << "lit unless OFF";
        EXPECT_EQ (host.changes, before + 1) << "the eco mode is state the host must save";
    }

    // The loop ended in OFF with the button unlit, so a lit button afterwards can only come from
    // this call. Elsewhere the click changes the mode; here only the tick can bring it to the
    // button.
    processor->setEcoMode (1, false);
    tick();
    EXPECT_TRUE (eco.getToggleState()) << "a mode set elsewhere shows within a tick";
}

TEST_F (ControlSurface, SaturationHotSpotsMoveTheOrderOnlyFromTheUnlitSide)
{
    setParameter ("satorder", 0.0f);
    open();
    auto& in = *surface->findButton ("tt_satin");
    auto& out = *surface->findButton ("tt_satout");
    ASSERT_FALSE (in.getToggleState());
    ASSERT_TRUE (out.getToggleState()) << "to the output: that spot is lit";
    EXPECT_FALSE (out.isEnabled()) << "the lit spot cannot be clicked";

    click ("tt_satin");
    // A second round, for messages that were posted while the click itself was being handled.
    dispatchPendingMessages();
    EXPECT_EQ (parameter ("satorder"), 1.0f);
    EXPECT_TRUE (in.getToggleState());
    EXPECT_FALSE (in.isEnabled());
    // The two spots have changed roles: the lit one is locked and the other can be clicked.
    EXPECT_TRUE (out.isEnabled());
}

TEST_F (ControlSurface, LimiterDisplaysShowOnlyWhileTheLimiterIsOn)
{
    setParameter ("qv_q19_vslmtr_btn", 0.0f);
    open();
    EXPECT_FALSE (surface->getGainReductionMeter().isVisible()) << "off when the window opens";
    // The second half opens a new surface with the limiter on, so both starting states are covered
    // before the change while open.
    surface.reset();

    setParameter ("qv_q19_vslmtr_btn", 1.0f);
    open();
    EXPECT_TRUE (shown ("qv_q19_vslmtr_sldr"));
    EXPECT_TRUE (shown ("qv_q19_vslmtrrls_sldr"));
    EXPECT_TRUE (surface->getGainReductionMeter().isVisible());

    setParameter ("qv_q19_vslmtr_btn", 0.0f); // a preset or the host turns it off
    EXPECT_FALSE (shown ("qv_q19_vslmtr_sldr"));
    EXPECT_FALSE (shown ("qv_q19_vslmtrrls_sldr"));
    EXPECT_FALSE (surface->getGainReductionMeter().isVisible());

    // Below 100 ms the text has one decimal, from 100 ms on none: 99.5 stays "99.5", while 299.6
    // is rounded to "300".
    const struct { double ms; const char* text; } releases[] {
        { 30.0, "30.0" }, { 99.5, "99.5" }, { 100.0, "100" }, { 299.6, "300" },
    };
    for (const auto& r : releases)
        EXPECT_EQ (PluginGUI::releaseText (r.ms), r.text);
    // The slider must use the same format, hence "250" and not "250.0".
    EXPECT_EQ (surface->findSlider ("qv_q19_vslmtrrls_sldr")->getTextFromValue (250.0), "250");
}

TEST_F (ControlSurface, KnobSwapAnimatesThroughTheFramesBetweenTheTwoKnobs)
{
    setParameter ("midside", 1.0f);
    setParameter ("involmsbtn", 0.0f);
    // Different values for the two knobs, so that the animation has frames to cross.
    setParameter ("trim", 1.0f);
    setParameter ("trimraw", 4.0f);
    open();
    auto& animationDouble = *surface->findSlider ("tempInputSlider");
    const auto& doubleLook = *surface->findSliderLook ("tempInputSlider");
    // The look knows its last frame only after painting, and nothing paints by itself here. A 10 ×
    // 10 corner is enough to run the paint code.
    surface->findSlider ("trim")->createComponentSnapshot ({ 0, 0, 10, 10 }); // paints its frame
    const auto startFrame = surface->findSliderLook ("trim")->getLastFrame();

    click ("involmsbtn");
    EXPECT_TRUE (animationDouble.isVisible());
    EXPECT_FALSE (shown ("trim"));
    EXPECT_FALSE (shown ("trimraw"));

    auto& rawKnob = *surface->findSlider ("trimraw");
    const auto endFrame = PluginGUI::frameForValue (rawKnob, surface->findSliderLook ("trimraw")->getFrameCount());
    // With equal frames the animation would have no distance to cover and the checks below would
    // prove nothing.
    ASSERT_NE (startFrame, endFrame);

    std::vector<int> frames;
    for (int step = 0; step < 15; ++step)
    {
        tick (PluginGUI::driveSwapTimer);
        frames.push_back (doubleLook.getForcedFrame());
    }
    // Each tick covers a fifteenth of the way: from frame 30 to 60, for example, the first tick
    // would give 32. The tolerance of one frame allows for rounding to whole frames.
    EXPECT_NEAR (frames.front(), startFrame + (endFrame - startFrame) / 15.0, 1.0) << "linear, 15 ticks";
    // The 15th tick must land exactly on the target frame, hide the double and reveal the real
    // knob; otherwise the picture would jump when the knob takes over.
    EXPECT_EQ (frames.back(), endFrame);
    EXPECT_FALSE (animationDouble.isVisible());
    EXPECT_TRUE (shown ("trimraw"));
    EXPECT_FALSE (shown ("trim"));
}

TEST_F (ControlSurface, ASecondSwapClickRestartsAndNeverLeavesTheDoubleVisible)
{
    setParameter ("midside", 2.0f);
    setParameter ("outvolmsbtn", 0.0f);
    open();
    auto& animationDouble = *surface->findSlider ("tempOutputSlider");

    click ("outvolmsbtn");
    // One tick only, so the second click arrives in the middle of the first animation.
    tick (PluginGUI::outSwapTimer);
    click ("outvolmsbtn");
    // More ticks than the 15 of a drive swap, so calls that come after the end have to be harmless
    // too.
    for (int step = 0; step < 20; ++step)
        tick (PluginGUI::outSwapTimer);

    EXPECT_FALSE (animationDouble.isVisible());
    // Two clicks cancel out: the parameter is off again, so the plain output knob is the one that
    // must return.
    EXPECT_TRUE (shown ("outvol"));
    EXPECT_FALSE (shown ("outvolms"));
    EXPECT_FALSE (surface->isTimerRunning (PluginGUI::outSwapTimer));
}

TEST_F (ControlSurface, ReplayedClicksSwapTheKnobsWithoutAnimation)
{
    setParameter ("midside", 1.0f);
    setParameter ("involmsbtn", 0.0f);
    open();
    setParameter ("involmsbtn", 1.0f); // a preset load

    // With this flag down the handlers treat the calls as replayed, not as the user's. They must
    // go straight to the final state: trimraw shown, the double hidden and no swap timer running.
    // The flag is raised again afterwards.
    surface->userActionMode = false;
    surface->buttonClicked (surface->findButton ("involmsbtn"));
    surface->sliderValueChanged (surface->findSlider ("midside"));
    surface->userActionMode = true;

    EXPECT_FALSE (shown ("tempInputSlider"));
    EXPECT_TRUE (shown ("trimraw"));
    EXPECT_FALSE (surface->isTimerRunning (PluginGUI::driveSwapTimer));
}

TEST_F (ControlSurface, GccReadoutRoundsToTenthsAndTheLedHasHysteresis)
{
    // Rounded to the nearest tenth on both sides of zero: -0.46 becomes -0.5, 0.05 goes up to 0.1,
    // and anything as small as 0.04 shows as 0.
    const struct { float difference, shown; } readings[] {
        { 0.04f, 0.0f }, { -0.04f, 0.0f }, { -0.46f, -0.5f }, { 2.34f, 2.3f }, { 0.05f, 0.1f },
    };
    for (const auto& r : readings)
        EXPECT_FLOAT_EQ (PluginGUI::roundedGccDb (r.difference), r.shown) << r.difference;

    // The level rises in a straight line from 0.15 to 1 over 250 ms, holds until 1000 ms, falls
    // back over the next 250 ms and then rests. Halfway up, at 125 ms, it is 0.15 + 0.85 / 2 =
    // 0.575, and the same halfway down at 1125 ms.
    const struct { int phaseMs; float level; } glow[] {
        { 0, 0.15f }, { 125, 0.575f }, { 250, 1.0f }, { 1000, 1.0f }, { 1125, 0.575f }, { 1250, 0.15f }, { 1990, 0.15f },
    };
    for (const auto& g : glow)
        EXPECT_NEAR (PluginGUI::gccGlowLevelAt (g.phaseMs), g.level, 1e-6) << g.phaseMs << " ms";
}

TEST_F (ControlSurface, GccButtonFallsBackAfterItsClickAndTheLedRestsWhileNothingPlays)
{
    open();
    auto& gcc = *surface->findButton ("gcc");
    click ("gcc");
    EXPECT_TRUE (gcc.getToggleState());
    // The button lights for every press, but the press only arms the processor when there is
    // something to wait for.
    EXPECT_FALSE (processor->isGccArmed()) << "no loudness measured yet: nothing to arm";

    // Fires the look's fallback directly instead of waiting for the delay.
    surface->findButtonLook ("gcc")->timerCallback (LAFs::ButtonLAF::momentaryTimer);
    EXPECT_FALSE (gcc.getToggleState()) << "the LED falls back after the momentary delay";

    tick();
    EXPECT_EQ (surface->findButtonLook ("gcc")->getGlowLevel(), 0.0f) << "no audio: dark";
    EXPECT_EQ (surface->getShownGccDb(), 0.0f);
}

// A GCC press sets Main Out at once, or once the measurement it waits for is ready; a press that
// cannot set it says why in the help line.
TEST (GccPress, SaysWhyItCannotMatchOrThatItWaitedInVain)
{
    const struct
    {
        const char* what;
        std::function<void (GainCompensationRig&)> situation;
        const char* said; // nothing when Main Out is set at once
    } cases[] {
        { "no signal measured", [] (GainCompensationRig&) {}, "GCC - no signal to match yet: play audio first." },
        { "measured", [] (GainCompensationRig& rig) { rig.feedUntilReady(); }, nullptr },
        { "MIX all dry", [] (GainCompensationRig& rig) { rig.feedUntilReady(); rig.set ("mix", 1.0f); rig.feed (480); },
          "GCC - MIX is all dry: nothing to match." },
        { "MIX nearly all dry", [] (GainCompensationRig& rig) { rig.feedUntilReady(); rig.set ("mix", 0.99f); rig.feed (480); },
          "GCC - MIX at 99% D is nearly all dry: too little to match." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GainCompensationRig rig;
        rig.prepare();
        PluginGUI surface (*rig.processor);
        juce::StringArray said;
        surface.onMessage = [&said] (const juce::String& text) { said.add (text); };

        // Played after the surface is made and pressed at once: the press counts the audio as
        // playing only within a quarter of a second of its last block, however long a busy machine
        // takes to make the surface.
        c.situation (rig);
        // Read after the situation has been set up, so only the press can account for a
        // difference.
        const auto mainOut = rig.get ("outvol");
        // Calls the handler directly, so no message has to be delivered between the audio and the
        // press.
        surface.buttonClicked (surface.findButton ("gcc"));
        dispatchPendingMessages();
        // Joining with a bar makes a second message visible: two texts would not equal the
        // expected one. When Main Out is set at once, nothing may be said.
        EXPECT_EQ (said.joinIntoString ("|"), c.said != nullptr ? c.said : "");
        if (c.said == nullptr)
        {
            EXPECT_NE (rig.get ("outvol"), mainOut) << "Main Out was set";
        }
    }
}

TEST (GccPress, ARequestThatWaitedForTheMeasurementAndLapsedSaysMainOutWasNotSet)
{
    GainCompensationRig rig;
    rig.prepare();
    rig.feedUntilReady();
    rig.set ("trim", 2.0f); // a change of the signal: the measurement starts anew
    rig.feed (480);
    // The rest of the test needs an unfinished measurement; if it were ready, the press would set
    // Main Out at once and nothing would wait.
    ASSERT_EQ (rig.processor->readLoudnessStats().state, LoudnessStats::collecting);

    PluginGUI surface (*rig.processor);
    juce::StringArray said;
    surface.onMessage = [&said] (const juce::String& text) { said.add (text); };
    surface.findButton ("gcc")->triggerClick();
    dispatchPendingMessages();
    ASSERT_TRUE (rig.processor->isGccArmed());
    EXPECT_TRUE (said.isEmpty()) << "it waits without a word";

    // Only the rig's clock moves, just past the 2000 ms limit. The rig's tick then lets the
    // request lapse, and the surface's own timer picks that up and reports it.
    rig.nowMs += 2001.0; // no ready measurement within its two seconds
    rig.tick();
    surface.timerCallback (PluginGUI::surfaceTimer);
    EXPECT_EQ (said.joinIntoString ("|"), "GCC - still measuring: Main Out was NOT set.");
    surface.timerCallback (PluginGUI::surfaceTimer);
    // The lapse is consumed by the first report, so further ticks stay silent.
    EXPECT_EQ (said.size(), 1) << "said once";
}

TEST_F (ControlSurface, HostIsToldOfStateChangesOnlyInTheTickThatFoundThem)
{
    open();
    HostChangeCounter host (*processor);
    // Idle ticks must not report anything, or the host would see a changed session without cause.
    for (int t = 0; t < 5; ++t)
        tick();
    EXPECT_EQ (host.changes, 0);

    // Raised once and followed by five ticks: the first one to find it tells the host and clears
    // it, so the count stops at 1.
    processor->raiseHostStateChanged();
    for (int t = 0; t < 5; ++t)
        tick();
    EXPECT_EQ (host.changes, 1);
}

TEST_F (ControlSurface, ControlsAreNamedByTheirParameterAndBoundToIt)
{
    open();
    for (const auto& control : SurfaceLayout::controls())
    {
        // Controls without a parameter, which the layout marks as not bound, have nothing to
        // compare with.
        if (! control.bound)
            continue;

        auto* parameter = processor->getValueTreeState().getParameter (control.name);
        ASSERT_NE (parameter, nullptr) << control.name;
        // 1 is the normalised maximum: a slider must then show the top of its parameter's range in
        // plain units, and a button must be on. No tick is needed, as the binding passes the value
        // on by itself.
        parameter->setValueNotifyingHost (1.0f);

        if (auto* slider = surface->findSlider (control.name))
            EXPECT_NEAR (slider->getValue(), parameter->convertFrom0to1 (1.0f), 1e-3) << control.name;
        else
            EXPECT_TRUE (surface->findButton (control.name)->getToggleState()) << control.name;
    }
}

TEST_F (ControlSurface, LaysControlsOutAtTheirDesignRectanglesWithDragSensitivityByKind)
{
    open();
    // Resizing an open surface must lay everything out again at the new scale, here one half.
    surface->setBounds (0, 0, 580, 559); // half the design size
    // The drag distance follows the control's height, by kind: twice the height for classAB (2 ×
    // 140 = 280) and lpfreq (2 × 75 = 150), but 0.8 of it for mix (0.8 × 135 = 108) and midside
    // (0.8 × 110 = 88).
    const struct { const char* name; juce::Rectangle<int> pixels; int dragPixels; } cases[] {
        { "classAB", { 227, 390, 137, 140 }, 280 },
        { "mix", { 507, 390, 42, 135 }, 108 },
        { "midside", { 15, 400, 45, 110 }, 88 },
        { "lpfreq", { 51, 257, 65, 75 }, 150 },
    };
    for (const auto& c : cases)
    {
        auto& slider = *surface->findSlider (c.name);
        EXPECT_EQ (slider.getBounds(), c.pixels) << c.name;
        EXPECT_EQ (slider.getMouseDragSensitivity(), c.dragPixels) << c.name;
    }
    EXPECT_EQ (surface->findButton ("gcc")->getBounds(), juce::Rectangle<int> (412, 399, 39, 39));
    // 417 + 30 / 2 gives 432, and 386 + 15 / 2 gives 393 in whole pixels.
    EXPECT_EQ (surface->getGccTextBox(), juce::Rectangle<int> (417, 386, 30, 15)) << "centred on (432, 393)";
}
