#pragma once

#include "presetbank/FileOperations.h"

#include <juce_core/juce_core.h>

#include <vector>

// What a folder holds, entry by entry, as the question before its deletion counts it, and the
// deletion that takes exactly that: another instance may save into the folder while the question
// waits for its answer, and a preset it reports saved must not go to the Trash with the folder.
namespace q19p
{
struct FolderContents
{
    // One entry below the folder: its path relative to the folder and what stands there on disk (a
    // file's version; a folder, link or other entry by its device and inode only).
    struct Entry
    {
        juce::String path;
        bool isFolder = false;
        FileVersion version;

        bool operator== (const Entry& other) const noexcept;
    };

    std::vector<Entry> entries; // in the order of their device and inode
    int presets = 0;            // the presets and the other regular files among them
    int others = 0;
    bool complete = true; // false when some folder of the tree could not be listed
    bool readable = true; // false when the folder itself could not be listed

    bool operator== (const FolderContents& other) const noexcept;
    bool operator!= (const FolderContents& other) const noexcept { return ! operator== (other); }
};

// The entries below the folder whose names do not start with a dot (a dot hides an entry from the
// bank and keeps the temporaries of writes in progress); no symbolic link is followed. Only regular
// files are counted as presets or other files.
FolderContents readFolderContents (const juce::File& folder);

enum class CountedFolderTrash
{
    moved,        // the folder went to the Trash holding what was counted
    changed,      // it holds something else now; it is where it was, nothing went to the Trash
    changedInTrash, // it held something else once in the Trash and its name was taken meanwhile: it stays there
    failed        // the Trash refused it; nothing changed
};

// Moves the folder to the desktop's Trash only while it holds exactly what was counted. Checked
// before the move and again in the Trash, where nothing can arrive any more: what arrived before
// the move is found there, and the folder goes back to its place.
CountedFolderTrash moveCountedFolderToTrash (const juce::File& folder, const FolderContents& counted);
} // namespace q19p
