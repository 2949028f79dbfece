/*
 * Keeps exact paths in a set and folders as prefixes, and isExcluded asks the set before it walks
 * the prefixes; clear empties both but leaves the generation count standing.
 */
#include "presetbank/BankExclusions.h"

namespace q19p
{
void BankExclusions::excludePath (const juce::String& fullPath)
{
    excludedPaths.insert (fullPath);
    ++exclusionGeneration;
}

void BankExclusions::excludeFolder (const juce::String& fullFolderPath)
{
    // With the separator, "/bank/Bass" hides "/bank/Bass/a" but not "/bank/Bassoon/a".
    excludedFolderPrefixes.push_back (juce::File::addTrailingSeparator (fullFolderPath));
    ++exclusionGeneration;
}

bool BankExclusions::isExcluded (const juce::String& fullPath) const
{
    if (excludedPaths.count (fullPath) != 0)
        return true;

    for (const auto& prefix : excludedFolderPrefixes)
        if (fullPath.startsWith (prefix))
            return true;

    return false;
}

void BankExclusions::clear()
{
    excludedPaths.clear();
    excludedFolderPrefixes.clear();
}
} // namespace q19p
