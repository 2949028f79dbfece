#pragma once

#include <juce_core/juce_core.h>

// What the engine is prepared for, filled by whoever prepares it.
struct EngineConfig
{
    juce::uint32 mode = 0;          // eco mode: 0 full oversampling, 1 half, 2 none
    bool noPad = false;             // eco mode 1 without its alignment padding
    bool fullPrepare = true;        // a host preparation (not a background rebuild)
    juce::uint32 mainInputChannels = 2;
    juce::int32 totalInputChannels = 2;
    juce::int32 totalOutputChannels = 2;
};
