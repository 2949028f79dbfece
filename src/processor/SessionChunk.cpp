/*
 * Turns the bytes of a session chunk into a migrated XML tree plus a few separate values, and
 * readies a tree for the next save. On the way in, size and root are checked first, then the
 * version, eco mode and baseline are set aside in Contents while the same tree is cleaned in
 * place; the version has to be known before the parameters are migrated. On the way out, the
 * baseline is compared with the saved and the current values, and what differs from both is
 * appended. Nothing is remembered between calls.
 */
#include "processor/SessionChunk.h"

#include "presetbank/PresetFile.h"
#include "presetbank/PresetRecords.h"
#include "presetbank/StoredValues.h"
#include "vocabulary/Identifiers.h"

#include <charconv>

namespace SessionChunk
{
namespace
{
const juce::String abSlotsTag { "ABSlots" };
const juce::String baselineEntryTag { "V" };

bool hasTagIgnoringCase (const juce::XmlElement& element, const juce::String& tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

// Looks at direct children only and matches the case exactly, unlike hasTagIgnoringCase. The
// pointer still belongs to root.
juce::XmlElement* firstChildNamed (const juce::XmlElement& root, const juce::String& tag)
{
    for (auto* child : root.getChildIterator())
        if (child->getTagName() == tag)
            return child;

    return nullptr;
}

void removeFirstChildNamed (juce::XmlElement& root, const juce::String& tag)
{
    if (auto* child = firstChildNamed (root, tag))
        root.removeChildElement (child, true);
}

// A stored number that a parameter can hold; anything else is dropped rather than read as 0 or
// as an infinity.
std::optional<double> storableNumber (const juce::String& text)
{
    double value = 0.0;

    if (q19p::parseStoredNumber (text, value) && q19p::isStorableValue (value))
        return value;

    return {};
}

int versionCodeOf (const juce::XmlElement& root)
{
    // The precise code wins over the plain version. A chunk with only the plain one counts as
    // 0x070000: its limiter release is left alone, yet restoreState still finds it below 0x070009.
    // With neither, the result is 0 and the release is converted.
    if (root.hasAttribute (StateKeys::versionCode))
        return root.getIntAttribute (StateKeys::versionCode);

    return root.hasAttribute (StateKeys::version) ? firstVersionCode : 0;
}

// Maps renamed ids, clears the info dump, drops unreadable values and retired parameters, and
// converts the limiter release of chunks written before its law changed.
void migrateParameters (juce::XmlElement& root, int chunkVersion)
{
    juce::XmlElement* releaseChild = nullptr;
    bool limiterOn = false;
    // Collected here and deleted after the loop, because deleting a child during the walk would
    // leave the iterator on freed memory.
    juce::Array<juce::XmlElement*> retired;

    for (auto* child : root.getChildIterator())
    {
        if (! hasTagIgnoringCase (*child, StateKeys::param))
            continue;

        // Mapped before any comparison, so that the checks below also recognise a parameter stored
        // under an older id.
        const auto id = q19p::mapLegacyParamId (child->getStringAttribute ("id"));
        child->setAttribute ("id", id);

        // Written as the state tree writes a number ("0.0"), so that a restored chunk saves back the same.
        if (id == ParamIDs::infoDump)
            child->setAttribute ("value", 0.0);

        // Only the attribute goes; the child stays. This comes before the limiter switch is read,
        // so an unreadable switch value counts as 0.0, which is off.
        if (child->hasAttribute ("value") && ! storableNumber (child->getStringAttribute ("value")))
            child->removeAttribute ("value");

        if (id == ParamIDs::limiterRelease)
            releaseChild = child;
        else if (id == ParamIDs::limiterOn)
            limiterOn = child->getDoubleAttribute ("value") > 0.5;

        if (id == ParamIDs::oversample || id == ParamIDs::oversampleType)
            retired.add (child);
    }

    for (auto* child : retired)
        root.removeChildElement (child, true);

    // The steps above apply to chunks of every version; only the release conversion below is
    // limited to those under 0x070000.
    if (chunkVersion >= firstVersionCode)
        return;

    if (releaseChild == nullptr)
    {
        releaseChild = root.createNewChildElement (StateKeys::param);
        releaseChild->setAttribute ("id", ParamIDs::limiterRelease);
    }

    const bool hasValue = releaseChild->hasAttribute ("value");
    // Converted after the loop because the result depends on the limiter switch, which may stand
    // after the release among the children.
    const auto release = migrateLimiterRelease (limiterOn, hasValue, hasValue ? releaseChild->getDoubleAttribute ("value") : 0.0);
    releaseChild->setAttribute ("value", (double) release);
}

void takeBaseline (juce::XmlElement& root, Contents& contents)
{
    auto* baseline = firstChildNamed (root, StateKeys::presetBaseline);

    if (baseline == nullptr)
        return;

    // Set even when no entry below is usable: restoreState then seeds the slots with its baseline
    // instead of an empty map.
    contents.hasBaseline = true;

    for (auto* entry : baseline->getChildIterator())
    {
        if (! hasTagIgnoringCase (*entry, baselineEntryTag) || ! entry->hasAttribute ("v"))
            continue;

        // Of two entries that map to the same id, the later one wins.
        if (const auto value = storableNumber (entry->getStringAttribute ("v")))
            contents.baseline[q19p::mapLegacyParamId (entry->getStringAttribute ("id"))] = (float) *value;
    }

    root.removeChildElement (baseline, true);
}

// printf's "%.9g" without the locale: a host may run with a decimal comma.
juce::String nineSignificantDigits (float value)
{
    char text[32];
    // Nine significant digits bring any float back exactly: 0.1f is written as 0.100000001. The
    // text gets no terminating zero, so its length comes from result.ptr.
    const auto result = std::to_chars (std::begin (text), std::end (text), (double) value, std::chars_format::general, 9);
    return juce::String (text, (size_t) (result.ptr - text));
}

// The values the PARAM children hold, by id; a later child of an id replaces an earlier one.
std::map<juce::String, double> savedValues (const juce::XmlElement& document)
{
    std::map<juce::String, double> values;

    for (auto* child : document.getChildIterator())
        if (hasTagIgnoringCase (*child, StateKeys::param))
            values[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");

    return values;
}
} // namespace

std::optional<Contents> read (const void* data, int numBytes)
{
    // A negative size must be turned away here, since the cast to size_t below would make it huge.
    if (data == nullptr || numBytes <= 0 || numBytes > maxBytes)
        return {};

    auto root = q19p::parsePresetBytes (data, (size_t) numBytes);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (ProductStrings::stateType))
        return {};

    // A root that differs only in case has passed the check; the state tree built from it takes
    // its type from this tag, so the exact spelling is restored.
    root->setTagName (ProductStrings::stateType);
    removeFirstChildNamed (*root, abSlotsTag);

    Contents contents;
    contents.versionCode = versionCodeOf (*root);

    // Left empty when the attribute is absent, so that restoreState can choose by version: 1 below
    // 0x070009, otherwise 0.
    if (root->hasAttribute (StateKeys::eco))
        contents.ecoMode = root->getIntAttribute (StateKeys::eco);

    root->removeAttribute (StateKeys::eco);

    migrateParameters (*root, contents.versionCode);
    takeBaseline (*root, contents);

    contents.state = std::move (root);
    return contents;
}

void finishDocument (juce::XmlElement& document, const std::map<juce::String, float>& baseline,
                     const std::function<std::optional<float> (const juce::String&)>& currentValue)
{
    removeFirstChildNamed (document, abSlotsTag);
    removeFirstChildNamed (document, StateKeys::presetBaseline);

    const auto saved = savedValues (document);
    // Appended even if it stays empty, so that read() can tell a chunk with an unchanged baseline
    // from one without any.
    auto* entries = document.createNewChildElement (StateKeys::presetBaseline);

    for (const auto& [id, value] : baseline)
    {
        const auto savedValue = saved.find (id);
        // The saved double is narrowed before comparing: 0.1 read as a double is not equal to
        // 0.1f, but (float) 0.1 is.
        const bool differsFromSaved = savedValue == saved.end() || (float) savedValue->second != value;
        const auto current = currentValue (id);
        const bool differsFromCurrent = ! current.has_value() || *current != value;

        if (differsFromSaved && differsFromCurrent)
        {
            auto* entry = entries->createNewChildElement (baselineEntryTag);
            entry->setAttribute ("id", id);
            entry->setAttribute ("v", nineSignificantDigits (value));
        }
    }
}
} // namespace SessionChunk
