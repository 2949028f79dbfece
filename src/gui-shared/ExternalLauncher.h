#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Opens web pages, folders and documents with the desktop's opener (xdg-open), started with an
    argument list and never through a shell, so no name or address can run a command. The call
    returns at once; the opener runs on without the caller waiting for it.
*/
namespace ExternalLauncher
{
/** Starts the program of args[0] with the rest as its arguments; true when it could be started. */
using LaunchFunction = std::function<bool (const juce::StringArray& args)>;

/** Opens a web address, a file or a folder with the desktop's opener. */
bool open (const juce::String& target);

/** Starts args[0] with the other arguments as they stand, detached: no shell reads them, the
    caller's open files are not passed on, and nobody waits for the program.
*/
bool startDetached (const juce::StringArray& args);

/** Replaces how programs are started (tests record the argument lists); empty restores it. */
void setLaunchFunction (LaunchFunction);
} // namespace ExternalLauncher
