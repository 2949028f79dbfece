#pragma once

#include "presetbank/BankIndex.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace q19p
{
// Presets and folders that the plug-in itself has just moved, deleted or renamed, hidden from
// search until a snapshot started after that change arrives. Message thread only.
class BankExclusions
{
public:
    void excludePath (const juce::String& fullPath);
    void excludeFolder (const juce::String& fullFolderPath);

    // The exact path was excluded, or it lies inside an excluded folder (case-sensitive).
    bool isExcluded (const juce::String& fullPath) const;

    // Counts every exclusion ever registered, so a pass can tell whether one came in while it ran.
    int getGeneration() const noexcept { return exclusionGeneration; }

    void clear();

private:
    PresetPathSet excludedPaths;
    std::vector<juce::String> excludedFolderPrefixes; // folder path followed by one separator
    int exclusionGeneration = 0;
};
} // namespace q19p
