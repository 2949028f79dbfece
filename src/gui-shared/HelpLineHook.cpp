/*
 * Keeps the hook in a function-local static, made on the first call and handed out by reference,
 * so that setting it reaches every caller.
 */
#include "gui-shared/HelpLineHook.h"

std::function<bool()>& helpLineEnabledHook()
{
    static std::function<bool()> hook;
    return hook;
}
