#include "gui-shared/ExternalLauncher.h"

#include "presetbank/DiskNames.h"

#include <juce_events/juce_events.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace ExternalLauncher
{
namespace
{
/** Collects the programs this process started once they have ended, so none stays behind as a
    zombie of the host, without ever waiting on the message thread: a timer asks each child with
    WNOHANG. A program still running when JUCE shuts down is left to the host's own ending.
*/
class ChildReaper : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    ~ChildReaper() override { clearSingletonInstance(); }

    void collect (pid_t child)
    {
        children.push_back (child);
        startTimer (intervalMs);
    }

    JUCE_DECLARE_SINGLETON (ChildReaper, false)

private:
    static constexpr int intervalMs = 250;

    void timerCallback() override
    {
        // 0: still running; the child's id: collected now; -1 (ECHILD): a host's own handler
        // collected it already.
        const auto ended = [] (pid_t child)
        {
            int status = 0;
            pid_t result;
            while ((result = waitpid (child, &status, WNOHANG)) < 0 && errno == EINTR) {}
            return result != 0;
        };

        children.erase (std::remove_if (children.begin(), children.end(), ended), children.end());
        if (children.empty())
            stopTimer();
    }

    std::vector<pid_t> children;
};

JUCE_IMPLEMENT_SINGLETON (ChildReaper)

juce::String whyNotStarted (const juce::String& program, int error)
{
    if (error == ENOENT)
        return program + " is not installed";
    if (error == EACCES || error == EPERM)
        return program + " may not be run";
    return program + " did not start (" + juce::String (std::strerror (error)) + ")";
}

/** The spawn attributes: every signal at its default and none blocked (a host may ignore SIGPIPE
    or block signals in its threads), in a session of its own so the program outlives the host's
    terminal and process group.
*/
struct SpawnSettings
{
    SpawnSettings()
        : actionsMade (posix_spawn_file_actions_init (&actions) == 0),
          attributesMade (posix_spawnattr_init (&attributes) == 0)
    {
        sigset_t none, all;
        sigemptyset (&none);
        sigfillset (&all);

        ready = actionsMade && attributesMade
             && posix_spawn_file_actions_addclosefrom_np (&actions, 3) == 0
             && posix_spawnattr_setsigmask (&attributes, &none) == 0
             && posix_spawnattr_setsigdefault (&attributes, &all) == 0
             && posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID) == 0;
    }

    ~SpawnSettings()
    {
        if (attributesMade)
            posix_spawnattr_destroy (&attributes);
        if (actionsMade)
            posix_spawn_file_actions_destroy (&actions);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    const bool actionsMade, attributesMade;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (SpawnSettings)
};

LaunchFunction& launchFunction()
{
    static LaunchFunction function;
    return function;
}
} // namespace

juce::Result startDetached (const juce::StringArray& args)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (args.isEmpty() || args[0].isEmpty())
        return juce::Result::fail ("no program was named");

    // A path is passed as the exact bytes of its names.
    std::vector<std::string> storage;
    for (const auto& arg : args)
        storage.push_back (q19p::bytesOfText (arg));

    std::vector<char*> argv;
    for (auto& arg : storage)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    const SpawnSettings settings;
    if (! settings.ready)
        return juce::Result::fail (args[0] + " did not start (out of memory)");

    pid_t child = 0;
    // glibc reports a failed exec here, before the call returns: a missing program is an error code.
    if (const auto error = posix_spawnp (&child, argv[0], &settings.actions, &settings.attributes, argv.data(), environ))
        return juce::Result::fail (whyNotStarted (args[0], error));

    ChildReaper::getInstance()->collect (child);
    return juce::Result::ok();
}

juce::Result open (const juce::String& target)
{
    if (target.isEmpty())
        return juce::Result::fail ("there is nothing to open");

    const juce::StringArray args { "xdg-open", target };
    const auto& replacement = launchFunction();
    return replacement ? replacement (args) : startDetached (args);
}

void setLaunchFunction (LaunchFunction function)
{
    launchFunction() = std::move (function);
}
} // namespace ExternalLauncher
