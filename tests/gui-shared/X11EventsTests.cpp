#include "gui-shared/PointerTracker.h"
#include "gui-shared/X11Events.h"
#include "support/WaitUntil.h"
#include "support/X11Watch.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// An ordinary window on the display that counts the presses it takes.
class PressCounter : public juce::Component
{
public:
    int presses = 0, paints = 0;

    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }
};

// A question for the X server that JUCE asks on the message thread, outside its event callback.
struct Question
{
    const char* name;
    std::function<void (juce::ComponentPeer&)> ask;
};

const Question questions[] {
    { "WhereThePointerIs", [] (juce::ComponentPeer&) { juce::Desktop::getMousePosition(); } },             // XQueryPointer
    { "WhichWindowHasTheFocus", [] (juce::ComponentPeer& peer) { peer.isFocused(); } },                   // XGetInputFocus
    { "WhetherTheWindowIsMinimised", [] (juce::ComponentPeer& peer) { peer.isMinimised(); } },            // XGetWindowProperty
};
} // namespace

class X11EventsOnDisplay : public ::testing::TestWithParam<Question>
{
protected:
    void SetUp() override
    {
        if (! X11Watch::hasDisplay())
            GTEST_SKIP() << "no X display to test on";

        window.setBounds (120, 120, 240, 160);
        window.addToDesktop (0);
        window.setVisible (true);
        X11Events::keepEventsFlowing();

        X11Watch::moveTo (window.getScreenBounds().getCentre());
        ASSERT_TRUE (runMessagesUntil ([this] { return PointerTracker::isUnderMouse (window) && window.paints > 0; }))
            << "the window never showed, or never saw the pointer come in";

        // Nothing the window did so far may come back later and wake the event loop by chance.
        window.getPeer()->performAnyPendingRepaintsNow();
        X11Watch::settle();
    }

    PressCounter window;
};

// The message thread asks the X server a question; while it waits for the answer, a click arrives.
TEST_P (X11EventsOnDisplay, aClickThatArrivesWhileTheMessageThreadWaitsForAReplyIsTakenWithoutAnyFurtherInput)
{
    auto clickArrived = false;
    X11Watch::duringNextReplyWait ([&clickArrived]
    {
        X11Watch::click();
        clickArrived = X11Watch::waitForUnreadEvent (X11Watch::buttonRelease);
    });
    GetParam().ask (*window.getPeer());

    // The click came before the answer, so the wait read it into Xlib's queue: nothing is left on the
    // connection to wake the event loop.
    ASSERT_TRUE (clickArrived) << "the question waited for no reply, or the click never came";
    ASSERT_GT (X11Watch::queuedEvents(), 0);
    ASSERT_FALSE (X11Watch::hasUnreadBytes());

    // Taken by the messages already waiting, with no further input and no time passing.
    dispatchPendingMessages();
    EXPECT_EQ (window.presses, 1) << "the click stayed in Xlib's queue";
}

INSTANTIATE_TEST_SUITE_P (OnDisplayAfterEachQuestion, X11EventsOnDisplay, ::testing::ValuesIn (questions),
                          [] (const auto& question) { return std::string (question.param.name); });
