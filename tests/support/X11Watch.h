#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** The tests that need a real window system (suites whose names start with "OnDisplay") run on a
    virtual X display. This is their view of it, without the X headers, whose macros would leak into
    the test files compiled with this one: a connection of the test's own that moves the pointer and
    clicks as a person would (the XTest extension), and a watch on the program's own connection, the
    one JUCE opened.

    Every wait of the program for an X server's reply passes through Xlib's _XReply. The test
    program defines that function too and exports it, so the libX11 that JUCE loads calls this one,
    which counts the waits, can run a test's code inside one, and then waits as Xlib would.
    Message thread only.
*/
namespace X11Watch
{
/** Whether an X display is there to test on (and the test's connection to it is open). */
bool hasDisplay();

/** Moves the pointer to a point of the screen; returns once the server has taken the move. */
void moveTo (juce::Point<int> screenPosition);

/** Presses and releases the left button where the pointer is; returns once the server has taken both. */
void click();

/** How many times the program has waited for a reply on its own connection so far. */
int replyWaits();

/** Runs `whileWaiting` inside the program's next wait for a reply, after its request has gone out
    and before the reply is read.
*/
void duringNextReplyWait (std::function<void()> whileWaiting);

/** The type of the event a button's release sends (X's ButtonRelease). */
constexpr int buttonRelease = 5;

/** Waits (up to a minute) until an event of the type arrives on the program's connection, unread. */
bool waitForUnreadEvent (int type);

/** Whether bytes the program has not read wait on its connection: what JUCE's event loop polls for. */
bool hasUnreadBytes();

/** Has the server answer everything the program has asked so far, then dispatches every event that
    brought, as JUCE's event loop does: afterwards nothing the program did before comes back later.
*/
void settle();

/** The events read from the program's connection into Xlib's queue and not yet taken out. */
int queuedEvents();
} // namespace X11Watch
