#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// An exclusive lock on a lock file, held between processes and between threads of one process
// (flock on its own descriptor), so a read-change-write of a shared file loses no other change.
// A process that dies releases its lock.
class SettingsFileLock
{
public:
    // Waits up to timeoutMs while another holds the lock.
    SettingsFileLock (const juce::File& lockFile, int timeoutMs);
    ~SettingsFileLock();

    bool isLocked() const noexcept { return descriptor >= 0; }

    // Why it is not locked: another held it all the time, or the lock file could not be opened.
    bool wasBusy() const noexcept { return busy; }
    int systemError() const noexcept { return error; }

    // Called on the waiting thread each time the lock is found held, before the wait goes on; false
    // ends the wait as if its time had run out. Tests hold the lock in another thread and let it go
    // here. Installed for the calling thread for the lifetime of the object.
    class ScopedWaitHook
    {
    public:
        explicit ScopedWaitHook (std::function<bool()> hook);
        ~ScopedWaitHook();

    private:
        std::function<bool()> previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedWaitHook)
    };

private:
    int descriptor = -1;
    bool busy = false;
    int error = 0;

    JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
};
