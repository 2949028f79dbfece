#pragma once

#include "support/PendingMessages.h"

#include <chrono>
#include <functional>
#include <thread>

// Waits for what another thread, a timer or a posted message brings about. The deadline is a
// minute, which only a hang reaches: a busy machine makes the wait longer, never the verdict.
inline bool waitUntil (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    return true;
}

// The same, running the messages waiting for the message thread (the test's main thread) between
// two looks, for what arrives as a message or from a timer.
inline bool runMessagesUntil (const std::function<bool()>& condition)
{
    return waitUntil ([&condition]
    {
        dispatchPendingMessages();
        return condition();
    });
}
