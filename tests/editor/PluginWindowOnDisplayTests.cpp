#include "browser/QVBankBar.h"
#include "browser/QVBankBrowser.h"
#include "editor/PictureStore.h"
#include "editor/PluginEditor.h"
#include "gui-shared/PointerTracker.h"
#include "support/ProcessorFactory.h"
#include "support/WaitUntil.h"
#include "support/X11Watch.h"

#include <gtest/gtest.h>

namespace
{
// Counts its own ticks: the message loop runs until this many ticks of a timer as frequent as the
// window's fastest have passed, however long a busy machine takes for them.
class TickCounter : private juce::Timer
{
public:
    TickCounter() { startTimer (30); }
    ~TickCounter() override { stopTimer(); }
    int ticks = 0;

private:
    void timerCallback() override { ++ticks; }
};

juce::Component* findNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findNamed (*child, name))
            return found;
    }
    return nullptr;
}
} // namespace

/** The plug-in window on a real display, as a host shows it. */
class OnDisplayPluginWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! X11Watch::hasDisplay())
            GTEST_SKIP() << "no X display to test on";

        editor = std::make_unique<PluginEditor> (*processor);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        PictureStore::getInstance()->finishPending();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    // Rests the pointer on a component and lets the window take every event and paint that brought.
    void restPointerOn (juce::Component& component)
    {
        X11Watch::moveTo (component.getScreenBounds().getCentre());
        ASSERT_TRUE (runMessagesUntil ([&component] { return PointerTracker::isUnderMouse (component); }))
            << "the window never saw the pointer reach " << component.getName();
        PictureStore::getInstance()->finishPending();
        editor->getPeer()->performAnyPendingRepaintsNow();
        X11Watch::settle();
    }

    // The reply waits while the window sits idle for a number of ticks of a 30 ms timer.
    static int replyWaitsWhileIdle()
    {
        const auto before = X11Watch::replyWaits();
        const TickCounter counter;
        EXPECT_TRUE (runMessagesUntil ([&counter] { return counter.ticks >= 40; }));
        return X11Watch::replyWaits() - before;
    }

    std::unique_ptr<PluginProcessor> processor = makeProcessor();
    std::unique_ptr<PluginEditor> editor;
};

// Hover, held keys and focus come from the window's events; no timer of the window asks the X
// server where the pointer is or which window has the focus, and JUCE's own pointer poll stays off.
TEST_F (OnDisplayPluginWindow, theIdleWindowAsksTheDisplayNothingWithThePointerOnAKnobOrInTheBrowser)
{
    auto* knob = findNamed (*editor, "lpfreq");
    ASSERT_NE (knob, nullptr);
    restPointerOn (*knob);
    EXPECT_EQ (replyWaitsWhileIdle(), 0) << "with the pointer resting on a knob";

    auto& browser = *editor->getBankBrowser();
    browser.setOpen (true);
    ASSERT_TRUE (runMessagesUntil ([this] { return editor->getWidth() > editor->getHeight() * 720 / 559 - 2; }));
    auto* files = findNamed (browser, "files");
    ASSERT_NE (files, nullptr);
    restPointerOn (*files);
    EXPECT_EQ (replyWaitsWhileIdle(), 0) << "with the pointer resting in the open browser";
}

// The window's first question to the X server on its own: a click read while it waits is taken.
TEST_F (OnDisplayPluginWindow, aClickOnThePresetBarWhileTheWindowWaitsForAReplyOpensTheBrowser)
{
    restPointerOn (*editor->getPresetBar());

    auto clickArrived = false;
    X11Watch::duringNextReplyWait ([&clickArrived]
    {
        X11Watch::click();
        clickArrived = X11Watch::waitForUnreadEvent (X11Watch::buttonRelease);
    });
    juce::Desktop::getMousePosition();

    ASSERT_TRUE (clickArrived);
    ASSERT_GT (X11Watch::queuedEvents(), 0);
    ASSERT_FALSE (X11Watch::hasUnreadBytes());

    dispatchPendingMessages();
    EXPECT_TRUE (editor->getBankBrowser()->isVisible()) << "the click stayed in Xlib's queue";
}
