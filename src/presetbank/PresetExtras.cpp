/*
 * Edits single EXTRA entries of preset documents, in a loaded XML tree or in a file on disk. The
 * file edits each hand editPresetXml a callback that gets the loaded root, checks that it is a
 * preset document, changes it and returns true, or returns false to have nothing written. They all
 * store through setExtraTextInXml, which leaves one entry per key, while stored texts are read
 * from the last entry of a key, so a file with duplicates is read as shown before it is tidied.
 */
#include "presetbank/PresetExtras.h"

#include "presetbank/DiskNames.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PresetNames.h"
#include "presetbank/SafeWrites.h"
#include "vocabulary/Identifiers.h"

namespace q19p
{
namespace
{
bool isPresetRootIgnoringCase (const juce::XmlElement& root)
{
    return root.getTagName().equalsIgnoreCase (ProductStrings::stateType);
}

// The tag matches in any case, the id exactly. The entries come in document order, which lets a
// caller keep the first or read the last, and they still belong to root.
juce::Array<juce::XmlElement*> extrasOf (const juce::XmlElement& root, const juce::String& key)
{
    juce::Array<juce::XmlElement*> entries;

    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (StateKeys::extra) && child->getStringAttribute ("id") == key)
            entries.add (child);

    return entries;
}
} // namespace

const KnownExtraKey* findKnownExtraKey (const juce::String& key)
{
    for (const auto& known : knownExtraKeys())
        if (known.key == key)
            return &known;

    return nullptr;
}

void setExtraTextInXml (juce::XmlElement& root, const juce::String& key, const juce::String& value)
{
    auto duplicates = extrasOf (root, key);
    auto* first = duplicates.isEmpty() ? nullptr : duplicates.removeAndReturn (0);

    // The duplicates were collected before, so removing them disturbs no iteration over root.
    // Passing true deletes each one, and its pointer must not be used afterwards.
    for (auto* duplicate : duplicates)
        root.removeChildElement (duplicate, true);

    if (first == nullptr)
    {
        first = root.createNewChildElement (StateKeys::extra);
        first->setAttribute ("id", key);
    }

    first->setAttribute ("value", value);
}

void setExtraInXml (juce::XmlElement& root, const juce::String& key, int value)
{
    setExtraTextInXml (root, key, juce::String (value));
}

bool rewritePresetTexts (const juce::File& file, const PresetData& data)
{
    return editPresetXml (file, [&data] (juce::XmlElement& root)
    {
        // The tag must match exactly here, as in readPresetDocument; the note and tag edits below
        // take it in any case.
        if (root.getTagName() != ProductStrings::stateType)
            return false;

        setExtraTextInXml (root, presetNameKey, readableText (data.name));
        setExtraTextInXml (root, presetNoteKey, data.description);
        setExtraTextInXml (root, presetTagsKey, joinTags (data.tags));
        return true;
    });
}

bool rewriteNoteAndTags (const juce::File& file, const juce::String& description, const juce::StringArray& tags)
{
    return editPresetXml (file, [&] (juce::XmlElement& root)
    {
        if (! isPresetRootIgnoringCase (root))
            return false;

        int role = 0;
        const auto hasRole = readModeParam (root, role);
        // The role comes from the file's own parameters, so a role sentence typed or copied in
        // from another preset is replaced. Without a readable role the sentence is only stripped.
        setExtraTextInXml (root, presetNoteKey, applyRoleSentence (description, hasRole, role));
        setExtraTextInXml (root, presetTagsKey, joinTags (tags));
        return true;
    });
}

juce::String readWholeDescription (const juce::File& file)
{
    const auto root = loadPresetXml (file);

    if (root == nullptr || ! isPresetRootIgnoringCase (*root))
        return {};

    // The last entry, as the reader takes it.
    const auto stored = extrasOf (*root, presetNoteKey);
    return stored.isEmpty() ? juce::String() : stored.getLast()->getStringAttribute ("value");
}

bool rewriteTags (const juce::File& file, const std::function<bool (juce::StringArray&)>& change)
{
    return editPresetXml (file, [&] (juce::XmlElement& root)
    {
        if (! isPresetRootIgnoringCase (root))
            return false;

        const auto stored = extrasOf (root, presetTagsKey);
        // The last entry, as the reader takes it.
        auto tags = splitTags (stored.isEmpty() ? juce::String() : stored.getLast()->getStringAttribute ("value"));

        // This comes before root is touched, so a refused change leaves the document as loaded.
        if (! change (tags))
            return false;

        setExtraTextInXml (root, presetTagsKey, joinTags (tags));
        return true;
    });
}

bool storeWidthInXml (juce::XmlElement& root, int width)
{
    if (! isPresetRootIgnoringCase (root))
        return false;

    setExtraInXml (root, StateKeys::width, width);
    return true;
}
} // namespace q19p
