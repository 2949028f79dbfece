#pragma once

#include "presetbank/DiskNames.h"

#include <juce_core/juce_core.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <string>

// Counts how often a file is opened, by anyone, from the moment this is made: the kernel reports
// each opening of a file in the watched folder before the call that opened it returns. It merges an
// event into the one before when both are the same, so closings are watched too: between two
// openings of one file there is its closing. The file's folder must exist.
class FileOpenCounter
{
public:
    explicit FileOpenCounter (const juce::File& file)
        : name (q19p::bytesOfText (file.getFileName())),
          descriptor (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        if (descriptor >= 0)
            watch = ::inotify_add_watch (descriptor, q19p::bytesOfText (file.getParentDirectory().getFullPathName()).c_str(), IN_OPEN | IN_CLOSE);
    }

    ~FileOpenCounter()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    FileOpenCounter (const FileOpenCounter&) = delete;
    FileOpenCounter& operator= (const FileOpenCounter&) = delete;

    // The openings since this was made or last asked; -1 when the folder cannot be watched.
    int take()
    {
        if (watch < 0)
            return -1;

        alignas (inotify_event) char buffer[16384];
        int opens = 0;

        for (ssize_t got; (got = ::read (descriptor, buffer, sizeof (buffer))) > 0;)
        {
            for (const char* at = buffer; at < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (at);

                if ((event->mask & IN_OPEN) != 0 && event->len > 0 && name == event->name)
                    ++opens;

                at += sizeof (inotify_event) + event->len;
            }
        }

        return opens;
    }

private:
    std::string name;
    int descriptor;
    int watch = -1;
};
