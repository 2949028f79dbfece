#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Opens web pages, folders and documents with the desktop's opener (xdg-open), started with an
    argument list and never through a shell, so no name or address can run a command. The call
    returns at once; the opener runs on without the caller waiting for it.

    Message thread only: the finished programs are collected by a timer of the message thread.
*/
namespace ExternalLauncher
{
/** Starts the program of args[0] with the rest as its arguments; the result says why it could
    not be started.
*/
using LaunchFunction = std::function<juce::Result (const juce::StringArray& args)>;

/** Opens a web address, a file or a folder with the desktop's opener. A failure's message
    completes a sentence such as "could not open the folder: ..." ("xdg-open is not installed").
*/
juce::Result open (const juce::String& target);

/** Starts args[0] (looked up in PATH) with the other arguments as they stand, in a session of its
    own: no shell reads them, the caller's open files other than standard input, output and error
    are not passed on, and nobody waits for the program; it is collected without blocking once it
    has ended.
*/
juce::Result startDetached (const juce::StringArray& args);

/** Replaces how programs are started (tests record the argument lists); empty restores it. */
void setLaunchFunction (LaunchFunction);
} // namespace ExternalLauncher
