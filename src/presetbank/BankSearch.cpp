#include "presetbank/BankSearch.h"

namespace q19p
{
juce::String foldForSearch (const juce::String& text)
{
    return text.toLowerCase();
}

juce::StringArray searchWords (const juce::String&)
{
    return {};
}

bool matchesSearch (const BankIndex::Entry&, const juce::StringArray&)
{
    return false;
}

SearchResult searchBank (const BankIndex*, const juce::StringArray&, const BankExclusions&, const juce::StringArray*)
{
    return {};
}
} // namespace q19p
