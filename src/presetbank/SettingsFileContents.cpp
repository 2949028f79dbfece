#include "presetbank/SettingsFileContents.h"

#include "presetbank/GlobalSettings.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PropertiesDocument.h"

#include <cstring>
#include <map>

namespace
{
constexpr juce::int64 maxSettingsFileBytes = 16 * 1048576;

// JUCE's parser copies an attribute value whole again at each reference in it; a form it reads is
// given to it only while that costs no more than this many times the document's length.
constexpr juce::int64 affordableCopiesPerByte = 8;
constexpr juce::int64 affordableCopiesAtLeast = 1 << 20;

// The values whose lines stand each for itself: a list that is cut keeps the lines that are whole.
bool isListOfLines (const juce::String& key)
{
    return key == SettingsKeys::favourites || key == SettingsKeys::favouritesMoving || key == SettingsKeys::favouritesDeleting;
}

// What no writer leaves in the file: a file read only in part, a NUL, bytes that are not UTF-8.
bool mayBeWhole (const juce::MemoryBlock& bytes, bool cutAtLimit)
{
    const auto* text = static_cast<const char*> (bytes.getData());
    return ! cutAtLimit && std::memchr (text, 0, bytes.getSize()) == nullptr && q19p::isStrictUtf8 (text, bytes.getSize());
}

// A form other than the written one, as juce::PropertiesFile reads it: a value is the text of "val",
// or its first child element.
std::optional<q19p::PropertyList> readThroughJuce (const char* text, size_t numBytes)
{
    const auto budget = affordableCopiesAtLeast + affordableCopiesPerByte * static_cast<juce::int64> (numBytes);
    const auto document = q19p::parseXmlTextWithinCost (text, numBytes, budget);

    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return {};

    q19p::PropertyList values;

    for (auto* value : document->getChildWithTagNameIterator ("VALUE"))
    {
        const auto* child = value->getFirstChildElement();
        values.emplace_back (value->getStringAttribute ("name"),
                             child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                              : value->getStringAttribute ("val"));
    }

    return values;
}

int countLines (const juce::String& list)
{
    int count = 0;

    for (const auto& line : juce::StringArray::fromLines (list))
        count += line.trim().isNotEmpty() ? 1 : 0;

    return count;
}

void keepWhatIsWhole (SettingsFileContents& contents, const juce::MemoryBlock& bytes)
{
    q19p::PropertyList kept;

    for (auto& salvaged : q19p::salvageProperties (static_cast<const char*> (bytes.getData()), bytes.getSize()))
        if (salvaged.whole || (isListOfLines (salvaged.name) && salvaged.value.isNotEmpty()))
            kept.emplace_back (std::move (salvaged.name), std::move (salvaged.value));

    storeProperties (contents.values, kept);
    const auto& stored = contents.values.getAllProperties();

    for (int i = 0; i < stored.size(); ++i)
    {
        if (stored.getAllKeys()[i] == SettingsKeys::favourites)
            contents.keptStars = countLines (stored.getAllValues()[i]);
        else if (! isListOfLines (stored.getAllKeys()[i]))
            ++contents.keptOthers;
    }
}
} // namespace

void storeProperties (juce::PropertySet& set, const std::vector<std::pair<juce::String, juce::String>>& values)
{
    std::map<juce::String, juce::String> unique;

    for (const auto& [name, value] : values)
        if (name.isNotEmpty())
            unique[name] = value;

    set.getAllProperties().addMap (unique);
}

SettingsFileContents readSettingsFileContents (const juce::File& file)
{
    SettingsFileContents contents;
    juce::MemoryBlock bytes;
    const auto read = q19p::readFileStart (file, maxSettingsFileBytes, bytes);

    switch (read.outcome)
    {
        case q19p::FileStartRead::Outcome::missing:
            return contents;

        case q19p::FileStartRead::Outcome::failed:
            contents.state = SettingsFileContents::State::unreadable;
            contents.systemError = read.systemError;
            return contents;

        case q19p::FileStartRead::Outcome::notRegular:
        case q19p::FileStartRead::Outcome::read:
            break;
    }

    contents.version = q19p::versionOf (q19p::inspectEntryItself (file));

    if (read.outcome == q19p::FileStartRead::Outcome::read && bytes.isEmpty())
        return contents;

    if (read.outcome == q19p::FileStartRead::Outcome::read && mayBeWhole (bytes, read.cutAtLimit))
    {
        const auto* text = static_cast<const char*> (bytes.getData());
        auto values = q19p::readPropertiesAsWritten (text, bytes.getSize());

        if (! values.has_value())
            values = readThroughJuce (text, bytes.getSize());

        if (values.has_value())
        {
            storeProperties (contents.values, *values);
            return contents;
        }
    }

    contents.state = SettingsFileContents::State::damaged;
    keepWhatIsWhole (contents, bytes);
    return contents;
}
