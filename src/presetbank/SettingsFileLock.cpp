#include "presetbank/SettingsFileLock.h"

#include "presetbank/DiskNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
thread_local std::function<bool()> waitHook;

// Between two looks at a held lock: short at first, for a holder that is about to let go, then
// longer, so a long wait costs little.
int pauseMs (int looks)
{
    return looks < 10 ? 1 : (looks < 60 ? 5 : 20);
}
} // namespace

SettingsFileLock::ScopedWaitHook::ScopedWaitHook (std::function<bool()> hook) : previous (std::move (waitHook))
{
    waitHook = std::move (hook);
}

SettingsFileLock::ScopedWaitHook::~ScopedWaitHook()
{
    waitHook = std::move (previous);
}

SettingsFileLock::SettingsFileLock (const juce::File& lockFile, int timeoutMs)
{
    const auto fd = ::open (q19p::bytesOfText (lockFile.getFullPathName()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (fd < 0)
    {
        error = errno;
        return;
    }

    const auto giveUpAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    for (int looks = 0;; ++looks)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            descriptor = fd;
            return;
        }

        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            error = errno;
            break;
        }

        if ((waitHook != nullptr && ! waitHook()) || juce::Time::getMillisecondCounter() >= giveUpAt)
        {
            busy = true;
            break;
        }

        juce::Thread::sleep (pauseMs (looks));
    }

    ::close (fd);
}

SettingsFileLock::~SettingsFileLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // closing the only descriptor releases the lock
}
