#pragma once

#include "presetbank/BankTestSupport.h"
#include "presetbank/BankTree.h"
#include "presetbank/DesktopTrash.h"

#include <map>

namespace trashtest
{
using banktest::treeOf;

inline juce::File homeFolder()
{
    return juce::File (juce::String::fromUTF8 (std::getenv ("HOME")));
}

// What a desktop tool finds in the home trash: the names in "files" and in "info".
inline juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    q19p::listFolder (folder, [&] (const q19p::FolderEntry& entry) { names.add (entry.name); return true; });
    names.sort (false);
    return names;
}

// Runs a command line through the shell with the test's environment (the redirected HOME and
// XDG_DATA_HOME) and gives its standard output; arguments reach the command as $1, $2, ...
inline juce::String runShell (const juce::String& script, const juce::StringArray& arguments, int& exitCode)
{
    juce::StringArray command { "/bin/sh", "-c", script, "sh" };
    command.addArray (arguments);

    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut))
    {
        exitCode = -1;
        return {};
    }

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    exitCode = (int) process.getExitCode();
    return output;
}

inline bool hasTrashTools()
{
    return juce::File ("/usr/bin/trash-list").existsAsFile() && juce::File ("/usr/bin/trash-restore").existsAsFile();
}

// The original paths below a folder that trash-list reports (each line: date, time, path), sorted.
// trash-list reads every mount's trash, which tests running at the same time may use too, and lists
// a trash twice when its file system is mounted twice.
inline juce::StringArray listedOriginals (const juce::File& below = homeFolder())
{
    int exitCode = 0;
    const auto output = runShell ("trash-list", {}, exitCode);
    const auto prefix = juce::File::addTrailingSeparator (below.getFullPathName());
    juce::StringArray paths;

    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.length() > 20 && line.substring (20).startsWith (prefix))
            paths.add (line.substring (20));

    paths.removeDuplicates (false);
    paths.sort (false);
    return paths;
}

// Answers trash-restore's question with the first (only) entry trashed from exactly that path.
inline int restoreWithTrashCli (const juce::File& original)
{
    int exitCode = 0;
    runShell ("printf '0\\n' | trash-restore \"$1\"", { original.getFullPathName() }, exitCode);
    return exitCode;
}
} // namespace trashtest
