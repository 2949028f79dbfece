#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// The host's session chunk: the state tree as XML in JUCE's binary envelope, with the loaded
// preset's identity, the eco mode and the baseline of the loaded preset. This is the part of
// reading and writing it that needs no processor: the guarded parse with the migration of older
// chunks, and the baseline entries a chunk must carry.
namespace SessionChunk
{
constexpr int maxBytes = 65536;
constexpr int versionCode = 0x070102;        // 7.1.2
constexpr int firstVersionCode = 0x070000;   // chunks that carry only "qv_q19_version"
constexpr int firstFullEcoVersion = 0x070009; // older chunks without an eco mode ran at half

// A chunk that passed every check, migrated to the current form.
struct Contents
{
    std::unique_ptr<juce::XmlElement> state; // without "ABSlots", "PresetBaseline" and "q19_eco"
    int versionCode = 0;
    std::optional<int> ecoMode;
    bool hasBaseline = false;
    std::map<juce::String, float> baseline; // storable values by parameter id
};

// Parses and migrates a chunk; nothing when it is empty, larger than maxBytes, nested deeper than
// 64, declares a document type, is not a valid envelope or its root is not the state type.
std::optional<Contents> read (const void* data, int numBytes);

// Readies a copy of the state tree for saving: drops any "ABSlots" child and the old
// "PresetBaseline", and appends a new one with a "V" entry for each baseline value that differs
// both from the value saved in the PARAM children and from the parameter's current value
// (currentValue gives nothing for an id without a parameter).
void finishDocument (juce::XmlElement& document, const std::map<juce::String, float>& baseline,
                     const std::function<std::optional<float> (const juce::String&)>& currentValue);
} // namespace SessionChunk
