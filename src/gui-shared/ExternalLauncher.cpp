#include "gui-shared/ExternalLauncher.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace ExternalLauncher
{
// Forks twice so that the program is adopted by init: nobody has to wait for it, and it never
// becomes a zombie of the host. Between fork and exec only async-signal-safe calls are made.
bool startDetached (const juce::StringArray& args)
{
    if (args.isEmpty())
        return false;

    std::vector<std::string> storage;
    for (const auto& arg : args)
        storage.push_back (arg.toStdString());

    std::vector<char*> argv;
    for (auto& arg : storage)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    rlimit limit {};
    const auto highestDescriptor = getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                       ? (int) std::min<rlim_t> (limit.rlim_cur, 65536)
                                       : 4096;

    const auto child = fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        if (fork() == 0)
        {
            // The host's files and sockets stay with the host.
            for (int fd = 3; fd < highestDescriptor; ++fd)
                close (fd);

            execvp (argv[0], argv.data());
            _exit (127);
        }
        _exit (0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

namespace
{
LaunchFunction& launchFunction()
{
    static LaunchFunction function;
    return function;
}
} // namespace

bool open (const juce::String& target)
{
    if (target.isEmpty())
        return false;

    const juce::StringArray args { "xdg-open", target };
    const auto& replacement = launchFunction();
    return replacement ? replacement (args) : startDetached (args);
}

void setLaunchFunction (LaunchFunction function)
{
    launchFunction() = std::move (function);
}
} // namespace ExternalLauncher
