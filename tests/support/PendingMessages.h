#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own step of the message loop (declared only inside its module): dispatches one message.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Runs every message waiting for the message thread (the test's main thread).
inline void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
