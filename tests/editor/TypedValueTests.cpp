/*
 * Checks how text typed into a slider's value box becomes a value and a line of feedback, first
 * through the plain TypedValue functions, then through a live editor. In the editor, text set on
 * the box's label ends up in the processor's parameter, and a timed message appears when the entry
 * was not simply taken; the tests read both back. One fixture sets the label's text directly,
 * while the one derived from it sends mouse, focus and key events through a host window. The
 * processor has to outlive the editor, and the editor leaves its host before it is destroyed.
 */
#include "editor/TypedValue.h"
#include "editor/PluginEditor.h"
#include "editor/SliderLAF.h"
#include "gui-shared/WindowFit.h"
#include "support/HeadlessWindow.h"
#include "support/PendingMessages.h"
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using TypedValue::Outcome;

// The text and the number read from it are judged together, because the number alone is ambiguous:
// "-inf" and "-1e999" both arrive as minus infinity, yet the first has no figures and keeps the
// old value while the second goes to the lower end.
TEST (TypedValue, ATextWithoutANumberKeepsTheValueAndOneBeyondTheRangeTakesTheNearerEnd)
{
    // The value to keep, 3.0, lies inside this range and equals neither end nor a reading in the
    // table, so a kept value cannot be mistaken for a clamped or a taken one.
    const juce::Range<double> range { -12.0, 24.0 };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    // Two borders are easy to break here. "24.0000001" is a hair over the end and passes
    // unchanged, while "25" is clamped to 24. A unit after the number is accepted, as in "6 dB",
    // but further figures after it, as in "6 dB 5", make it a partial reading. The exponent in
    // "-1.1e1 dB" belongs to the number, so it counts as fully read.
    const struct
    {
        const char* text;
        // The number handed to judge beside the text. For "2.5k" it is 2.5 and comes back as 2.5,
        // so judge does not apply the multiplier itself.
        double reading;
        Outcome outcome;
        double value;
    } cases[] {
        { "abc", 0.0, Outcome::noNumber, 3.0 },
        { "", 0.0, Outcome::noNumber, 3.0 },
        { "   ", 0.0, Outcome::noNumber, 3.0 },
        { "nan", nan, Outcome::noNumber, 3.0 },
        { "-inf", -infinity, Outcome::noNumber, 3.0 },
        { "6 dB", 6.0, Outcome::taken, 6.0 },
        { "24", 24.0, Outcome::taken, 24.0 },
        { "24.0000001", 24.0000001, Outcome::taken, 24.0000001 },
        { "-12", -12.0, Outcome::taken, -12.0 },
        { "1e9", 1.0e9, Outcome::aboveRange, 24.0 },
        { "1e999", infinity, Outcome::aboveRange, 24.0 },
        { "25", 25.0, Outcome::aboveRange, 24.0 },
        { "-50", -50.0, Outcome::belowRange, -12.0 },
        { "-1e999", -infinity, Outcome::belowRange, -12.0 },
        { "0x10", 0.0, Outcome::readInPart, 0.0 },
        { "1,000,000", 1.0, Outcome::readInPart, 1.0 },
        { "6 dB 5", 6.0, Outcome::readInPart, 6.0 },
        { "0x1000", 0.0, Outcome::readInPart, 0.0 },
        { "-1.1e1 dB", -11.0, Outcome::taken, -11.0 },
        { "2.5k", 2.5, Outcome::taken, 2.5 },
    };

    for (const auto& c : cases)
    {
        const auto result = TypedValue::judge (c.text, c.reading, range, 3.0);
        EXPECT_EQ (result.outcome, c.outcome) << '"' << c.text << '"';
        // Exact comparison works because the expected result is the reading itself, an end of the
        // range or the kept value, with no arithmetic in between.
        EXPECT_EQ (result.value, c.value) << '"' << c.text << '"';
    }
}

TEST (TypedValue, ACommaBetweenFiguresIsTheDecimalPointUnlessTheTextHasAPointOrMoreCommas)
{
    // A comma is replaced only when it is the sole one, no point is present and a figure stands
    // directly on both sides. So ",5", "6," and "6, 5" stay as typed, and the leading space of "
    // 2,5k" survives.
    const std::pair<const char*, const char*> cases[] {
        { "6,5", "6.5" },     { "-0,25 dB", "-0.25 dB" }, { " 2,5k", " 2.5k" },   { "1,000.5", "1,000.5" },
        { "1,000,000", "1,000,000" }, { ",5", ",5" },     { "6,", "6," },         { "6, 5", "6, 5" },
        { "abc", "abc" },
    };

    for (const auto& [typed, read] : cases)
        EXPECT_EQ (TypedValue::withDecimalPoint (typed), read) << '"' << typed << '"';
}

TEST (TypedValue, TheHelpLineSaysWhatBecameOfTheTypedText)
{
    EXPECT_EQ (TypedValue::message (Outcome::readInPart, "DRIVE", "0x10", "0 dB"), "DRIVE - \"0x10\" read as 0 dB.");
    // The quoted text is trimmed and then shortened: of the 21 characters left without the outer
    // spaces, 16 are kept and three dots follow.
    EXPECT_EQ (TypedValue::message (Outcome::readInPart, "DRIVE", " 1,000,000,000,000,000 ", "0 dB"),
               "DRIVE - \"1,000,000,000,00...\" read as 0 dB.");
    EXPECT_EQ (TypedValue::message (Outcome::noNumber, "DRIVE", "abc", "3.00 dB"), "DRIVE - not a number: stays at 3.00 dB.");
    // Blank text shares the outcome noNumber with "abc"; the wording differs because message looks
    // at the typed text as well.
    EXPECT_EQ (TypedValue::message (Outcome::noNumber, "DRIVE", " ", "3.00 dB"), "DRIVE - nothing typed: stays at 3.00 dB.");
    EXPECT_EQ (TypedValue::message (Outcome::aboveRange, "DRIVE", "1e9", "24 dB"), "DRIVE - above the range: set to 24 dB.");
    EXPECT_EQ (TypedValue::message (Outcome::belowRange, "MIX", "-5", "0% D"), "MIX - below the range: set to 0% D.");
}

namespace
{
/** A window whose value boxes are typed into, as a user types a value and presses Return. */
class TypedIntoWindow : public ::testing::Test
{
protected:
    void SetUp() override { WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1080 }); }

    // The editor goes first because it was built on a reference to the processor. The user area is
    // held outside the fixture, so it is cleared here to keep it from reaching later tests.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        WindowFit::overrideUserArea (std::nullopt);
    }

    // Reads the parameter rather than the slider, so a test sees what reached the processor. The
    // number is in the parameter's own unit: "trim" holds a gain, where 1.0 stands for 0 dB.
    float value (const char* id) { return processor->getValueTreeState().getRawParameterValue (id)->load(); }

    // Finds the box as the first Label among the slider's direct children, and gives null when
    // there is none; callers assert on that before using it.
    juce::Label* valueBox (const char* id)
    {
        for (auto* child : editor->getControlSurface().findSlider (id)->getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
                return box;
        return nullptr;
    }

    // The synchronous notification makes the label's listeners run before this returns, so the
    // caller can check value and message at once. A failed ASSERT leaves only this helper, not the
    // calling test.
    void type (const char* id, const juce::String& text)
    {
        auto* box = valueBox (id);
        ASSERT_NE (box, nullptr) << id << " has no value box";
        box->setText (text, juce::sendNotificationSync);
    }

    // Declared before the editor because the editor's initialiser dereferences it. Both are
    // members, so they are built before SetUp runs, and every test gets a fresh pair.
    std::unique_ptr<PluginProcessor> processor = makeProcessor();
    std::unique_ptr<PluginEditor> editor = std::make_unique<PluginEditor> (*processor);
};
} // namespace

TEST_F (TypedIntoWindow, ATypedTextWithoutANumberLeavesTheControlAndSaysSoInTheHelpLine)
{
    for (const auto* id : { "trim", "classAB", "qv_q19_vslmtr_sldr" })
        for (const auto* typed : { "abc", "" })
        {
            SCOPED_TRACE (juce::String (id) + " \"" + typed + "\"");
            const auto before = value (id);
            type (id, typed);
            EXPECT_EQ (value (id), before);
            EXPECT_TRUE (editor->isTimedMessageActive());
            EXPECT_TRUE (editor->getTimedMessage().startsWith (TypedValue::controlName (id) + " - "));
            // "stays at" is the part shared by the "not a number" and "nothing typed" wordings, so
            // one check serves both typed texts.
            EXPECT_TRUE (editor->getTimedMessage().contains ("stays at")) << editor->getTimedMessage();
            EXPECT_TRUE (editor->fitsHelpLine (editor->getTimedMessage())) << editor->getTimedMessage();
        }
}

TEST_F (TypedIntoWindow, ANumberBeyondTheRangeTakesTheNearerEndAndSaysSo)
{
    const struct
    {
        const char* id;
        const char* typed;
        bool above;
    } cases[] {
        { "trim", "1e9", true },
        { "trim", "-50", false },
        { "classAB", "500", true },
        { "qv_q19_vslmtr_sldr", "-40", false },
        { "outvolms", "1234567890123", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " \"" + c.typed + "\"");
        auto& slider = *editor->getControlSurface().findSlider (c.id);
        type (c.id, c.typed);
        // The parameter holds a float and the slider's ends are doubles, hence the cast. For
        // "trim" both sides are gains, although the box is typed into in decibels.
        EXPECT_EQ (value (c.id), (float) (c.above ? slider.getMaximum() : slider.getMinimum()));
        EXPECT_TRUE (editor->getTimedMessage().contains (c.above ? "above the range" : "below the range")) << editor->getTimedMessage();
        // The slider has already moved when this is evaluated, so the message has to name the
        // value after clamping, formatted as the slider formats it.
        EXPECT_TRUE (editor->getTimedMessage().endsWith ("set to " + slider.getTextFromValue (slider.getValue()) + "."));
        EXPECT_TRUE (editor->fitsHelpLine (editor->getTimedMessage())) << editor->getTimedMessage();
    }
}

TEST_F (TypedIntoWindow, ANumberWithinTheRangeIsTakenAsBeforeWithoutAWord)
{
    type ("trim", "6");
    // Turns the gain back into decibels: 6 dB is a gain of about 1.995, and 20 * log10 (1.995) is
    // about 6. The tolerance covers rounding on the way.
    EXPECT_NEAR (20.0 * std::log10 (value ("trim")), 6.0, 1.0e-3);
    type ("qv_q19_vslmtr_sldr", "6");
    EXPECT_FLOAT_EQ (value ("qv_q19_vslmtr_sldr"), -6.0f) << "a typed level is taken as negative, as the host reads it";
    type ("lpfreq", "2.5k");
    EXPECT_FLOAT_EQ (value ("lpfreq"), 2500.0f);
    EXPECT_FALSE (editor->isTimedMessageActive());
}

TEST_F (TypedIntoWindow, TheHelpLineSpeaksOfTheLastEntryOnly)
{
    type ("trim", "abc");
    // Asserted rather than expected, because the next step is about taking this very message away.
    ASSERT_EQ (editor->getTimedMessage(), "DRIVE - not a number: stays at 0 dB.");

    type ("trim", "5");
    EXPECT_NEAR (20.0 * std::log10 (value ("trim")), 5.0, 1.0e-3);
    EXPECT_FALSE (editor->isTimedMessageActive()) << editor->getTimedMessage();

    // Stands for a message from elsewhere in the editor. The valid entry after it must not clear
    // it, unlike the message left by "abc" above.
    editor->showTimedMessage ("PRESETS - another word.", 4000);
    type ("trim", "4");
    EXPECT_EQ (editor->getTimedMessage(), "PRESETS - another word.") << "only its own words are taken back";
}

TEST_F (TypedIntoWindow, ADecimalCommaIsReadAsAPointAndATextReadInPartSaysWhatItWasReadAs)
{
    type ("trim", "6,5");
    EXPECT_NEAR (20.0 * std::log10 (value ("trim")), 6.5, 1.0e-3);
    type ("lpfreq", "2,5k");
    EXPECT_FLOAT_EQ (value ("lpfreq"), 2500.0f);
    EXPECT_FALSE (editor->isTimedMessageActive()) << editor->getTimedMessage();

    // Moves the control off 0 dB first. It starts there, so without this step a "0x10" that was
    // ignored would leave the same gain of 1.0 as one read as 0.
    type ("trim", "3");
    type ("trim", "0x10");
    EXPECT_FLOAT_EQ (value ("trim"), 1.0f);
    EXPECT_EQ (editor->getTimedMessage(), "DRIVE - \"0x10\" read as 0 dB.");
    EXPECT_TRUE (editor->fitsHelpLine (editor->getTimedMessage()));

    // Two commas mean no decimal point, so only the 1 is read. That is below 40 Hz, and the range
    // message takes precedence over the one for a partial reading.
    type ("lpfreq", "1,000,000 Hz");
    EXPECT_EQ (editor->getTimedMessage(), "LOW FREQ - below the range: set to 40 Hz.");
}

//==============================================================================
namespace
{
/** The window embedded in a host's window as jalv shows it under a window manager: the host's
    window takes the keyboard focus at each click in the window, and the window takes it back once
    the click is handled. Values are clicked open and typed, key by key, as a user does.
*/
class TypedIntoAnEmbeddedWindow : public TypedIntoWindow
{
protected:
    void SetUp() override
    {
        TypedIntoWindow::SetUp();
        host.setBroughtToFrontOnMouseClick (true); // as a plug-in's window in a host is
        host.addAndMakeVisible (*editor);
    }

    // The host only displays the editor and does not own it, so it is detached while both still
    // exist; the base class then destroys it.
    void TearDown() override
    {
        host.removeChildComponent (editor.get());
        TypedIntoWindow::TearDown();
    }

    juce::Point<int> centreOf (juce::Component& c) { return host.getLocalArea (&c, c.getLocalBounds()).getCentre(); }

    // The order carries the test: an open edit box loses the focus before the click arrives and
    // gets it back only afterwards.
    void clickInHost (juce::Point<int> at)
    {
        host.peer().handleFocusLoss();
        host.quickClick (at);
        host.peer().handleFocusGain();
    }

    // The mouse over the box until it has faded in, then a click on it.
    void openBox (const char* id)
    {
        auto* shown = valueBox (id);
        ASSERT_NE (shown, nullptr) << id << " has no value box";
        auto& box = *shown;
        // A cast to a reference throws if the slider has another look, which fails the test at
        // this point.
        auto& look = dynamic_cast<LAFs::SliderLAF&> (box.getParentComponent()->getLookAndFeel());
        host.moveMouse (centreOf (box));

        // Runs the fade by hand instead of waiting for real time; the loop ends when the callback
        // stops its own timer.
        while (look.isTimerRunning (LAFs::SliderLAF::fadeInTimer))
            look.timerCallback (LAFs::SliderLAF::fadeInTimer);

        clickInHost (centreOf (box));
    }

    void typeKeys (const juce::String& text)
    {
        for (const auto character : text)
            host.peer().handleKeyPress (juce::KeyPress ((int) character, {}, character));
    }

    // The edit box hands Return on through a message.
    void pressReturn()
    {
        host.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        dispatchPendingMessages();
    }

    double decibels (const char* id) { return 20.0 * std::log10 (value (id)); }

    HeadlessWindow host { { 0, 0, 1500, 900 } };
};
} // namespace

TEST_F (TypedIntoAnEmbeddedWindow, EveryValueClickedOpenTakesTheKeysTypedIntoIt)
{
    // A place of the window with no control: the middle of the name plate.
    const auto away = editor->getLocalBounds().getRelativePoint (0.5f, 0.12f);
    // Ways to leave an open box, each of which must commit the typed text. They run one after
    // another in the same window, so a focus state left wrong by one also shows in the next.
    const struct { const char* what; std::function<void()> end; } endings[] = {
        { "Return", [this] { pressReturn(); } },
        { "a click away from the open box", [&] { clickInHost (away); } },
        { "Return and a click on a knob", [this]
          {
              pressReturn();
              clickInHost (centreOf (*editor->getControlSurface().findSlider ("classAB")));
          } },
    };

    for (const auto& ending : endings)
    {
        SCOPED_TRACE (ending.what);

        // Two different numbers in a row show that the box opens again after the ending, and that
        // the second result is not left over from the first.
        for (const auto dB : { 2, 5 })
        {
            openBox ("trim");
            typeKeys (juce::String (dB));
            ending.end();
            EXPECT_NEAR (decibels ("trim"), dB, 1.0e-3);
        }

        openBox ("mix");
        typeKeys ("40");
        pressReturn();
        EXPECT_FLOAT_EQ (value ("mix"), 0.4f);
    }
}
