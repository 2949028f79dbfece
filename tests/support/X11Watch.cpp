#include "support/X11Watch.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace
{
// Xlib's types, as far as these calls need them.
struct XlibDisplay;
using OpenDisplay = XlibDisplay* (*) (const char*);
using DisplayCall = int (*) (XlibDisplay*);
using Sync = int (*) (XlibDisplay*, int discard);
using Reply = int (*) (XlibDisplay*, void* reply, int extra, int discard);
using ErrorHandler = int (*) (XlibDisplay*, void* errorEvent);
using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
using FakeMotion = int (*) (XlibDisplay*, int screen, int x, int y, unsigned long delay);
using FakeButton = int (*) (XlibDisplay*, unsigned int button, int isPress, unsigned long delay);

template <typename Function>
Function lookUp (const char* library, const char* name)
{
    auto* handle = ::dlopen (library, RTLD_LAZY | RTLD_LOCAL);
    return handle != nullptr ? reinterpret_cast<Function> (::dlsym (handle, name)) : nullptr;
}

struct Xlib
{
    OpenDisplay openDisplay = lookUp<OpenDisplay> ("libX11.so.6", "XOpenDisplay");
    DisplayCall defaultScreen = lookUp<DisplayCall> ("libX11.so.6", "XDefaultScreen");
    DisplayCall connectionNumber = lookUp<DisplayCall> ("libX11.so.6", "XConnectionNumber");
    DisplayCall queueLength = lookUp<DisplayCall> ("libX11.so.6", "XQLength");
    Sync sync = lookUp<Sync> ("libX11.so.6", "XSync");
    SetErrorHandler setErrorHandler = lookUp<SetErrorHandler> ("libX11.so.6", "XSetErrorHandler");
    FakeMotion fakeMotion = lookUp<FakeMotion> ("libXtst.so.6", "XTestFakeMotionEvent");
    FakeButton fakeButton = lookUp<FakeButton> ("libXtst.so.6", "XTestFakeButtonEvent");

    // The test's own connection, left open for the process's life.
    XlibDisplay* ours = openDisplay != nullptr && fakeMotion != nullptr ? openDisplay (nullptr) : nullptr;
};

// The test's connection, once open: the waits on it are the test's own.
std::atomic<XlibDisplay*> testConnection { nullptr };

const Xlib& xlib()
{
    static const Xlib loaded = []
    {
        Xlib x;
        testConnection = x.ours;

        // JUCE sets properties named by atoms that a window manager or toolkit makes, unchecked: on a
        // bare display that is an X error, which Xlib's default handler answers by ending the
        // program. JUCE sets a handler of its own only in an application; a host has its own.
        if (x.ours != nullptr)
            x.setErrorHandler ([] (XlibDisplay*, void*) { return 0; });

        return x;
    }();
    return loaded;
}

Reply realReply()
{
    static const auto reply = lookUp<Reply> ("libX11.so.6", "_XReply");
    return reply;
}

std::atomic<int> programReplyWaits { 0 };
std::atomic<XlibDisplay*> programDisplay { nullptr };
std::mutex hookLock;
std::function<void()> nextWaitHook;

bool pollProgramConnection (int timeoutMs)
{
    auto* display = programDisplay.load();
    if (display == nullptr)
        return false;

    pollfd descriptor { xlib().connectionNumber (display), POLLIN, 0 };
    return ::poll (&descriptor, 1, timeoutMs) > 0 && (descriptor.revents & POLLIN) != 0;
}

// Whether the bytes waiting on the program's connection, unread, hold an event of the type. The
// server's messages are 32 bytes each, replies and generic events longer by the length they carry
// (in the client's byte order, least significant first here).
bool unreadBytesHoldEvent (int type)
{
    auto* display = programDisplay.load();
    if (display == nullptr)
        return false;

    std::vector<unsigned char> bytes (1 << 16);
    const auto count = ::recv (xlib().connectionNumber (display), bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);

    for (size_t at = 0; count > 0 && at + 32 <= (size_t) count;)
    {
        constexpr int reply = 1, genericEvent = 35;
        const auto code = bytes[at] & 0x7f;
        if (code == type)
            return true;

        const auto extraWords = (size_t) bytes[at + 4] | (size_t) bytes[at + 5] << 8 | (size_t) bytes[at + 6] << 16
                                | (size_t) bytes[at + 7] << 24;
        at += 32 + (code == reply || code == genericEvent ? 4 * extraWords : 0);
    }

    return false;
}
} // namespace

// Xlib's wait for a reply: the libX11 that JUCE loads calls this one (see the header).
extern "C" __attribute__ ((visibility ("default"))) int _XReply (XlibDisplay* display, void* reply, int extra, int discard)
{
    if (display != testConnection.load())
    {
        programDisplay = display;
        ++programReplyWaits;

        std::function<void()> hook;
        {
            const std::lock_guard<std::mutex> guard (hookLock);
            hook = std::exchange (nextWaitHook, nullptr);
        }

        if (hook != nullptr)
            hook();
    }

    return realReply() (display, reply, extra, discard);
}

namespace X11Watch
{
bool hasDisplay()
{
    return xlib().ours != nullptr && xlib().fakeButton != nullptr;
}

void moveTo (juce::Point<int> screenPosition)
{
    const auto& x = xlib();
    x.fakeMotion (x.ours, x.defaultScreen (x.ours), screenPosition.x, screenPosition.y, 0);
    x.sync (x.ours, 0);
}

void click()
{
    const auto& x = xlib();
    x.fakeButton (x.ours, 1, 1, 0);
    x.fakeButton (x.ours, 1, 0, 0);
    x.sync (x.ours, 0);
}

int replyWaits()
{
    return programReplyWaits;
}

void duringNextReplyWait (std::function<void()> whileWaiting)
{
    const std::lock_guard<std::mutex> guard (hookLock);
    nextWaitHook = std::move (whileWaiting);
}

bool waitForUnreadEvent (int type)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);

    while (! unreadBytesHoldEvent (type))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    return true;
}

bool hasUnreadBytes()
{
    return pollProgramConnection (0);
}

void settle()
{
    if (auto* display = programDisplay.load())
    {
        const auto& x = xlib();
        x.sync (display, 0);
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x.connectionNumber (display));
    }
}

int queuedEvents()
{
    auto* display = programDisplay.load();
    return display != nullptr ? xlib().queueLength (display) : 0;
}
} // namespace X11Watch
