#include "presetbank/FactoryDefault.h"

#include "presetbank/SafeWrites.h"

#include <Q19Resources.h>

bool writeFactoryDefaultPreset (const juce::File& file)
{
    const juce::MemoryBlock factoryBlock (Q19Resources::FactoryDefault_Q19Preset,
                                          static_cast<size_t> (Q19Resources::FactoryDefault_Q19PresetSize));
    return q19p::writeFileAtomically (file, factoryBlock, {}, false);
}
