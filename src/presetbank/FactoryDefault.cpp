/*
 * Writes the preset bytes compiled into the program to the given path, leaving how they are placed
 * to writeFileAtomically.
 */
#include "presetbank/FactoryDefault.h"

#include "presetbank/SafeWrites.h"

#include <Q19Resources.h>

std::optional<q19p::FileVersion> writeFactoryDefaultPreset (const juce::File& file)
{
    const juce::MemoryBlock factoryBlock (Q19Resources::FactoryDefault_Q19Preset,
                                          static_cast<size_t> (Q19Resources::FactoryDefault_Q19PresetSize));
    return q19p::writeFileAtomically (file, factoryBlock, {}, true);
}
