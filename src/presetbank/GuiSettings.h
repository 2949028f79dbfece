#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

// The process-wide help-line and mouse-wheel switches of the editor: read once per process from the
// global settings ("tooltip_on", "wheel_on"), flipped by the editor's menu, which writes them back.
// Any thread may read them; the setters run on the message thread.
class GuiSettings
{
public:
    static bool helpLineEnabled() noexcept { return helpLineFlag.load() != 0; }
    static bool wheelEnabled() noexcept { return wheelFlag.load() != 0; }

    // Each takes effect at once and stores its key in the settings file; false when that write failed.
    static bool setHelpLineEnabled (bool on);
    static bool setWheelEnabled (bool on);

private:
    friend void readGuiSettingsDefaults (const juce::PropertySet& settings);

    static inline std::atomic<int> helpLineFlag { 0 };
    static inline std::atomic<int> wheelFlag { 1 };
};

// Takes both switches from the values read from the settings file: "tooltip_on" 0 or 1 (default
// 0), "wheel_on" 0 or 1 (default 1); any other stored value reads as the default.
void readGuiSettingsDefaults (const juce::PropertySet& settings);
