#include "HostChecks.h"
#include "HostedInstance.h"

namespace
{
// Fully dry, the input passes only the oversampling filters, up and down, and the latency delay. Their
// passband ripple moves the test tones by about a ten-thousandth of their level; a sample of delay
// too many or too few would move them by at least three hundredths.
constexpr double transparencyTolerance = 1.0e-3;

// Output before this is not compared, leaving room for the start-up fade.
constexpr double settlingSeconds = 0.1;

constexpr double signalSeconds = 1.0;

// Different tones and levels per channel, so that swapped or mixed channels show up too.
template <typename Sample>
juce::AudioBuffer<Sample> makeTestSignal (int channels, double sampleRate)
{
    struct Tone { double frequency, amplitude; };
    constexpr Tone tones[] { { 997.0, 0.5 }, { 441.0, 0.25 } };

    juce::AudioBuffer<Sample> signal (channels, juce::roundToInt (signalSeconds * sampleRate));

    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (channel, i, (Sample) (tones[channel].amplitude
                                                    * std::sin (juce::MathConstants<double>::twoPi
                                                                * tones[channel].frequency * i / sampleRate)));
    return signal;
}

// Full-scale noise, then silence for the tails to decay.
template <typename Sample>
juce::AudioBuffer<Sample> makeLoudNoise (int channels, double sampleRate)
{
    juce::AudioBuffer<Sample> signal (channels, juce::roundToInt (signalSeconds * sampleRate));
    signal.clear();
    juce::Random random (19);

    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        for (int i = 0; i < signal.getNumSamples() / 2; ++i)
            signal.setSample (channel, i, (Sample) (2.0f * random.nextFloat() - 1.0f));

    return signal;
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
                                  "output differs from the input " + juce::String (latency) + " samples earlier by "
                                      + juce::String (largest, 6) + " at sample " + juce::String (worstSample)
                                      + " of channel " + juce::String (worstChannel + 1));
}

template <typename Sample>
CheckOutcome checkDryPathAs (const HostedFormat& format, double sampleRate)
{
    auto reason = CheckOutcome::pass();
    const auto instance = createPrepared<Sample> (format, sampleRate, 2, { { "mix", 1.0f } }, reason);

    if (instance == nullptr)
        return reason;

    const auto input = makeTestSignal<Sample> (2, sampleRate);
    const auto output = HostedInstance::processInBlocks (*instance, input);
    const auto latency = HostedInstance::settledLatency (*instance, expectedLatencyAt (sampleRate));
    instance->releaseResources();

    return compareWithInput (input, output, latency, juce::roundToInt (settlingSeconds * sampleRate));
}

// Every stage engaged and driven hard, in the mode with the most mid/side work.
const std::vector<PlainValue> drivenHard {
    { "trim", 15.848933f },        { "classAB", 1.5f },           { "lpgain", 1.9952624f },
    { "hpgain", 1.9952624f },      { "bellbtn1", 1.0f },          { "sechpbtn", 1.0f },
    { "sechpgain", 6.0f },         { "q19_vk3m_t517hpf", 4.0f },  { "midside", 2.0f },
    { "outvolms", 5.6234131f },    { "dualmonobtn", 1.0f },       { "isobtn", 1.0f },
    { "qv_q19_vslmtr_btn", 1.0f }, { "qv_q19_vslmtr_sldr", -18.0f }
};

template <typename Sample>
CheckOutcome checkFiniteWhenDrivenAs (const HostedFormat& format, double sampleRate, int channels)
{
    auto reason = CheckOutcome::pass();
    const auto instance = createPrepared<Sample> (format, sampleRate, channels, drivenHard, reason);

    if (instance == nullptr)
        return reason;

    const auto output = HostedInstance::processInBlocks (*instance, makeLoudNoise<Sample> (channels, sampleRate));
    instance->releaseResources();

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (! std::isfinite (output.getSample (channel, i)))
                return CheckOutcome::fail ("sample " + juce::String (i) + " of channel " + juce::String (channel + 1)
                                           + " is " + juce::String (output.getSample (channel, i)));

    // A path that gives up and outputs silence would pass the test above.
    const auto level = output.getRMSLevel (0, 0, output.getNumSamples() / 2);
    return CheckOutcome::require (level > 0.01, "silent output, RMS " + juce::String (level));
}

template <typename Function>
CheckOutcome inPrecision (juce::AudioProcessor::ProcessingPrecision precision, Function&& check)
{
    return precision == juce::AudioProcessor::doublePrecision ? check (double {}) : check (float {});
}
} // namespace

CheckOutcome checkStereoBuses (const PluginUnderTest& plugin)
{
    const auto inputs = plugin.instance.getMainBusNumInputChannels();
    const auto outputs = plugin.instance.getMainBusNumOutputChannels();
    return CheckOutcome::require (inputs == 2 && outputs == 2,
                                  juce::String (inputs) + " in, " + juce::String (outputs) + " out");
}

CheckOutcome checkDryPathIsDelayedInput (const HostedFormat& format, double sampleRate,
                                           juce::AudioProcessor::ProcessingPrecision precision)
{
    return inPrecision (precision, [&] (auto sample)
                        { return checkDryPathAs<decltype (sample)> (format, sampleRate); });
}

CheckOutcome checkFiniteWhenDriven (const HostedFormat& format, double sampleRate,
                                    juce::AudioProcessor::ProcessingPrecision precision, int channels)
{
    return inPrecision (precision, [&] (auto sample)
                        { return checkFiniteWhenDrivenAs<decltype (sample)> (format, sampleRate, channels); });
}
