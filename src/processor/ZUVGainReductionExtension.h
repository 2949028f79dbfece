#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// The VST3 client extension through which a VST3 host's edit controller reads the limiter's gain
// reduction (the gain-reduction interface hosts query on the controller). It reads reportedDecibels,
// the processor's reduction in dB, and must not outlive it. Null in builds without VST3.
std::unique_ptr<juce::VST3ClientExtensions> makeGainReductionExtension (const std::atomic<float>& reportedDecibels);
