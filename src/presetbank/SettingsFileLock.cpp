#include "presetbank/SettingsFileLock.h"

#include "presetbank/DiskNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SettingsFileLock::SettingsFileLock (const juce::File& lockFile, int timeoutMs)
{
    const auto fd = ::open (q19p::bytesOfText (lockFile.getFullPathName()).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (fd < 0)
        return;

    const auto giveUpAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            descriptor = fd;
            return;
        }

        if ((errno != EWOULDBLOCK && errno != EINTR) || juce::Time::getMillisecondCounter() >= giveUpAt)
            break;

        juce::Thread::sleep (2);
    }

    ::close (fd);
}

SettingsFileLock::~SettingsFileLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // closing the only descriptor releases the lock
}
