#include "HostChecks.h"
#include "HostedInstance.h"

namespace
{
using Precision = juce::AudioProcessor::ProcessingPrecision;

// -80 dBFS: far below any audible change, far above rounding in a chain of float stages.
constexpr double transparencyTolerance = 1.0e-4;

// Output before this is not compared, leaving room for start-up ramps.
constexpr double settlingSeconds = 0.1;

constexpr double signalSeconds = 1.0;

// Hosts do not always send full blocks: the signal is fed in this repeating pattern of sizes.
constexpr int blockSizePattern[] { HostedInstance::blockSize, 100, HostedInstance::blockSize, 37, 1 };

// Different tones and levels per channel, so that swapped or mixed channels show up too.
template <typename Sample>
juce::AudioBuffer<Sample> makeTestSignal (double sampleRate)
{
    struct Tone { double frequency, amplitude; };
    constexpr Tone tones[] { { 997.0, 0.5 }, { 441.0, 0.25 } };

    juce::AudioBuffer<Sample> signal ((int) std::size (tones), juce::roundToInt (signalSeconds * sampleRate));

    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (channel, i, (Sample) (tones[channel].amplitude
                                                    * std::sin (juce::MathConstants<double>::twoPi
                                                                * tones[channel].frequency * i / sampleRate)));
    return signal;
}

template <typename Sample>
juce::AudioBuffer<Sample> processInBlocks (juce::AudioPluginInstance& instance, const juce::AudioBuffer<Sample>& input)
{
    juce::AudioBuffer<Sample> output (input.getNumChannels(), input.getNumSamples());
    juce::AudioBuffer<Sample> block (input.getNumChannels(), HostedInstance::blockSize);
    juce::MidiBuffer midi;
    size_t patternIndex = 0;

    for (int start = 0; start < input.getNumSamples();)
    {
        const auto length = juce::jmin (blockSizePattern[patternIndex++ % std::size (blockSizePattern)],
                                        input.getNumSamples() - start);
        block.setSize (block.getNumChannels(), length, false, false, true);

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, input, channel, start, length);

        midi.clear();
        instance.processBlock (block, midi);

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);

        start += length;
    }

    return output;
}

// Compares every output sample after the settling time with the input sample one latency earlier.
template <typename Sample>
CheckOutcome compareWithInput (const juce::AudioBuffer<Sample>& input, const juce::AudioBuffer<Sample>& output,
                               int latency, int firstCompared)
{
    double largest = 0.0;
    int worstChannel = 0, worstSample = 0;

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
    {
        for (int i = juce::jmax (firstCompared, latency); i < output.getNumSamples(); ++i)
        {
            const auto difference = std::abs ((double) output.getSample (channel, i)
                                              - (double) input.getSample (channel, i - latency));

            if (! (difference <= largest)) // also catches NaN
            {
                largest = std::isnan (difference) ? std::numeric_limits<double>::infinity() : difference;
                worstChannel = channel;
                worstSample = i;
            }
        }
    }

    return CheckOutcome::require (largest <= transparencyTolerance,
                                  "output differs from input by " + juce::String (largest, 6) + " at sample "
                                      + juce::String (worstSample) + " of channel " + juce::String (worstChannel + 1));
}

template <typename Sample>
CheckOutcome runTransparencyCheck (juce::AudioPluginInstance& instance, double sampleRate)
{
    instance.prepareToPlay (sampleRate, HostedInstance::blockSize);
    const auto input = makeTestSignal<Sample> (sampleRate);
    const auto output = processInBlocks (instance, input);
    const auto latency = instance.getLatencySamples();
    instance.releaseResources();

    return compareWithInput (input, output, latency, juce::roundToInt (settlingSeconds * sampleRate));
}
} // namespace

CheckOutcome checkStereoBuses (const PluginUnderTest& plugin)
{
    const auto inputs = plugin.instance.getMainBusNumInputChannels();
    const auto outputs = plugin.instance.getMainBusNumOutputChannels();
    return CheckOutcome::require (inputs == 2 && outputs == 2,
                                  juce::String (inputs) + " in, " + juce::String (outputs) + " out");
}

CheckOutcome checkZeroLatency (const PluginUnderTest& plugin)
{
    plugin.instance.prepareToPlay (44100.0, HostedInstance::blockSize);
    HostedInstance::processSilentBlock (plugin.instance);
    const auto latency = plugin.instance.getLatencySamples();
    plugin.instance.releaseResources();
    return CheckOutcome::require (latency == 0, juce::String (latency) + " samples");
}

CheckOutcome checkTransparentWithDefaults (const HostedFormat& format, double sampleRate, Precision precision)
{
    juce::String error;
    const auto instance = format.createInstance (sampleRate, HostedInstance::blockSize, error);

    if (instance == nullptr)
        return CheckOutcome::fail (error);

    if (precision == Precision::doublePrecision && ! instance->supportsDoublePrecisionProcessing())
        return CheckOutcome::skip (format.getName() + " hosting offers single precision only");

    instance->setProcessingPrecision (precision);

    return precision == Precision::doublePrecision ? runTransparencyCheck<double> (*instance, sampleRate)
                                                   : runTransparencyCheck<float> (*instance, sampleRate);
}
