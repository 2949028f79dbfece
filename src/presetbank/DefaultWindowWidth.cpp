/*
 * Keeps one window width inside the Default preset, as an extra element of its XML. Reading takes
 * the first matching element and answers 0 for a missing file, another root tag or an unusable
 * number. Storing first tries to create a small document when no file is there, and otherwise
 * edits the one that is.
 */
#include "presetbank/DefaultWindowWidth.h"

#include "presetbank/BankPaths.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetExtras.h"
#include "presetbank/PresetFile.h"
#include "presetbank/SafeWrites.h"
#include "presetbank/StoredValues.h"
#include "vocabulary/Identifiers.h"

#include <cmath>

namespace q19p
{
namespace
{
const juce::XmlElement* findWidthExtra (const juce::XmlElement& root)
{
    // The tag matches in any letter case, the id only exactly; of duplicates the first counts.
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (StateKeys::extra) && child->getStringAttribute ("id") == StateKeys::width)
            return child;

    return nullptr;
}

// Never replaces: a Default that another writer placed first is left for the width edit.
bool writeWidthOnlyDefault (const juce::File& file, int width)
{
    juce::XmlElement document (ProductStrings::stateType);
    document.setAttribute ("fmt", "1");
    setExtraTextInXml (document, presetNoteKey,
                       "Window size only - no startup sound is stored here yet. Save over this preset to set one.");
    setExtraInXml (document, StateKeys::width, width);

    const auto folder = file.getParentDirectory();

    if (! inspect (folder).isFolder && createBankFolder (folder).failed())
        return false;

    return writeXmlAtomically (file, document, {}, true);
}
} // namespace

int readDefaultWindowWidth()
{
    const auto file = getDefaultPresetFile();
    const auto document = inspect (file).isFile ? loadPresetXml (file) : nullptr;

    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (ProductStrings::stateType))
        return 0;

    const auto* extra = findWidthExtra (*document);
    double value = 0.0;

    if (extra == nullptr || ! parseStoredNumber (extra->getStringAttribute ("value"), value) || ! std::isfinite (value))
        return 0;

    const auto rounded = std::nearbyint (value); // halves to even
    // The range is checked after rounding and before the cast: 289.5 becomes 290 and passes, 289.4
    // becomes 289 and gives 0.
    return rounded >= minStoredWindowWidth && rounded <= maxStoredWindowWidth ? static_cast<int> (rounded) : 0;
}

bool storeDefaultWindowWidth (int width)
{
    const auto file = getDefaultPresetFile();

    if (file == juce::File())
        return false;

    // A failed creation falls through to the edit, which covers a Default that appeared after the
    // check.
    if (! inspect (file).isFile && writeWidthOnlyDefault (file, width))
        return true;

    return editPresetXml (file, [width] (juce::XmlElement& root) { return storeWidthInXml (root, width); });
}
} // namespace q19p
