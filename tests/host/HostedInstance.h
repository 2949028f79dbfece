#pragma once

#include "CheckReport.h"
#include "HostedFormat.h"

// Small host-side operations shared by the checks.
namespace HostedInstance
{
constexpr int blockSize = 512;

// The two ways a host hands a block to a plug-in.
enum class Entry { processBlock, processBlockBypassed };

juce::AudioProcessorParameter* findParameterNamed (juce::AudioPluginInstance& instance, const juce::String& name);

// A new instance from the format that processes Sample buffers with this many channels on each main
// bus, not yet prepared. Null when there is none, with the reason: a failure, or a skip when the
// host cannot process that way.
template <typename Sample>
std::unique_ptr<juce::AudioPluginInstance> createForSamples (const HostedFormat& format, double sampleRate,
                                                             int channels, CheckOutcome& reason);

// Feeds the signal through a prepared instance in blocks of the irregular sizes hosts send and
// returns the output.
template <typename Sample>
juce::AudioBuffer<Sample> processInBlocks (juce::AudioPluginInstance& instance, const juce::AudioBuffer<Sample>& input,
                                           Entry entry = Entry::processBlock);

// How long a check waits for news that the plug-in's own threads bring (a latency, a rebuilt
// engine, a timer's reading): a busy machine may hold those threads back for seconds, so only a
// hang reaches this.
constexpr int longestWaitMilliseconds = 60000;

// The latency the host reports once it has heard of the expected one. A VST3 plug-in without an
// editor tells the host of a new latency from its own message thread a moment after it is prepared,
// and the host takes the news on its message thread, so this runs the host's message loop until
// then, or until longestWaitMilliseconds have passed. An LV2 plug-in reports its latency in every
// processed block.
int settledLatency (juce::AudioPluginInstance& instance, int expected);

// Runs one block of silence in the instance's processing precision. LV2 parameter changes reach
// the plug-in, and restored values reach the host, only inside a processed block.
void processSilentBlock (juce::AudioPluginInstance& instance);

// The number at the start of a value text ("750 Hz" reads 750).
float leadingNumber (const juce::String& text);
} // namespace HostedInstance
