#pragma once

#include <juce_core/juce_core.h>

// Places the factory Default preset embedded in the module (1991 bytes) at file: the bytes go to a
// fresh temporary sibling, are flushed and checked, then replace whatever file stood at file, so
// a leftover file can never make the Default corrupt. True when file holds all the bytes.
bool writeFactoryDefaultPreset (const juce::File& file);
