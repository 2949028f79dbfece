#pragma once

#include "presetbank/BankTestSupport.h"
#include "presetbank/PresetFile.h"
#include "support/PendingMessages.h"
#include "support/ProcessorFactory.h"

namespace presettest
{
using Wrapper = juce::AudioProcessor::WrapperType;

using ::dispatchPendingMessages;

inline float plain (PluginProcessor& processor, const juce::String& id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

inline float defaultOf (PluginProcessor& processor, const juce::String& id)
{
    const auto* parameter = processor.getValueTreeState().getParameter (id);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

// Sets a parameter the way a control does: with host notification, from its plain value.
inline void setPlain (PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline std::map<juce::String, float> allValues (PluginProcessor& processor)
{
    return processor.getABSlotStore().captureParameterValues();
}

inline PresetData presetWith (std::map<juce::String, float> values)
{
    PresetData preset;
    preset.values = std::move (values);
    return preset;
}

inline juce::MemoryBlock stateOf (PluginProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

inline void restore (PluginProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

inline std::unique_ptr<juce::XmlElement> documentOf (const juce::MemoryBlock& chunk)
{
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

// A session chunk with the given root attributes and children, in the host's envelope.
inline juce::MemoryBlock chunkOf (const juce::String& attributes, const juce::String& children,
                                  const juce::String& root = "Q19_Zarith")
{
    return banktest::envelope ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root + " " + attributes + ">" + children
                               + "</" + root + ">\r\n");
}

// A preset bank emptied for each test, with processors built for it.
class PresetFixture : public banktest::BankFixture
{
protected:
    // AAX leaves the start-up Default to the editor, so such a processor starts at its defaults.
    static std::unique_ptr<PluginProcessor> freshProcessor() { return makeProcessor (Wrapper::wrapperType_AAX); }

    // Writes a preset file into the bank with the given values and note.
    juce::File writePreset (const juce::String& relativePath, std::map<juce::String, float> values,
                            const juce::String& note = {})
    {
        auto preset = presetWith (std::move (values));
        preset.description = note;
        const auto file = inBank (relativePath);
        EXPECT_TRUE (q19p::writePresetFile (file, preset, nullptr, {}, false)) << relativePath;
        return file;
    }
};
} // namespace presettest
