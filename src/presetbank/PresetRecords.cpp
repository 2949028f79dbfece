#include "presetbank/PresetRecords.h"

#include "presetbank/BankPaths.h"
#include "vocabulary/Identifiers.h"

#include <cmath>

const std::vector<KnownExtraKey>& knownExtraKeys()
{
    static const std::vector<KnownExtraKey> keys { { StateKeys::versionCode, false } };
    return keys;
}

juce::String roleName (int role)
{
    switch (role)
    {
        case 1:  return "MID";
        case 2:  return "SIDE";
        case 3:  return "L";
        case 4:  return "R";
        default: return "NONE";
    }
}

juce::String capitalizeFirstLetter (const juce::String& text)
{
    if (text.isEmpty())
        return text;

    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

namespace
{
int compareComponents (const juce::String& a, const juce::String& b, bool lastOfBoth)
{
    const auto& extension = ProductStrings::presetExtension;

    if (lastOfBoth && a.endsWithIgnoreCase (extension) && b.endsWithIgnoreCase (extension))
    {
        const auto stemOrder = a.dropLastCharacters (extension.length())
                                .compareNatural (b.dropLastCharacters (extension.length()), false);
        if (stemOrder != 0)
            return stemOrder;
    }

    return a.compareNatural (b, false);
}
} // namespace

juce::StringArray presetPathParts (const juce::String& path)
{
    juce::StringArray parts;

    if (path.isNotEmpty())
        parts.addTokens (path, "/\\", {});

    return parts;
}

int comparePresetPaths (const juce::String& a, const juce::String& b)
{
    return comparePresetPathParts (presetPathParts (a), presetPathParts (b));
}

int comparePresetPathParts (const juce::StringArray& partsA, const juce::StringArray& partsB)
{
    const auto common = juce::jmin (partsA.size(), partsB.size());

    for (int i = 0; i < common; ++i)
    {
        const bool lastOfBoth = i == partsA.size() - 1 && i == partsB.size() - 1;

        if (const auto order = compareComponents (partsA[i], partsB[i], lastOfBoth); order != 0)
            return order;
    }

    return partsA.size() < partsB.size() ? -1 : (partsA.size() > partsB.size() ? 1 : 0);
}

juce::String followRenamedPath (const juce::String& path, const juce::File& oldFile, const juce::File& newFile)
{
    const juce::File file (path);

    if (file == oldFile)
        return newFile.getFullPathName();

    if (file.isAChildOf (oldFile))
        return q19p::fileInFolder (newFile, file.getRelativePathFrom (oldFile)).getFullPathName();

    return {};
}

float migrateLimiterRelease (bool limiterOn, bool hasValue, double oldValue)
{
    if (! limiterOn)
        return 30.0f;

    if (! hasValue)
        return 1.0f;

    const auto converted = static_cast<float> (std::round (oldValue / juce::MathConstants<double>::pi * 10.0) / 10.0);
    return converted >= 1.0f ? juce::jmin (converted, 300.0f) : 1.0f;
}
