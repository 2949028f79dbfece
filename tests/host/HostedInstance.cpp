/*
 * Creates plug-in instances set up for one sample type and channel count, and runs audio through
 * them in uneven blocks as a host might. createForSamples fixes buses and precision but leaves
 * preparing to the caller, which must do it before any block is processed. The precision set there
 * later decides which buffer type processSilentBlock uses. settledLatency runs the message loop,
 * so it belongs on the message thread.
 */
#include "HostedInstance.h"

namespace HostedInstance
{
namespace
{
// Hosts do not always send full blocks: signals are fed in this repeating pattern of sizes.
constexpr int blockSizePattern[] { blockSize, 100, blockSize, 37, 1 };

template <typename Sample>
constexpr auto precisionOf = std::is_same_v<Sample, double> ? juce::AudioProcessor::doublePrecision
                                                            : juce::AudioProcessor::singlePrecision;

template <typename Sample>
void processSilentBlockAs (juce::AudioPluginInstance& instance)
{
    // processBlock works in place, so the one buffer must hold the larger side: one input and two
    // outputs need two channels.
    const auto channels = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<Sample> buffer (channels, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
}
} // namespace

juce::AudioProcessorParameter* findParameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // The 1024 is a length limit, large enough that names are not cut before the exact comparison.
    // The first match wins, and the instance keeps ownership of it.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

template <typename Sample>
std::unique_ptr<juce::AudioPluginInstance> createForSamples (const HostedFormat& format, double sampleRate,
                                                             int channels, CheckOutcome& reason)
{
    juce::String error;
    auto instance = format.createInstance (sampleRate, blockSize, error);

    // A missing instance is a failure, whereas the two cases below are skips because the host
    // cannot offer the setup. The reason is written only when null is returned.
    if (instance == nullptr)
    {
        reason = CheckOutcome::fail (error);
        return nullptr;
    }

    if (precisionOf<Sample> == juce::AudioProcessor::doublePrecision && ! instance->supportsDoublePrecisionProcessing())
    {
        reason = CheckOutcome::skip (format.getName() + " hosting offers single precision only");
        return nullptr;
    }

    // The canonical set is mono for one channel and stereo for two; the same set is asked for on
    // input and output.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! instance->setBusesLayout (layout))
    {
        reason = CheckOutcome::skip (format.getName() + " hosting cannot change the plug-in's buses to "
                                     + channelSet.getDescription());
        return nullptr;
    }

    // This has to come before prepareToPlay, which sets the plug-in up for the chosen precision.
    instance->setProcessingPrecision (precisionOf<Sample>);
    return instance;
}

template <typename Sample>
juce::AudioBuffer<Sample> processInBlocks (juce::AudioPluginInstance& instance, const juce::AudioBuffer<Sample>& input,
                                           Entry entry)
{
    // The output is as long as the input, so the plug-in's latency stays visible in it and
    // whatever is delayed past the end is dropped.
    juce::AudioBuffer<Sample> output (input.getNumChannels(), input.getNumSamples());
    juce::AudioBuffer<Sample> block (input.getNumChannels(), blockSize);
    juce::MidiBuffer midi;
    size_t patternIndex = 0;

    for (int start = 0; start < input.getNumSamples();)
    {
        // The last block takes what is left: 1200 samples go through as 512, 100, 512, 37, 1 and
        // then 38.
        const auto length = juce::jmin (blockSizePattern[patternIndex++ % std::size (blockSizePattern)],
                                        input.getNumSamples() - start);
        // The last argument keeps the existing allocation, which suffices because no size in the
        // pattern exceeds blockSize. Old contents need not survive, as the copy below overwrites
        // every sample.
        block.setSize (block.getNumChannels(), length, false, false, true);

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, input, channel, start, length);

        // A plug-in may leave events of its own in the buffer, and they must not come back as
        // input to the next block.
        midi.clear();

        if (entry == Entry::processBlockBypassed)
            instance.processBlockBypassed (block, midi);
        else
            instance.processBlock (block, midi);

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);

        start += length;
    }

    return output;
}

// The templates are defined in this source file, so other files can link only the float and double
// versions instantiated here.
template std::unique_ptr<juce::AudioPluginInstance> createForSamples<float> (const HostedFormat&, double, int,
                                                                             CheckOutcome&);
template std::unique_ptr<juce::AudioPluginInstance> createForSamples<double> (const HostedFormat&, double, int,
                                                                              CheckOutcome&);
template juce::AudioBuffer<float> processInBlocks (juce::AudioPluginInstance&, const juce::AudioBuffer<float>&, Entry);
template juce::AudioBuffer<double> processInBlocks (juce::AudioPluginInstance&, const juce::AudioBuffer<double>&, Entry);

int settledLatency (juce::AudioPluginInstance& instance, int expected)
{
    constexpr int pollMilliseconds = 5;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) longestWaitMilliseconds;

    // Each turn handles messages for about 5 ms, which lets the news arrive without spinning. On a
    // timeout the value last reported is returned, so the caller still has to compare it.
    while (instance.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (pollMilliseconds);

    return instance.getLatencySamples();
}

void processSilentBlock (juce::AudioPluginInstance& instance)
{
    if (instance.isUsingDoublePrecision())
        processSilentBlockAs<double> (instance);
    else
        processSilentBlockAs<float> (instance);
}

float leadingNumber (const juce::String& text)
{
    // Reading stops at the first character that is not part of the number, and units are ignored:
    // "1.5 kHz" gives 1.5, and a text without a number, such as "OFF", gives 0.
    return text.trimStart().getFloatValue();
}
} // namespace HostedInstance
