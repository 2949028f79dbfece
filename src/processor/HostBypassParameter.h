#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The host's own on/off switch where the host keeps it apart from the plug-in's parameters: LV2's
// "enabled" port, which JUCE's LV2 wrapper writes into the processor's bypass parameter before every
// block. Taking those writes here leaves the "bypass" parameter to the user, while the audio stays
// bypassed as long as either of them is on. It is no parameter of the processor: hosts never list,
// store or automate it. The wrapper writes it on the audio thread; any thread reads it.
class HostBypassParameter final : public juce::AudioProcessorParameter
{
public:
    bool isOn() const noexcept { return on.load(); }
    const std::atomic<bool>& getFlag() const noexcept { return on; }

    float getValue() const override { return isOn() ? 1.0f : 0.0f; }
    void setValue (float newValue) override { on.store (newValue >= 0.5f); }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName (int maximumLength) const override;
    juce::String getLabel() const override { return {}; }
    juce::String getText (float value, int) const override { return value >= 0.5f ? "ON" : "OFF"; }
    float getValueForText (const juce::String& text) const override;
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    bool isAutomatable() const override { return false; }

private:
    std::atomic<bool> on { false };
};
