#pragma once

#include <functional>

/** The process-wide test the bank browser asks before it shows hover help: empty until the first
    window sets it, and independent of any window, so it stays valid after every window has closed.
*/
std::function<bool()>& helpLineEnabledHook();
