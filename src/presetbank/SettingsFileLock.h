#pragma once

#include <juce_core/juce_core.h>

// An exclusive lock on a lock file, held between processes and between threads of one process
// (flock on its own descriptor), so a read-change-write of a shared file loses no other change.
// A process that dies releases its lock.
class SettingsFileLock
{
public:
    SettingsFileLock (const juce::File& lockFile, int timeoutMs);
    ~SettingsFileLock();

    bool isLocked() const noexcept { return descriptor >= 0; }

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (SettingsFileLock)
};
