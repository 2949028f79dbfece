/*
 * Reads and writes parameter values behind one interface, backed either by a map of floats or by
 * the PARAM children of an XML document. Both views refuse to write a number that does not fit a
 * float. The XML view also filters on reading, so text that is no number, or too large a one,
 * counts as absent. The limiter migration works through the interface alone and so runs on either.
 */
#include "presetbank/StoredValues.h"

#include "presetbank/PresetRecords.h"
#include "vocabulary/Identifiers.h"

#include <cmath>
#include <limits>

namespace q19p
{
namespace
{
bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Advances over a run of digits and tells how many there were.
int skipDigits (juce::String::CharPointerType& p)
{
    int count = 0;

    while (isDigit (*p))
    {
        ++p;
        ++count;
    }

    return count;
}

// Accepts "5.", ".5" and "1.5e-3". Refuses empty text and "." for having no digits, "1e" for an
// exponent without digits, and "3 dB" because text is left over at the end.
bool isDecimalNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    auto digits = skipDigits (p);

    if (*p == '.')
    {
        ++p;
        digits += skipDigits (p);
    }

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        if (skipDigits (p) == 0)
            return false;
    }

    return p.isEmpty();
}
} // namespace

bool parseStoredNumber (const juce::String& text, double& number)
{
    const auto trimmed = text.trim();

    if (! isDecimalNumber (trimmed))
        return false;

    number = trimmed.getDoubleValue();
    return true;
}

bool isStorableValue (double value)
{
    // The limit is checked on the double, before any cast: 1e39 is finite here but beyond the
    // largest float, about 3.4e38.
    return std::isfinite (value) && std::abs (value) <= static_cast<double> (std::numeric_limits<float>::max());
}

double PresetValues::get (const juce::String& key, double fallback) const
{
    const auto found = values.find (key);
    return found != values.end() ? static_cast<double> (found->second) : fallback;
}

void PresetValues::set (const juce::String& key, double value)
{
    if (isStorableValue (value))
        values[key] = static_cast<float> (value);
}

bool PresetValues::has (const juce::String& key) const
{
    return values.find (key) != values.end();
}

juce::XmlElement* SessionValues::findElement (const juce::String& key) const
{
    // The first match hides later duplicates from reads and writes alike. The tag ignores case,
    // the id does not.
    for (auto* child : document.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (StateKeys::param) && child->getStringAttribute ("id") == key)
            return child;

    return nullptr;
}

// May leave a refused number in value, since parsing assigns it before the range check; callers
// use it only on true.
bool SessionValues::readValue (const juce::String& key, double& value) const
{
    const auto* element = findElement (key);
    return element != nullptr && element->hasAttribute ("value")
        && parseStoredNumber (element->getStringAttribute ("value"), value) && isStorableValue (value);
}

double SessionValues::get (const juce::String& key, double fallback) const
{
    double value = 0.0;
    return readValue (key, value) ? value : fallback;
}

void SessionValues::set (const juce::String& key, double value)
{
    if (! isStorableValue (value))
        return;

    // An element whose value is missing or unreadable is still found and reused, although has() is
    // false for it, so no second PARAM with the same id is added.
    auto* element = findElement (key);

    if (element == nullptr)
    {
        element = document.createNewChildElement (StateKeys::param);
        element->setAttribute ("id", key);
    }

    element->setAttribute ("value", value);
}

bool SessionValues::has (const juce::String& key) const
{
    double value = 0.0;
    return readValue (key, value);
}

void migrateLegacyLimiterRelease (StoredValues& values)
{
    const auto limiterOn = values.get (ParamIDs::limiterOn, 0.0) > 0.5;
    // Asked separately because the fallback of 0.0 below looks the same as a stored zero. All
    // three reads come before the write, which replaces the old release.
    const auto releasePresent = values.has (ParamIDs::limiterRelease);
    const auto oldRelease = values.get (ParamIDs::limiterRelease, 0.0);
    values.set (ParamIDs::limiterRelease, migrateLimiterRelease (limiterOn, releasePresent, oldRelease));
}
} // namespace q19p
