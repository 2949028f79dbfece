#pragma once

#include "presetbank/BankPaths.h"
#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"

#include <juce_core/juce_core.h>

#include <climits>
#include <limits>
#include <map>
#include <unistd.h>

namespace banktest
{
using DiskTree = std::map<juce::String, juce::String>;

// Every entry below a folder as lstat sees it: its path relative to the folder with "folder",
// "link to " and where the link leads (never followed), or "file " and its bytes. Two equal trees
// show that nothing was created, written, moved or deleted there. Names are read and reached as
// their exact bytes, whether they are text or not.
inline DiskTree treeOf (const juce::File& folder)
{
    DiskTree tree;

    q19p::listFolder (folder, [&] (const q19p::FolderEntry& entry)
    {
        const auto file = q19p::fileInFolder (folder, entry.name);

        if (entry.itself.isLink)
        {
            char target[PATH_MAX] = {};
            const auto length = ::readlink (q19p::bytesOfText (file.getFullPathName()).c_str(), target, sizeof (target) - 1);
            tree[entry.name] = "link to " + q19p::textOfName (target, (size_t) juce::jmax ((ssize_t) 0, length));
        }
        else if (entry.itself.isFolder)
        {
            tree[entry.name] = "folder";

            for (const auto& [path, what] : treeOf (file))
                tree[entry.name + "/" + path] = what;
        }
        else
        {
            juce::MemoryBlock bytes;
            q19p::readRegularFile (file, std::numeric_limits<juce::int64>::max(), bytes);
            tree[entry.name] = "file " + bytes.toBase64Encoding();
        }

        return true;
    });

    return tree;
}
} // namespace banktest
