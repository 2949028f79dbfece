#pragma once

#include <juce_core/juce_core.h>

// The user's own folders, found where JUCE finds them but built from the exact bytes of their names
// (DiskNames): an old account's home may hold a byte that is not UTF-8, which JUCE's text paths
// cannot carry, and the bank, the settings and the Trash all lie below the home.
namespace q19p
{
// HOME, or the account's home when HOME is not set; empty when HOME is set to anything but an
// absolute path, so that nothing is ever created at an empty path or one relative to the working folder.
juce::File userHomeFolder();

// The folder that home/.config/user-dirs.dirs names for the key ("XDG_DOCUMENTS_DIR"), with "$HOME"
// standing for the home, when it is an existing folder; else the fallback inside the home, which
// need not exist. Empty when home is.
juce::File userFolderFor (const juce::File& home, const juce::String& key, const juce::String& fallback);
} // namespace q19p
