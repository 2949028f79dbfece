#include "presetbank/PresetRecords.h"

#include "presetbank/BankPaths.h"
#include "presetbank/NaturalOrder.h"
#include "vocabulary/Identifiers.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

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
        // Equal components, such as the bank's own folders above both paths, decide nothing.
        if (partsA[i] == partsB[i])
            continue;

        const bool lastOfBoth = i == partsA.size() - 1 && i == partsB.size() - 1;

        if (const auto order = compareComponents (partsA[i], partsB[i], lastOfBoth); order != 0)
            return order;
    }

    return partsA.size() < partsB.size() ? -1 : (partsA.size() > partsB.size() ? 1 : 0);
}

void sortPresetPaths (juce::StringArray& paths)
{
    std::vector<std::pair<juce::StringArray, int>> keyed;
    keyed.reserve (static_cast<size_t> (paths.size()));

    for (int i = 0; i < paths.size(); ++i)
        keyed.emplace_back (presetPathParts (paths[i]), i);

    std::stable_sort (keyed.begin(), keyed.end(),
                      [] (const auto& a, const auto& b) { return comparePresetPathParts (a.first, b.first) < 0; });

    juce::StringArray sorted;
    sorted.ensureStorageAllocated (paths.size());

    for (const auto& entry : keyed)
        sorted.add (paths[entry.second]);

    paths = std::move (sorted);
}

void sortPathsOfOneFolder (juce::StringArray& paths)
{
    const auto& extension = ProductStrings::presetExtension;
    const auto extensionBytes = static_cast<size_t> (extension.getNumBytesAsUTF8());

    struct Named
    {
        NaturalKey key; // the name, its prefix the name without the extension
        bool isPreset;
        int index;
    };

    std::vector<Named> named;
    named.reserve (static_cast<size_t> (paths.size()));

    for (int i = 0; i < paths.size(); ++i)
    {
        const std::string_view path (paths[i].toRawUTF8());
        const auto name = path.substr (path.rfind ('/') + 1);

        // A name with a backslash is two components to comparePresetPaths.
        if (name.find ('\\') != std::string_view::npos)
        {
            sortPresetPaths (paths);
            return;
        }

        const auto isPreset = paths[i].endsWithIgnoreCase (extension) && name.size() >= extensionBytes;
        named.push_back ({ NaturalKey (name, isPreset ? name.size() - extensionBytes : name.size()), isPreset, i });
    }

    // As comparePresetPaths: two preset files by their names without the extension first. A merge
    // sort never reads outside its range, whatever the order of unusual names.
    std::stable_sort (named.begin(), named.end(), [] (const Named& a, const Named& b)
    {
        if (a.isPreset && b.isPreset)
            if (const auto order = a.key.comparePrefixes (b.key); order != 0)
                return order < 0;

        return a.key.compare (b.key) < 0;
    });

    juce::StringArray sorted;
    sorted.ensureStorageAllocated (paths.size());

    for (const auto& entry : named)
        sorted.add (paths[entry.index]);

    paths = std::move (sorted);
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
