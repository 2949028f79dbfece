/*
 * Puts preset paths into a fixed order, follows a path through a rename and converts small pieces
 * of stored preset data. Both sorts work out an order of indices first and then copy the paths
 * into it. The general sort splits every path into components and compares these from the top
 * down. The sort for one folder compares only prepared keys of the last component, and hands its
 * whole list to the general one as soon as a name holds a backslash, so both follow the same
 * rules.
 */
#include "presetbank/PresetRecords.h"

#include "presetbank/BankPaths.h"
#include "presetbank/NaturalOrder.h"
#include "vocabulary/Identifiers.h"

#include <algorithm>
#include <cmath>
#include <numeric>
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
// With the extension left on, "B" against "B C" would set the extension's first character against
// a space, and the space would win. Components that are not both final preset names, or whose
// stems tie, are compared whole.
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

    // No quote characters are passed, so a quote mark in a folder name does not shield a
    // separator. Empty components stay: "/a/b" gives "", "a" and "b".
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

        // True only for paths of equal depth, so a folder whose name ends like a preset is
        // compared by its whole name.
        const bool lastOfBoth = i == partsA.size() - 1 && i == partsB.size() - 1;

        // Components that differ only in letter case give 0 here and leave the decision to the
        // next one: for "A/x" and "a/y" it falls to x and y.
        if (const auto order = compareComponents (partsA[i], partsB[i], lastOfBoth); order != 0)
            return order;
    }

    // When the shared components tie, the shorter path comes first: "a/b" before "a/b/c".
    return partsA.size() < partsB.size() ? -1 : (partsA.size() > partsB.size() ? 1 : 0);
}

namespace
{
juce::StringArray inOrder (const juce::StringArray& paths, const std::vector<int>& order)
{
    juce::StringArray sorted;
    sorted.ensureStorageAllocated (paths.size());

    for (const auto index : order)
        sorted.add (paths[index]);

    return sorted;
}

// Whether the name ends with the preset extension in any letter case, as endsWithIgnoreCase says,
// without asking the locale about names whose end is plain ASCII.
bool hasPresetExtension (const juce::String& path, std::string_view name)
{
    const auto& extension = ProductStrings::presetExtension;
    const std::string_view wanted (extension.toRawUTF8());

    if (name.size() < wanted.size())
        return path.endsWithIgnoreCase (extension);

    const auto end = name.substr (name.size() - wanted.size());

    // A byte from 0x80 up is part of a longer character, whose letter case cannot be judged byte
    // by byte.
    if (std::any_of (end.begin(), end.end(), [] (char c) { return (unsigned char) c >= 0x80; }))
        return path.endsWithIgnoreCase (extension);

    return std::equal (end.begin(), end.end(), wanted.begin(), [] (char a, char b)
    {
        return a == b || juce::CharacterFunctions::compareIgnoreCase ((juce::juce_wchar) (unsigned char) a, (juce::juce_wchar) (unsigned char) b) == 0;
    });
}
} // namespace

std::vector<int> presetPathOrder (const juce::StringArray& paths)
{
    std::vector<juce::StringArray> parts;
    parts.reserve (static_cast<size_t> (paths.size()));

    for (const auto& path : paths)
        parts.push_back (presetPathParts (path));

    // The split parts stay in input order and only the indices move, so each index still fits both
    // arrays.
    std::vector<int> order ((size_t) paths.size());
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(),
                      [&] (int a, int b) { return comparePresetPathParts (parts[(size_t) a], parts[(size_t) b]) < 0; });
    return order;
}

void sortPresetPaths (juce::StringArray& paths)
{
    paths = inOrder (paths, presetPathOrder (paths));
}

// The paths must share one folder, because the folder part is never compared here.
std::vector<int> presetPathOrderOfOneFolder (const juce::StringArray& paths)
{
    const auto extensionBytes = static_cast<size_t> (ProductStrings::presetExtension.getNumBytesAsUTF8());

    struct Named
    {
        NaturalKey key; // the name, its prefix the name without the extension
        bool isPreset;
    };

    std::vector<Named> named;
    named.reserve (static_cast<size_t> (paths.size()));

    for (const auto& path : paths)
    {
        const std::string_view text (path.toRawUTF8());
        // Without a slash, rfind gives npos, and adding 1 wraps it to 0, so the whole text is the
        // name.
        const auto name = text.substr (text.rfind ('/') + 1);

        // A name with a backslash is two components to comparePresetPaths.
        if (name.find ('\\') != std::string_view::npos)
            return presetPathOrder (paths);

        // The size test matters because hasPresetExtension may judge a short name by its whole
        // path, and the subtraction would then wrap. A 12-byte name with a 4-byte extension gets a
        // prefix of 8.
        const auto isPreset = hasPresetExtension (path, name) && name.size() >= extensionBytes;
        named.push_back ({ NaturalKey (name, isPreset ? name.size() - extensionBytes : name.size()), isPreset });
    }

    // As comparePresetPaths: two preset files by their names without the extension first. A merge
    // sort never reads outside its range, whatever the order of unusual names; it moves indices,
    // not keys.
    std::vector<int> order (named.size());
    std::iota (order.begin(), order.end(), 0);
    std::stable_sort (order.begin(), order.end(), [&] (int indexA, int indexB)
    {
        const auto& a = named[(size_t) indexA];
        const auto& b = named[(size_t) indexB];

        if (a.isPreset && b.isPreset)
            if (const auto prefixOrder = a.key.comparePrefixes (b.key); prefixOrder != 0)
                return prefixOrder < 0;

        // Decides for tied prefixes and for pairs in which at least one is no preset file.
        return a.key.compare (b.key) < 0;
    });
    return order;
}

void sortPathsOfOneFolder (juce::StringArray& paths)
{
    paths = inOrder (paths, presetPathOrderOfOneFolder (paths));
}

juce::String followRenamedPath (const juce::String& path, const juce::File& oldFile, const juce::File& newFile)
{
    // These tests compare path text only, so they still work once oldFile is gone from disk. With
    // "/p/Old" renamed to "/p/New", "/p/Old/Sub/x" becomes "/p/New/Sub/x".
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

    // Divides by pi and rounds to one decimal: 100 gives 31.8.
    const auto converted = static_cast<float> (std::round (oldValue / juce::MathConstants<double>::pi * 10.0) / 10.0);
    // Keeps the result within 1 to 300: an old 2 becomes 0.6 and then 1, an old 1000 becomes 318.3
    // and then 300. A NaN fails the comparison and also gives 1.
    return converted >= 1.0f ? juce::jmin (converted, 300.0f) : 1.0f;
}
