#pragma once

#include "presetbank/FileOperations.h"

#include <juce_core/juce_core.h>

#include <memory>

// The desktop's Trash in the freedesktop.org layout (version 1.0), so that file managers and
// trash tools list what went there and can put it back: a trash folder holds the entries in
// "files" and, for each, a ".trashinfo" of the same name in "info" that says where it came from
// and when. Everything goes through the file-operations layer; nothing is ever copied, replaced
// or erased, and no symbolic link is followed.
namespace q19p
{
struct TrashFolder
{
    juce::File folder;       // holds "files" and "info"
    juce::File topDirectory; // the mount's top folder that the recorded paths are relative to; empty: absolute paths
};

// $XDG_DATA_HOME/Trash, or .local/share/Trash in the user's home (userHomeFolder); an empty folder
// when neither gives an absolute path.
TrashFolder homeTrash();

// The trash of a mount for one user: topDirectory/.Trash-<uid>.
TrashFolder topDirectoryTrash (const juce::File& topDirectory);

// The home trash when the entry lies on its file system, else the trash at the top of the
// entry's own mount.
TrashFolder trashFolderFor (const juce::File& entry);

// The text of the Path line for an entry: its name bytes percent-encoded (UTF-8 for names that are
// text), relative to the trash's top folder when it has one.
juce::String trashInfoPath (const juce::File& entry, const TrashFolder& trash);

// Whether the trash can record the entry under its own name: the record's name is the entry's name
// and ".trashinfo", and no name on the file system takes more than 255 bytes.
bool nameFitsTrashRecord (const juce::File& entry);

class TrashMoveHold;

// Where moveToTrash put an entry: its place in the trash's "files" folder and its ".trashinfo".
// While it exists (or a copy of it), the move is not over: the trash stays locked against every
// other instance's moves, and the record stays marked as this program's, so that the entry can
// still be looked at and put back whole.
struct TrashedEntry
{
    juce::File entry;
    juce::File record;
    FileVersion recordVersion;
    std::shared_ptr<TrashMoveHold> hold;
};

// Moves the entry itself (a file, a folder with everything in it, or a symbolic link) into the
// trash folder, under its own name or the first free one of "name.2", "name.3", ... The
// ".trashinfo" is created first and never replaces one; when the move then fails it is removed
// again and the disk is as before. A move to another file system, and a name that does not fit a
// record, are refused. On success, placed (when given) tells where the entry went.
//
// Every instance's moves into one trash take turns (a lock on its folder), and the record is
// written under a name of this program's own first and keeps it until the move is over: a record
// that a killed process left without its entry is known for this program's by that name, and the
// next move into the trash removes it, so no phantom entry stays listed and no name stays taken.
bool moveToTrash (const juce::File& entry, const TrashFolder& trash, TrashedEntry* placed = nullptr);

// The same into the trash folder that trashFolderFor chooses.
bool moveToTrash (const juce::File& entry, TrashedEntry* placed = nullptr);

// Moves an entry that moveToTrash put in the Trash back to original, only while nothing stands
// there, and then removes its record; false, and the entry stays in the Trash, when the name is taken.
bool putBackFromTrash (const TrashedEntry& trashed, const juce::File& original);

// Waits (a few seconds at most) until no instance is in the middle of a move into or out of the
// trash that an entry near the given path would go to: a folder that another instance's DELETE took
// a moment ago may be on its way back, and what the disk shows afterwards is settled.
void waitForTrashMoves (const juce::File& near);
} // namespace q19p
