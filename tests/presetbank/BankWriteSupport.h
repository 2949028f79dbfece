#pragma once

#include "presetbank/FileOperations.h"
#include "presetbank/PresetFile.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <unistd.h>

namespace banktest
{
// Every entry below a folder, seen without following links: relative path -> "folder", "link to ..."
// or the file's bytes. Two equal snapshots mean that nothing under the folder was written.
using TreeSnapshot = std::map<juce::String, std::string>;

inline TreeSnapshot snapshotTree (const juce::File& folder)
{
    TreeSnapshot tree;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                             juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        const auto itself = q19p::inspectEntryItself (file);
        auto& value = tree[file.getRelativePathFrom (folder)];

        if (itself.isLink)
        {
            char target[PATH_MAX] = {};
            const auto length = ::readlink (file.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
            value = "link to " + std::string (target, (size_t) juce::jmax ((ssize_t) 0, length));
        }
        else if (itself.isFolder)
        {
            value = "folder";
        }
        else
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            value = std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
        }
    }

    return tree;
}

// The names in a snapshot that mark a write's leftover temporary.
inline juce::StringArray temporariesInTree (const TreeSnapshot& tree)
{
    juce::StringArray names;

    for (const auto& [path, value] : tree)
        if (path.contains ("_temp"))
            names.add (path);

    return names;
}

// A hook that fails the n-th time (counted from 0) the step comes up, and lets every other step pass.
inline q19p::FileStepHook failingAt (q19p::FileStep failing, int occurrence = 0)
{
    return [failing, occurrence, seen = 0] (q19p::FileStep step) mutable
    {
        return step != failing || seen++ != occurrence;
    };
}

// The steps of one atomic write, in order, with a name for traces.
struct NamedStep
{
    const char* name;
    q19p::FileStep step;
};

inline const NamedStep writeSteps[] = {
    { "creating the temporary", q19p::FileStep::open },   { "writing it", q19p::FileStep::write },
    { "flushing it", q19p::FileStep::flush },             { "checking its size", q19p::FileStep::sizeCheck },
    { "putting it in place", q19p::FileStep::rename },
};

inline PresetData readBack (const juce::File& file)
{
    PresetData preset;
    EXPECT_TRUE (q19p::readPresetFile (file, preset)) << file.getFullPathName();
    return preset;
}
} // namespace banktest
