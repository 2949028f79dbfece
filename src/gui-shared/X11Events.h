#pragma once

/** The window's side of JUCE 7's X11 event loop.

    JUCE reads the display connection's events only when poll() finds unread bytes on it. A call
    that waits for the X server's reply (where the pointer is, which window has the focus, a window
    property) reads every event that arrived meanwhile into Xlib's own queue; made anywhere but
    inside JUCE's event callback, it leaves those events there while poll() sleeps, so a click waits
    for the next byte the server sends. The window itself asks no such question while nothing
    happens; this layer covers the questions that remain, JUCE's own among them.

    Message thread only. Without an X display, and on other systems, both functions do nothing.
*/
namespace X11Events
{
/** Has the events that any Xlib call leaves in Xlib's queue dispatched by the message loop as soon
    as that call returns. Once per display connection; calling it again changes nothing.
*/
void keepEventsFlowing();

/** Stops JUCE's pointer poll, which asks the X server where the pointer is ten times a second
    while any global mouse listener exists, only to report moves outside JUCE's windows. Every
    juce::TextEditor registers such a listener, to learn where clicks land (which the clicks
    themselves tell), and nothing in this window follows the pointer outside it. Any mouse event
    starts the poll again, so a timer of the window calls this on each tick.
*/
void stopPointerPolling();
} // namespace X11Events
