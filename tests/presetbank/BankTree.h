#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace banktest
{
// Every entry below a folder with its bytes (a folder as "/"), links not followed: two equal trees
// show that nothing was written, moved or deleted there.
inline std::map<juce::String, juce::String> treeOf (const juce::File& folder)
{
    std::map<juce::String, juce::String> tree;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        juce::MemoryBlock bytes;

        if (! entry.isDirectory())
            file.loadFileAsData (bytes);

        tree[file.getRelativePathFrom (folder)] = entry.isDirectory() ? juce::String ("/") : bytes.toBase64Encoding();
    }

    return tree;
}
} // namespace banktest
