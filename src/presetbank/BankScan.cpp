#include "presetbank/BankScan.h"

namespace q19p
{
juce::int64 scanFolder (const juce::File&, const juce::File&, const juce::Thread*, BankIndex*, const BankIndex*, int&)
{
    return 0;
}

bool scanBank (const juce::File&, const juce::Thread*, BankIndex&, const BankIndex*)
{
    return false;
}

juce::int64 bankFingerprint (const juce::File&)
{
    return 0;
}

void listSubfolders (const juce::File&, juce::StringArray&)
{
}
} // namespace q19p
