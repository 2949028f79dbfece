#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace q19p
{
// A stored value text as a number: the whole trimmed text must be a decimal number (sign, digits,
// point, exponent). Anything else is no number and is treated as absent.
bool parseStoredNumber (const juce::String& text, double& number);

// Parameters hold 32-bit floats: a value is stored only when it is finite as a float too.
bool isStorableValue (double value);

// A key/value view of stored parameter values; keys are compared exactly. Views do not own what
// they view.
struct StoredValues
{
    virtual ~StoredValues() = default;
    virtual double get (const juce::String& key, double fallback) const = 0;
    virtual void set (const juce::String& key, double value) = 0; // storable values only
    virtual bool has (const juce::String& key) const = 0;
};

// The value map of a preset record.
class PresetValues final : public StoredValues
{
public:
    explicit PresetValues (std::map<juce::String, float>& viewed) : values (viewed) {}

    double get (const juce::String& key, double fallback) const override;
    void set (const juce::String& key, double value) override;
    bool has (const juce::String& key) const override;

private:
    std::map<juce::String, float>& values;
};

// The PARAM children of a state or preset document; the first child with a key's id is its element.
class SessionValues final : public StoredValues
{
public:
    explicit SessionValues (juce::XmlElement& viewed) : document (viewed) {}

    double get (const juce::String& key, double fallback) const override;
    void set (const juce::String& key, double value) override;
    bool has (const juce::String& key) const override;

private:
    juce::XmlElement* findElement (const juce::String& key) const;
    bool readValue (const juce::String& key, double& value) const;

    juce::XmlElement& document;
};

// Converts the limiter release of a file written before the release law changed.
void migrateLegacyLimiterRelease (StoredValues& values);
} // namespace q19p
