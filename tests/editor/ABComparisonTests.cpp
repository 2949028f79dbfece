/*
 * Runs the editor's A/B comparison through real mouse clicks, with no screen. The fixture fixes
 * the usable screen area, puts a PluginEditor over a processor whose slot B is still empty, and
 * maps each click into the host window. Each test changes parameters or the preset name, then
 * reads back the active slot, the switch, the copy arrow, the timed message and the values. The
 * processor owns the slot store, so it has to outlive the editors built on it.
 */
#include "browser/QVBankBar.h"
#include "editor/ButtonLAF.h"
#include "editor/PluginEditor.h"
#include "gui-shared/WindowFit.h"
#include "support/HeadlessWindow.h"
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

namespace
{
// A processor whose session was restored before its window opened: nothing seeds its slots, so
// slot B has never been filled.
std::unique_ptr<PluginProcessor> makeRestoredProcessor()
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_AAX);
    processor->writeEditorWidthProperty (580);
    return processor;
}

/** A window inside a screenless desktop window; the A/B buttons are clicked as a user does. */
class ABComparisonWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the editor is made, so its construction already sees the fixed area; TearDown
        // lifts this global override again.
        WindowFit::overrideUserArea (juce::Rectangle<int> { 0, 0, 1920, 1080 });
        editor = std::make_unique<PluginEditor> (*processor);
        host.addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
    }

    void TearDown() override
    {
        // The editor leaves its parent before it is destroyed, and goes before the processor it
        // was built on.
        host.removeChildComponent (editor.get());
        editor.reset();
        processor.reset();
        WindowFit::overrideUserArea (std::nullopt);
        // The modifier state is static in JUCE and would otherwise carry over into the next test.
        juce::ModifierKeys::currentModifiers = {};
    }

    void click (juce::Component& button) { host.click (host.getLocalArea (&button, button.getLocalBounds()).getCentre()); }
    void clickSwitch() { click (editor->getControlSurface().getABSwitch()); }
    void clickCopy() { click (editor->getControlSurface().getABCopyButton()); }

    float value (const char* id) { return processor->getValueTreeState().getRawParameterValue (id)->load(); }
    void setValue (const char* id, float plain)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    int activeSlot() { return processor->getABSlotStore().getCurrentSlot(); }
    bool switchShowsB() { return editor->getControlSurface().getABSwitch().getToggleState(); }
    bool copyArrowShowsA() { return editor->getControlSurface().findButtonLook ("tt_abcopy")->showsLetterA(); }
    juce::String barName() { return editor->getPresetBar()->getPresetName(); }

    HeadlessWindow host { { 0, 0, 1500, 900 } };
    std::unique_ptr<PluginProcessor> processor = makeRestoredProcessor();
    std::unique_ptr<PluginEditor> editor;
};
} // namespace

TEST_F (ABComparisonWindow, FirstSwitchStartsBFromAWithoutChangingAnything)
{
    setValue ("trim", 6.0f);
    // Read back instead of assuming 6.0, so the exact comparison below holds even if the parameter
    // snaps its value.
    const auto trim = value ("trim");
    EXPECT_FALSE (copyArrowShowsA()) << "on A the arrow points at B";

    clickSwitch();

    EXPECT_EQ (activeSlot(), 1);
    EXPECT_TRUE (switchShowsB());
    EXPECT_TRUE (copyArrowShowsA()) << "on B the arrow points at A";
    EXPECT_EQ (editor->getTimedMessage(), "A/B - B started from A; change something, then compare.");
    EXPECT_EQ (value ("trim"), trim);
}

TEST_F (ABComparisonWindow, SwitchingBackRestoresTheSlotsValuesAndName)
{
    editor->getPresetBar()->setPresetName ("Warm Vocal");
    setValue ("trim", 3.0f);
    const auto trimOnA = value ("trim");

    clickSwitch();
    setValue ("trim", -4.0f);
    editor->getPresetBar()->setPresetName ("Bright Try");
    const auto trimOnB = value ("trim");
    // If both values ended up equal, the checks after each switch would pass without any slot
    // being restored.
    ASSERT_NE (trimOnA, trimOnB);

    clickSwitch();
    EXPECT_EQ (activeSlot(), 0);
    EXPECT_FALSE (switchShowsB());
    EXPECT_FALSE (copyArrowShowsA());
    EXPECT_EQ (value ("trim"), trimOnA);
    EXPECT_EQ (barName(), "Warm Vocal");
    EXPECT_EQ (editor->getTimedMessage(), "A/B - now on A: Warm Vocal.");

    clickSwitch();
    EXPECT_EQ (value ("trim"), trimOnB);
    EXPECT_EQ (barName(), "Bright Try");
    EXPECT_EQ (editor->getTimedMessage(), "A/B - now on B: Bright Try.");
}

TEST_F (ABComparisonWindow, CopyMakesBothSlotsMatchTheActiveOne)
{
    // Visiting B once fills it, so the later switch to B cannot pass merely by starting B from A.
    clickSwitch(); // B starts from A
    clickSwitch(); // back on A
    editor->getPresetBar()->setPresetName ("Drum Bus");
    setValue ("trim", 9.0f);
    setValue ("mix", 40.0f);
    const auto trim = value ("trim"), mix = value ("mix");

    clickCopy();
    EXPECT_EQ (editor->getTimedMessage(), "A/B - copied A over B; both slots now match.");
    EXPECT_EQ (activeSlot(), 0) << "copying does not switch";

    // Moves A away after the copy: B must show the trim stored at the copy, not A's current one.
    setValue ("trim", 0.0f);
    clickSwitch();
    EXPECT_EQ (value ("trim"), trim);
    EXPECT_EQ (value ("mix"), mix);
    EXPECT_EQ (barName(), "Drum Bus");

    clickCopy();
    EXPECT_EQ (editor->getTimedMessage(), "A/B - copied B over A; both slots now match.");
}

TEST_F (ABComparisonWindow, ASwitchToTheActiveSlotOnlyRedrawsTheButtons)
{
    editor->switchABSlot (0);
    EXPECT_EQ (activeSlot(), 0);
    EXPECT_FALSE (editor->isTimedMessageActive());

    editor->switchABSlot (5); // beyond B counts as B
    EXPECT_EQ (activeSlot(), 1);
    // B is already active, so a repeated request must not replace the message with a "now on B"
    // one.
    editor->switchABSlot (1);
    EXPECT_EQ (editor->getTimedMessage(), "A/B - B started from A; change something, then compare.") << "unchanged";
    EXPECT_TRUE (switchShowsB());
}

TEST_F (ABComparisonWindow, ClosingTheWindowKeepsTheSlotsForTheNextOne)
{
    clickSwitch();
    host.removeChildComponent (editor.get());
    // The new editor is fully constructed before the assignment destroys the old one, so for a
    // moment both exist on the same processor. The slot survives because it is kept there.
    editor = std::make_unique<PluginEditor> (*processor);
    host.addAndMakeVisible (*editor);

    EXPECT_TRUE (switchShowsB());
    EXPECT_TRUE (copyArrowShowsA());
}
