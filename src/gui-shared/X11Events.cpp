// Compiled alone, with JUCE_GUI_BASICS_INCLUDE_XHEADERS: JUCE then declares its X11 window system,
// which gives the display connection.
#include "gui-shared/X11Events.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <atomic>
 #include <dlfcn.h>
#endif

namespace X11Events
{
#if JUCE_LINUX
namespace
{
using AfterFunction = int (*) (::Display*);
using SetAfterFunction = AfterFunction (*) (::Display*, AfterFunction);

// Another after-function set on the display before ours, called after ours: any thread making
// Xlib calls reads it; the message thread writes it.
std::atomic<AfterFunction> earlierAfterFunction { nullptr };

// Set by the thread that posts a dispatch, cleared by the message thread as the dispatch runs.
std::atomic<bool> dispatchPosted { false };

// XSetAfterFunction from the libX11 JUCE loaded for itself (with dlopen, so not in the global scope).
SetAfterFunction findSetAfterFunction()
{
    static const auto function = []
    {
        auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        return library != nullptr ? reinterpret_cast<SetAfterFunction> (::dlsym (library, "XSetAfterFunction")) : nullptr;
    }();
    return function;
}

::Display* currentDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// Runs JUCE's own callback for the display connection, which takes every event out of Xlib's queue
// and dispatches it, as it does when poll() finds bytes on the connection.
void dispatchQueuedEvents()
{
    dispatchPosted = false;

    if (auto* display = currentDisplay(); display != nullptr && QLength (display) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}

// Xlib calls this after every request, on the thread that made it. Events left in its queue reach
// the message loop as a posted message, whose byte wakes the loop's poll().
int afterRequest (::Display* display)
{
    if (QLength (display) > 0 && ! dispatchPosted.exchange (true))
        if (! juce::MessageManager::callAsync (dispatchQueuedEvents))
            dispatchPosted = false;

    const auto earlier = earlierAfterFunction.load();
    return earlier != nullptr ? earlier (display) : 0;
}
} // namespace

void keepEventsFlowing()
{
    auto* display = currentDisplay();
    const auto setAfterFunction = findSetAfterFunction();
    if (display == nullptr || setAfterFunction == nullptr)
        return;

    if (const auto earlier = setAfterFunction (display, afterRequest); earlier != afterRequest)
        earlierAfterFunction = earlier;
}

void stopPointerPolling()
{
    // The poll is the Desktop's own timer, a private base of it.
    auto& pointerPoll = (juce::Timer&) juce::Desktop::getInstance();
    pointerPoll.stopTimer();
}
#else
void keepEventsFlowing() {}
void stopPointerPolling() {}
#endif
} // namespace X11Events
