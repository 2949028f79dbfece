#pragma once

#include "presetbank/GlobalSettings.h"
#include "processor/PluginProcessor.h"

#include <memory>

// Builds a processor the way a plug-in wrapper of the given type does.
inline std::unique_ptr<PluginProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper
                                                       = juce::AudioProcessor::wrapperType_Standalone)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<PluginProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Prepares the processor the way a host does: rate and block size first, then prepareToPlay.
inline void prepareLikeAHost (PluginProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

// The eco mode new processors start in, for the lifetime of the object (process-wide setting).
class ScopedDefaultEcoMode
{
public:
    // The once-per-process read of the settings file happens first, so it cannot overwrite the mode.
    explicit ScopedDefaultEcoMode (int mode)
        : previous ((initialiseGlobalSettingsOnce(), ProcessSettings::defaultEcoMode.exchange (mode))) {}
    ~ScopedDefaultEcoMode() { ProcessSettings::defaultEcoMode.store (previous); }

    ScopedDefaultEcoMode (const ScopedDefaultEcoMode&) = delete;
    ScopedDefaultEcoMode& operator= (const ScopedDefaultEcoMode&) = delete;

private:
    int previous;
};
