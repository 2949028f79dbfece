/*
 * Finds an entry through rowByPath, whose positions must match entries.
 */
#include "presetbank/BankIndex.h"

const BankIndex::Entry* BankIndex::find (const juce::String& path) const
{
    const auto found = rowByPath.find (path);
    return found != rowByPath.end() ? &entries[static_cast<size_t> (found->second)] : nullptr;
}
