/*
 * Tests the help line on two levels, with its text fitting checked in between. The first group
 * drives a bare HelpLine through a fake window, so that fades, timed messages and click spacing
 * run on a clock the test moves by hand. The last group opens whole plug-in editors in a
 * screenless host window, moves a simulated mouse over them and calls their timer callbacks
 * directly. The on/off switch lives in the global settings that all of these share, so both
 * fixtures save it in SetUp and put it back in TearDown.
 */
#include "browser/QVBankBar.h"
#include "browser/QVBankBrowser.h"
#include "editor/HelpLine.h"
#include "editor/HelpLineLayout.h"
#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "gui-shared/WindowFit.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/GuiSettings.h"
#include "support/HeadlessWindow.h"
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
/** A window around the help line: counts repaints, runs the fade timer by hand and answers the
    probe from a list; the clock only moves when the test moves it.
*/
class HelpLineFixture : public ::testing::Test, private HelpLine::Window
{
protected:
    void SetUp() override
    {
        // Read before the switch is forced on, because TearDown writes this value back into the
        // shared settings.
        wasEnabled = GuiSettings::helpLineEnabled();
        GuiSettings::setHelpLineEnabled (true);
    }

    void TearDown() override { GuiSettings::setHelpLineEnabled (wasEnabled); }

    // Moves both clocks of the line, since each of them reads now. No tick or refresh runs by
    // itself, so a test must call one to see the effect of the time passed.
    void advance (double ms)
    {
        now += ms;
    }

    // Runs the fade timer until it stops; the number of ticks it took.
    int runFade()
    {
        int ticks = 0;
        // The line ends the loop itself by calling stopFadeTimer from within fadeTick. A full
        // change takes 10 + 18 = 28 ticks, so the cap of 100 only matters for a fade that never
        // stops, which would otherwise hang the test.
        while (fadeTimerRunning && ticks < 100)
        {
            line.fadeTick();
            // The clock moves along with the ticks, so a fade also uses up time that counts
            // towards timed messages and the one-second rule for changed values.
            advance (HelpLine::fadeTickMs);
            ++ticks;
        }
        return ticks;
    }

    void hover (const juce::String& key)
    {
        line.setHoverKey (key);
    }

    // Parameter values by id. Set an entry before hovering or refreshing, because the line reads
    // it through parameterValue or probe at that point.
    std::map<juce::String, float> values;
    bool menuVisible = false;
    // Stands in for a real timer: the line starts and stops it through the Window overrides, and
    // the tests read it to see whether a fade is under way.
    bool fadeTimerRunning = false;
    int repaints = 0;
    double now = 4.0e9; // past the 32-bit counter's wrap, like a machine up for seven weeks

    // Declared after the values, flags and clock it uses, so they are initialised before it is
    // built. The first clock goes through a 64-bit integer so that a large time wraps modulo 2^32;
    // casting a double beyond the 32-bit range straight to uint32 would be undefined.
    HelpLine line { *this, { [this] { return (juce::uint32) (juce::int64) now; }, [this] { return now; } } };

private:
    void repaintStrip() override { ++repaints; }
    void startFadeTimer() override { fadeTimerRunning = true; }
    void stopFadeTimer() override { fadeTimerRunning = false; }
    bool isMenuVisible() override { return menuVisible; }

    // An id with no entry reads as 0, so a test that sets nothing sees switches as off. That is
    // why hovering "bypass" or "phase" gives the off texts below.
    float parameterValue (const juce::String& id) override
    {
        const auto found = values.find (id);
        return found != values.end() ? found->second : 0.0f;
    }

    // Probes are answered from the same map as parameters, so one entry serves both kinds of
    // lookup.
    float probe (const juce::String& name) override { return parameterValue (name); }

    bool wasEnabled = false;
};

const juce::String bypassOff = "Takes Q19 out of the signal.";
const juce::String phaseOff = "Flips the polarity.";
const juce::String driveStill = "Push for more color. SHIFT-drag keeps the level.";

// Converts decibels to the linear gain that "trim" holds: 0 dB gives 1.0, 3 dB about 1.41 and 20
// dB gives 10.
float gainOfDb (double db)
{
    return (float) std::pow (10.0, db / 20.0);
}
} // namespace

using HelpLineState = HelpLineFixture;

// Hovering with nothing shown needs no fade. A later change keeps the old text while alpha falls
// by 0.1 a tick, swaps the text at zero, then climbs by 1/18 a tick.
TEST_F (HelpLineState, FirstTextShowsAtOnceThenChangesFadeOutInTenTicksAndInOverEighteen)
{
    hover ("bypass");
    EXPECT_EQ (line.getShown(), bypassOff);
    EXPECT_EQ (line.textToDraw(), bypassOff);
    EXPECT_FALSE (fadeTimerRunning);

    hover ("phase");
    // The hint is the text the line is heading for and changes at once; the shown text follows
    // only when the fade-out has reached zero.
    EXPECT_EQ (line.getHint(), phaseOff);
    EXPECT_TRUE (fadeTimerRunning);

    for (int tick = 1; tick <= 9; ++tick)
    {
        line.fadeTick();
        EXPECT_EQ (line.getShown(), bypassOff) << tick;
    }
    // Nine steps of 0.1 down from 1 leave 0.1. The drawn opacity is eased: (3 - 0.2) * 0.01 =
    // 0.028.
    EXPECT_NEAR (line.getAlpha(), 0.1f, 1.0e-5f);
    EXPECT_NEAR (line.opacity(), 0.028f, 1.0e-5f); // (3 - 2a) a^2

    // The tenth tick reaches zero and swaps the text in that same tick, so the swap is never
    // visible.
    line.fadeTick();
    EXPECT_EQ (line.getShown(), phaseOff);
    EXPECT_EQ (line.getAlpha(), 0.0f);
    EXPECT_EQ (line.opacity(), 0.0f);

    // 17 of 18 steps leave alpha near 0.944, so the timer must still be running; the next tick
    // completes the fade and stops it.
    for (int tick = 1; tick <= 17; ++tick)
        line.fadeTick();
    EXPECT_TRUE (fadeTimerRunning);
    EXPECT_LT (line.getAlpha(), 1.0f);

    line.fadeTick();
    EXPECT_FALSE (fadeTimerRunning);
    EXPECT_EQ (line.getAlpha(), 1.0f);
    EXPECT_EQ (line.opacity(), 1.0f);
}

TEST_F (HelpLineState, GoingBackWhileFadingOutFadesTheOldTextBackIn)
{
    hover ("bypass");
    hover ("phase");
    // Four ticks bring alpha down from 1 to 0.6, with the old text still the one on show.
    for (int tick = 0; tick < 4; ++tick)
        line.fadeTick();

    hover ("bypass");
    // One step of 1/18 lifts alpha from 0.6 to about 0.656. The remaining 0.344 is a little over
    // six steps, so runFade needs 7 ticks, the last one stopping at 1.
    line.fadeTick();
    EXPECT_GT (line.getAlpha(), 0.6f) << "fades in from where it stood";
    EXPECT_EQ (runFade(), 7);
    EXPECT_EQ (line.getShown(), bypassOff);
}

TEST_F (HelpLineState, TurningAKnobShowsItsValueTextAtOnceUntilASecondAfterTheLastChange)
{
    // A gain of 1.0 is 0 dB. Hovering only records this as the starting value, so the general text
    // shows until the value moves.
    values["trim"] = 1.0f;
    hover ("trim");
    EXPECT_EQ (line.getShown(), driveStill);

    // The first change fades to the value text; while it keeps changing, each new text is at once.
    values["trim"] = gainOfDb (3.0);
    // Reads the value again for the control still under the mouse. The difference from the value
    // last read is what counts as turning the knob.
    line.refreshHoverHint();
    EXPECT_EQ (line.getHint(), "Transformer color in the deep lows only.");
    runFade();
    EXPECT_EQ (line.getShown(), "Transformer color in the deep lows only.");

    const struct
    {
        double db;
        const char* text;
    } turns[] = { { 9.0, "The lows thicken; mids and highs stay clean." },
                  { 15.0, "Low end saturates; mids and highs stay clean." },
                  { 21.0, "Heavy low-end saturation; highs stay clean." } };

    for (const auto& turn : turns)
    {
        // 400 ms is well inside the second during which a value counts as still changing, so the
        // new text replaces the old one without starting the fade timer.
        advance (400.0);
        values["trim"] = gainOfDb (turn.db);
        line.refreshHoverHint();
        EXPECT_EQ (line.getShown(), turn.text) << turn.db;
        EXPECT_FALSE (fadeTimerRunning) << turn.db;
    }

    // Unchanged for up to a second: the value text stays.
    advance (999.0);
    line.refreshHoverHint();
    EXPECT_EQ (line.getShown(), "Heavy low-end saturation; highs stay clean.");

    // Together with the 999 ms above this makes 1001 ms since the last change, just past the
    // limit.
    advance (2.0);
    line.refreshHoverHint();
    EXPECT_TRUE (fadeTimerRunning) << "the normal text returns with a fade";
    runFade();
    EXPECT_EQ (line.getShown(), driveStill);
}

TEST_F (HelpLineState, MovingToAnotherControlDoesNotCountAsAChange)
{
    // The value is 9 dB when the mouse leaves and 15 dB when it returns. Hovering anew must take
    // 15 dB as its starting point; comparing it with the old 9 dB would show a value text although
    // nobody turned the knob.
    values["trim"] = gainOfDb (9.0);
    hover ("trim");
    hover ("bypass");
    values["trim"] = gainOfDb (15.0);
    hover ("trim");
    EXPECT_EQ (line.getHint(), driveStill);
}

TEST_F (HelpLineState, WithTheLineOffHoveringShowsNothing)
{
    // While the switch is off the line does not even keep the key, so there is no hover text
    // waiting to appear.
    GuiSettings::setHelpLineEnabled (false);
    hover ("bypass");
    EXPECT_EQ (line.getHoverKey(), "");
    EXPECT_EQ (line.getHint(), "");
    EXPECT_FALSE (line.hasText());
}

TEST_F (HelpLineState, MenuRowHintTakesThePlaceOfTheHoverText)
{
    hover ("bypass");
    menuVisible = true;
    line.setMenuHint (gearMenuHintFor (28));
    EXPECT_EQ (line.getHint(), "Shows a help line for the part under the mouse.");

    // An empty menu hint gives the place back to the hover text, which was kept underneath, even
    // though the menu still counts as visible.
    line.setMenuHint ({});
    EXPECT_EQ (line.getHint(), bypassOff);
}

TEST_F (HelpLineState, TimedMessagesShowWithTheLineOffForTheirTimeAndANewerOneReplacesAnOlder)
{
    GuiSettings::setHelpLineEnabled (false);
    line.refreshHelpLine();

    line.showTimedMessage ("Saved.", 4000);
    EXPECT_TRUE (line.hasText());
    EXPECT_EQ (line.textToDraw(), "Saved.");

    // The first message would end at 4000 ms. The second starts at 1000 ms and ends at 5000 ms, so
    // at 4999 ms it must still be active.
    advance (1000.0);
    line.showTimedMessage ("Copied.", 4000);
    EXPECT_EQ (line.getTimedMessage(), "Copied.");

    advance (3999.0);
    EXPECT_TRUE (line.isTimedMessageActive()) << "the second runs its own full time";
    // A call 1 ms too early must leave the message alone. If it ended the message here, the one
    // repaint counted at the end of this test would not come.
    line.endExpiredMessage();

    // Exactly 4000 ms after it was shown the message is over: the end time itself no longer counts
    // as active.
    advance (1.0);
    EXPECT_FALSE (line.isTimedMessageActive());
    EXPECT_FALSE (line.hasText());

    const auto before = repaints;
    line.endExpiredMessage();
    line.endExpiredMessage();
    EXPECT_EQ (repaints, before + 1) << "the end is painted once";
}

TEST_F (HelpLineState, TimedMessageOutranksTheHoverTextAndHandsBackWithAFade)
{
    hover ("bypass");
    line.showTimedMessage ("MANUALS - that guide is not installed yet.", 4000);
    runFade();
    EXPECT_EQ (line.getShown(), "MANUALS - that guide is not installed yet.");

    // The new hover key is remembered behind the message, which is why the text that returns later
    // is the one for "phase" and not for "bypass".
    hover ("phase");
    EXPECT_EQ (line.getShown(), "MANUALS - that guide is not installed yet.");

    advance (4000.0);
    line.refreshHelpLine();
    EXPECT_TRUE (fadeTimerRunning);
    runFade();
    EXPECT_EQ (line.getShown(), phaseOff);
}

TEST_F (HelpLineState, ResetDropsTheHoverTextButKeepsATimedMessage)
{
    hover ("bypass");
    hover ("phase");
    // Reset in the middle of a fade: the timer stops and alpha goes straight back to 1, so the
    // next text does not start half faded.
    line.resetHelpLine();
    EXPECT_EQ (line.getShown(), "");
    EXPECT_FALSE (fadeTimerRunning);
    EXPECT_EQ (line.getAlpha(), 1.0f);

    line.showTimedMessage ("Saved.", 4000);
    line.resetHelpLine();
    EXPECT_EQ (line.getShown(), "Saved.");
}

// Each row's time is counted from the row before it, not from the start. The clicks fall at 0, 60,
// 61, 161, 861, 1662 and 2562 ms. An ignored click does not restart the 60 ms guard: the one at 61
// ms comes 1 ms after an ignored click but 61 ms after the handled one, so it switches. At 861 ms
// exactly 800 ms have passed since that click, which is still too soon for a multiple click.
TEST_F (HelpLineState, StripClicksAreSpacedAndADoubleClickSwitchesOnce)
{
    const struct
    {
        double after;
        bool multiple;
        bool switches;
    } clicks[] = {
        { 0.0, false, true },
        { 60.0, false, false },   // within the 60 ms guard
        { 1.0, false, true },     // 61 ms after the last handled click
        { 100.0, true, false },   // second click of a double click
        { 700.0, true, false },   // another within 800 ms of the last handled one
        { 801.0, true, true },    // a late multiple click switches
        { 900.0, false, true },
    };

    // Tracks what the stored setting should be, so that each row checks both the return value and
    // the setting itself.
    auto expected = GuiSettings::helpLineEnabled();
    for (const auto& click : clicks)
    {
        advance (click.after);
        EXPECT_EQ (line.clickStrip (click.multiple), click.switches) << click.after;
        if (click.switches)
            expected = ! expected;
        EXPECT_EQ (GuiSettings::helpLineEnabled(), expected) << click.after;
    }
}

TEST_F (HelpLineState, SwitchIsStoredInTheSettingsFileAndSeenOnceByEveryLine)
{
    HelpLineFixture::SetUp();
    // Brings the line up to date with the setting first, so that the repaints counted from here
    // come from the toggle alone.
    line.checkEnabled();
    const auto before = repaints;

    line.toggle();
    EXPECT_FALSE (GuiSettings::helpLineEnabled());
    // The default of -1 tells a missing entry apart from a stored 0, so this proves that "off" was
    // really written.
    EXPECT_EQ (openGlobalSettings()->getIntValue (SettingsKeys::tooltip, -1), 0);
    EXPECT_EQ (repaints, before + 1);

    // The line has already taken in its own toggle, so checking the switch again finds no change
    // and must not paint a second time.
    line.checkEnabled();
    EXPECT_EQ (repaints, before + 1);

    line.toggle();
    EXPECT_EQ (openGlobalSettings()->getIntValue (SettingsKeys::tooltip, -1), 1);
}

//==============================================================================
TEST (HelpLineText, EveryHelpTextFitsOneLineAtTheFittedHeight)
{
    const auto processor = makeProcessor();
    const auto texts = HelpLineLayout::textsForFontFit (processor->getParameterIdList());
    ASSERT_GT (texts.size(), 100);
    EXPECT_TRUE (texts.contains ("Heavy low-end saturation; highs stay clean."));
    EXPECT_TRUE (texts.contains ("High shelf is off."));

    const auto height = HelpLineLayout::fittedFontHeight (texts);
    EXPECT_GT (height, 8.0f);
    EXPECT_LE (height, 29.0f);

    const auto& strip = HelpLineLayout::logicalStrip;
    for (const auto& text : texts)
        EXPECT_TRUE (HelpLineLayout::fitsOneLine (text, juce::Font (height), strip.getWidth(), strip.getHeight())) << text;

    // Tries a height 0.1 larger, capped at the 29 limit. At least one text must fail there, unless
    // the fit already stands at the limit.
    const auto tooLarge = std::min (29.0f, height + 0.1f);
    auto allFit = true;
    for (const auto& text : texts)
        allFit = allFit && HelpLineLayout::fitsOneLine (text, juce::Font (tooLarge), strip.getWidth(), strip.getHeight());
    EXPECT_TRUE (height == 29.0f || ! allFit) << "the fit is the largest height within the bisection's step";
}

TEST (HelpLineText, TooLongATextLosesTrailingWordsToAnEllipsis)
{
    const juce::Font font (14.0f);
    const juce::String text = "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
                              "sixteen seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three";
    EXPECT_FALSE (HelpLineLayout::fitsOneLine (text, font, 341.0f, 29.0f));

    const auto shortened = HelpLineLayout::shortenedToFit (text, font, 341.0f, 29.0f);
    EXPECT_TRUE (shortened.endsWith ("..."));
    // Without its three dots the result must be an unchanged beginning of the text, and the next
    // check makes sure no space is left before the dots.
    EXPECT_TRUE (text.startsWith (shortened.dropLastCharacters (3)));
    EXPECT_FALSE (shortened.dropLastCharacters (3).endsWithChar (' '));
    // The extra 0.01 allows for rounding in the laid-out height.
    EXPECT_LE (HelpLineLayout::layOut (shortened, font, juce::Colours::white, 341.0f).getHeight(), 29.01f);

    EXPECT_EQ (HelpLineLayout::shortenedToFit ("Flips the polarity.", font, 341.0f, 29.0f), "Flips the polarity.");
    // One word has no trailing words to drop, so it comes back whole and without dots even though
    // it is far too wide.
    const auto oneWord = juce::String::repeatedString ("x", 200);
    EXPECT_EQ (HelpLineLayout::shortenedToFit (oneWord, juce::Font (40.0f), 20.0f, 29.0f), oneWord) << "a single word stays";
}

//==============================================================================
namespace
{
/** Plug-in windows inside a screenless desktop window, as a host shows them. */
class HelpLineWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed screen area keeps window sizes the same on any machine, whatever display it has.
        WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1080 });
        wasEnabled = GuiSettings::helpLineEnabled();
        GuiSettings::setHelpLineEnabled (false);
    }

    void TearDown() override
    {
        // Editors leave the host before they are deleted, and they are deleted before the
        // processors because each editor was built on a reference to its processor.
        for (auto& editor : editors)
            host.removeChildComponent (editor.get());
        editors.clear();
        processors.clear();
        WindowFit::overrideUserArea (std::nullopt);
        GuiSettings::setHelpLineEnabled (wasEnabled);
    }

    // Can be called more than once in a test. The vectors hold pointers, so a reference returned
    // earlier stays valid when they grow.
    PluginEditor& open()
    {
        processors.push_back (makeProcessor());
        editors.push_back (std::make_unique<PluginEditor> (*processors.back()));
        auto& editor = *editors.back();
        host.addAndMakeVisible (editor);
        editor.setTopLeftPosition (0, 0);
        // Both clocks read the fixture's counter, so click spacing and the one-second rule move
        // only when a test adds to clock.
        editor.getHelpLine().setClock ({ [this] { return clock; }, [this] { return (double) clock; } });
        return editor;
    }

    // Runs the window's regular timer callback by hand; this is where an editor notices a changed
    // switch or parameter value.
    static void tick (PluginEditor& editor) { editor.timerCallback (0); }

    // The result is in the editor's own coordinates. They equal the host's only while the editor
    // sits at (0, 0); for one placed elsewhere, add its position.
    static juce::Point<int> centreOf (PluginEditor& editor, const juce::Component& child)
    {
        return editor.getLocalArea (&child, child.getLocalBounds()).getCentre();
    }

    // A point on the help strip, given in design units and converted to pixels so that it follows
    // the window's size.
    static juce::Point<int> stripPoint (PluginEditor& editor)
    {
        return editor.designToPixels ({ 20, 1080, 2, 2 }).getCentre();
    }

    HeadlessWindow host { { 0, 0, 1500, 900 } };
    std::vector<std::unique_ptr<PluginProcessor>> processors;
    std::vector<std::unique_ptr<PluginEditor>> editors;
    juce::uint32 clock = 1000000;
    bool wasEnabled = false;
};
} // namespace

TEST_F (HelpLineWindow, HoveringAKnobShowsItsHelpOnlyWhileTheLineIsOn)
{
    auto& editor = open();
    auto& knob = *editor.getControlSurface().findSlider ("dihp");

    host.moveMouse (centreOf (editor, knob));
    tick (editor);
    EXPECT_EQ (editor.getHelpLine().getHint(), "");

    GuiSettings::setHelpLineEnabled (true);
    // The mouse has not moved since the switch went on, so the tick alone must pick up the control
    // under it.
    tick (editor);
    EXPECT_EQ (editor.getHelpLine().getHoverKey(), "dihp");
    EXPECT_EQ (editor.getHelpLine().getShown(), "Raise it to clear rumble and mud below the cutoff.");

    host.moveMouse (centreOf (editor, *editor.getPresetBar()));
    EXPECT_EQ (editor.getHelpLine().getHint(), "Click to browse presets. Arrows step through them.");

    host.moveMouse (centreOf (editor, editor.getGearButton()));
    EXPECT_EQ (editor.getHelpLine().getHint(), "Opens the menu: About, manuals and settings.");
}

TEST_F (HelpLineWindow, OverAnOpenMenuTheLineSaysHowToUseItAndWhyARowIsGreyed)
{
    auto& editor = open();
    GuiSettings::setHelpLineEnabled (true);
    editor.buildGearMenu();
    auto& menu = editor.getInlineMenu();
    menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // the Manuals page
    ASSERT_EQ (menu.getPageIndex(), 1);

    // A point of the menu in the window: row i's centre, or the margin above the first row.
    const auto menuPoint = [&] (int y) { return editor.getLocalPoint (&menu, juce::Point<int> (menu.getWidth() / 2, y)); };
    // Rows can differ in height, so the centre is found by adding up the rows above: the 4 pixel
    // margin, their heights, then half of the row's own height.
    const auto rowCentre = [&] (int row)
    {
        int top = 4;
        for (int i = 0; i < row; ++i)
            top += menu.getPages()[1][(size_t) i].height();
        return menuPoint (top + menu.getPages()[1][(size_t) row].height() / 2);
    };

    // One pixel down lies in the 4 pixel margin, inside the menu but on no row, so the general
    // hint for the menu applies.
    host.moveMouse (menuPoint (1));
    tick (editor);
    EXPECT_EQ (editor.getHelpLine().getHint(), "Click an item, or outside the menu to close it.");

    host.moveMouse (rowCentre (4)); // EN - Dark, not installed
    EXPECT_EQ (editor.getHelpLine().getHint(), "The English user guide for the screen is not installed.");
    EXPECT_TRUE (editor.fitsHelpLine (editor.getHelpLine().getHint()));
    EXPECT_EQ (menu.getSelectedRow(), -1) << "a greyed row is not highlighted";

    host.moveMouse (rowCentre (2)); // Quick Guides
    EXPECT_EQ (editor.getHelpLine().getHint(), "Opens a one-page summary in your web browser.");
    menu.close();
}

TEST_F (HelpLineWindow, HoveringTheLimitersDisplaysShowsTheirTexts)
{
    auto& editor = open();
    GuiSettings::setHelpLineEnabled (true);
    auto* limiter = processors.back()->getValueTreeState().getParameter ("qv_q19_vslmtr_btn");
    // The limiter is turned on first, as the loop below requires each display to be showing before
    // it is hovered.
    limiter->setValueNotifyingHost (1.0f);
    auto& surface = editor.getControlSurface();

    const struct
    {
        juce::Component* display;
        juce::String text;
    } displays[] {
        { surface.findSlider ("qv_q19_vslmtr_sldr"), "Lower it to catch more peaks." },
        { surface.findSlider ("qv_q19_vslmtrrls_sldr"), "How fast it lets go after a peak: now " },
        { &surface.getGainReductionMeter(), "How much the limiter turns the level down." },
    };

    // Only the start of the hint is compared, because one of the texts goes on with the current
    // value after "now".
    for (const auto& display : displays)
    {
        ASSERT_TRUE (display.display->isShowing());
        host.moveMouse (centreOf (editor, *display.display));
        tick (editor);
        EXPECT_TRUE (editor.getHelpLine().getHint().startsWith (display.text)) << editor.getHelpLine().getHint();
    }
}

TEST_F (HelpLineWindow, AHeldDragOnDriveOrSaturationDescribesTheSoundAtEachValueReached)
{
    auto& editor = open();
    GuiSettings::setHelpLineEnabled (true);
    auto& line = editor.getHelpLine();
    const auto value = [this] (const char* id) { return processors.back()->getValueTreeState().getRawParameterValue (id)->load(); };

    const struct
    {
        const char* knob;
        const char* still;
        std::function<juce::String()> live; // the sentence for the value the knob stands at
    } knobs[] {
        { "trim", "Push for more color. SHIFT-drag keeps the level.",
          [&] { return HelpTexts::driveByLevel (20.0 * std::log10 (value ("trim")), value ("classAB")); } },
        { "classAB", "Turn up for more odd harmonics.",
          [&] { return HelpTexts::saturationByAmount (value ("classAB"), value ("qv_q19_evensat_btn") > 0.5f); } },
    };

    for (const auto& knob : knobs)
    {
        SCOPED_TRACE (knob.knob);
        auto& slider = *editor.getControlSurface().findSlider (knob.knob);
        // The synchronous notification passes the new value on before the next line runs. Moving
        // the clock by two seconds then makes this change too old to count as turning the knob, so
        // the hover starts with the general text.
        slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
        clock += 2000;

        // The knob's face: the top square of its bounds (its value box sits below).
        const auto face = editor.getLocalArea (&slider, slider.getLocalBounds().removeFromTop (slider.getWidth())).getCentre();
        host.moveMouse (face);
        tick (editor);
        ASSERT_EQ (line.getHint(), knob.still);

        host.press (face);
        juce::StringArray seen;
        // Forty steps of 8 pixels drag the mouse 320 pixels upwards. The expected sentence is
        // worked out afresh from the parameter at every step, once straight after the move and
        // once after a tick, so neither path may lag behind the other.
        for (int step = 1; step <= 40; ++step)
        {
            host.moveHeld (face.translated (0, -8 * step));
            EXPECT_EQ (line.getHint(), knob.live()) << "at once, step " << step;
            tick (editor);
            EXPECT_EQ (line.getHint(), knob.live()) << "and on the window's tick, step " << step;
            seen.addIfNotAlreadyThere (line.getHint());
        }
        EXPECT_GT (value (knob.knob), 0.9f * (float) slider.getMaximum()) << "the drag turned the knob up";
        // Guards against a drag that passes with one unchanging sentence: at least three different
        // ones must have appeared on the way up.
        EXPECT_GE (seen.size(), 3) << seen.joinIntoString (" / ");

        // Held still: the last sentence stays for a second, then the knob's help returns.
        clock += 999;
        tick (editor);
        EXPECT_EQ (line.getHint(), knob.live());
        clock += 2;
        tick (editor);
        EXPECT_EQ (line.getHint(), knob.still);
        host.release (face.translated (0, -320));
    }
}

TEST_F (HelpLineWindow, TheStripExplainsItselfAndAClickOnItSwitchesTheLine)
{
    auto& editor = open();
    GuiSettings::setHelpLineEnabled (true);

    host.moveMouse (stripPoint (editor));
    tick (editor);
    EXPECT_EQ (editor.getHelpLine().getHoverKey(), "tt_helpstrip");
    EXPECT_EQ (editor.getHelpLine().getHint(), "Click here to turn these help lines off.");
    // The hint changes at once, but the shown text may still be fading out. Ten steps cover a
    // whole fade-out, after which the two must agree.
    for (int fadeTick = 0; fadeTick < 10; ++fadeTick)
        editor.timerCallback (4);
    EXPECT_EQ (editor.getHelpLine().getShown(), "Click here to turn these help lines off.");

    host.click (stripPoint (editor));
    EXPECT_FALSE (GuiSettings::helpLineEnabled());

    // A second's pause puts the next click beyond the 800 ms spacing, so the double click is
    // judged on its own: its first click switches and its second is ignored.
    clock += 1000;
    host.doubleClick (stripPoint (editor));
    EXPECT_TRUE (GuiSettings::helpLineEnabled()) << "a double click switches once";

    // With the spacing out of the way again, the two clicks below can only be refused because of
    // the modifier key and the right button.
    clock += 1000;
    host.click (stripPoint (editor), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    host.click (stripPoint (editor), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (GuiSettings::helpLineEnabled()) << "only a plain left click switches";
}

TEST_F (HelpLineWindow, WhileTheLineIsOffTheStripOffersItUnderTheMouseOnly)
{
    auto& editor = open();
    auto& line = editor.getHelpLine();
    ASSERT_FALSE (GuiSettings::helpLineEnabled()) << "off, as on a fresh install";

    host.moveMouse (centreOf (editor, *editor.getControlSurface().findSlider ("dihp")));
    tick (editor);
    EXPECT_FALSE (line.hasText()) << "hovering a control shows nothing";

    host.moveMouse (stripPoint (editor));
    tick (editor);
    EXPECT_TRUE (line.hasText());
    // Checked with textToDraw because this offer is drawn while the line is off, when hovering
    // other parts gives no text.
    EXPECT_EQ (line.textToDraw(), "The help line is off. Click here to turn it on.");

    host.click (stripPoint (editor));
    tick (editor);
    EXPECT_TRUE (GuiSettings::helpLineEnabled());
    EXPECT_EQ (line.getHint(), "Click here to turn these help lines off.");

    clock += 1000;
    host.click (stripPoint (editor));
    tick (editor);
    EXPECT_EQ (line.textToDraw(), "The help line is off. Click here to turn it on.") << "off again, it says how to get it back";

    host.moveMouse (centreOf (editor, *editor.getControlSurface().findSlider ("dihp")));
    tick (editor);
    EXPECT_FALSE (line.hasText());
}

TEST_F (HelpLineWindow, TheGccNumberExplainsItself)
{
    auto& editor = open();
    GuiSettings::setHelpLineEnabled (true);
    auto& surface = editor.getControlSurface();

    // The number is an area within the control surface and not a component of its own, so its
    // rectangle is converted from the surface's coordinates.
    host.moveMouse (editor.getLocalArea (&surface, surface.getGccTextBox()).getCentre());
    tick (editor);
    EXPECT_EQ (editor.getHelpLine().getHoverKey(), "tt_gccdiff");
    EXPECT_EQ (editor.getHelpLine().getHint(), "How many dB GCC would move MAIN OUT. Click GCC to apply.");
}

TEST_F (HelpLineWindow, AClickOnTheStripWhileTheBrowserIsOpenOnlyClosesTheBrowser)
{
    auto& editor = open();
    editor.getPresetBar()->onToggleBrowser();
    ASSERT_TRUE (editor.getBankBrowser()->isVisible());

    // The click is used up by closing the browser. The switch was off from SetUp and must still be
    // off afterwards.
    host.click (stripPoint (editor));
    EXPECT_FALSE (editor.getBankBrowser()->isVisible());
    EXPECT_FALSE (GuiSettings::helpLineEnabled());
}

TEST_F (HelpLineWindow, TwoWindowsShareTheSwitch)
{
    auto& first = open();
    auto& second = open();
    // Both windows open at (0, 0), so the second is moved clear of the first; otherwise they would
    // overlap under the mouse.
    second.setTopLeftPosition (first.getRight() + 10, 0);
    auto& secondKnob = *second.getControlSurface().findSlider ("dilp");

    // The host takes positions in its own coordinates, so the second window's offset is added to a
    // point measured inside that window.
    host.moveMouse (centreOf (second, secondKnob) + second.getPosition());
    tick (second);
    EXPECT_EQ (second.getHelpLine().getShown(), "");

    first.toggleHelpLine();
    EXPECT_EQ (openGlobalSettings()->getIntValue (SettingsKeys::tooltip, -1), 1);

    // Clears the recorded areas so that only the repaint caused by the next tick counts. It must
    // touch the bottom tenth of the second window, where the strip lies: in a window 900 pixels
    // high, the last 90.
    host.peer().repainted.clear();
    tick (second);
    EXPECT_EQ (second.getHelpLine().getShown(), "Lower it to tame hiss and harshness up top.");
    EXPECT_TRUE (host.peer().repainted.intersects (second.getBoundsInParent().withTrimmedTop (second.getHeight() * 9 / 10)));

    // The same in the other direction: the second window switches off and the first learns of it
    // on its next tick.
    second.toggleHelpLine();
    tick (first);
    EXPECT_FALSE (first.getHelpLine().hasText());
    EXPECT_EQ (openGlobalSettings()->getIntValue (SettingsKeys::tooltip, -1), 0);
}

TEST_F (HelpLineWindow, EveryTextFitsTheLineOfAnOpenWindow)
{
    auto& editor = open();
    EXPECT_LE (editor.getHelpFontHeight(), 14.5f);

    // Checks a small and a large window, since rounding to whole pixels could make a text fit at
    // one size and not at the other.
    for (const auto width : { 580, 1000 })
    {
        editor.setSize (width, juce::roundToInt (width / WindowFit::normalAspect));
        for (const auto& text : HelpLineLayout::textsForFontFit (processors.back()->getParameterIdList()))
            EXPECT_TRUE (editor.fitsHelpLine (text)) << width << ": " << text;
        // Shows that the check can also refuse a text; without this, one that accepted everything
        // would pass.
        EXPECT_FALSE (editor.fitsHelpLine (juce::String::repeatedString ("Too long for one line. ", 4)));
    }
}

TEST_F (HelpLineWindow, HoveringTheMeterPanelFollowsItsPartsAndTheBrowserShowsNothing)
{
    auto& editor = open();
    GuiSettings::setHelpLineEnabled (true);
    tick (editor);
    auto& panel = editor.getControlSurface().getMeterPanel();
    // Turns a point on a 450 by 570 grid into window pixels, whatever size the panel has. On a
    // panel 900 pixels wide, e = 60 lands 120 pixels from its left edge.
    const auto panelPoint = [&] (float e, float d)
    {
        return editor.getLocalPoint (&panel, juce::Point<float> (e * (float) panel.getWidth() / 450.0f, d * (float) panel.getHeight() / 570.0f)).roundToInt();
    };

    const struct
    {
        float e, d;
        const char* text;
    } parts[] = {
        { 60.0f, 20.0f, "Input peak, before any processing." },
        { 225.0f, 20.0f, "Short-term loudness of the output." },
        { 225.0f, 250.0f, "The R-58Q transformer of the Kestrane, always in." },
        { 400.0f, 550.0f, "Output peak RMS: the louder channel, held 1 s." },
        { 225.0f, 520.0f, "RMS of the input (left) and the output (right)." },
    };

    for (const auto& part : parts)
    {
        host.moveMouse (panelPoint (part.e, part.d));
        // Checked before and after the tick, so that the mouse move alone sets the hint and the
        // regular refresh does not replace it with another.
        EXPECT_EQ (editor.getHelpLine().getHint(), part.text) << part.e << ", " << part.d;
        tick (editor);
        EXPECT_EQ (editor.getHelpLine().getHint(), part.text) << part.e << ", " << part.d;
    }

    // The last part hovered left a hint behind, so moving onto the open browser must clear it and
    // not just leave it unchanged.
    editor.getPresetBar()->onToggleBrowser();
    host.moveMouse (centreOf (editor, *editor.getBankBrowser()));
    tick (editor);
    EXPECT_EQ (editor.getHelpLine().getHint(), "");
}
