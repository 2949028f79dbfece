#pragma once

#include "presetbank/FileOperations.h"

#include <juce_core/juce_core.h>

#include <optional>

// Places the factory Default preset embedded in the module (1991 bytes) at file: the bytes go to a
// fresh temporary sibling, are flushed and checked, then take the path only when nothing stands
// there by then, so whatever another writer put there is never replaced. Gives the version placed,
// or nothing when file does not hold those bytes.
std::optional<q19p::FileVersion> writeFactoryDefaultPreset (const juce::File& file);
