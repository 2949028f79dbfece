#include "HostChecks.h"
#include "HostedInstance.h"

namespace
{
using HostedInstance::Entry;

struct ExpectedLatency
{
    double sampleRate;
    int samples;
};

// The default eco mode oversamples four times below 88.2 kHz and twice up to 96 kHz through JUCE's
// half-band equiripple filters at their highest quality, whose latency, rounded up to whole samples
// at the host's rate, is this; above 96 kHz nothing is oversampled.
constexpr ExpectedLatency expectedLatencies[] {
    { 44100.0, 60 }, { 48000.0, 60 }, { 88200.0, 49 }, { 96000.0, 49 }, { 192000.0, 0 }
};

// The impulses come well after the start-up fade (latency plus 2 ms) and the 20 ms bypass fade,
// and the output is compared from a time when both are over.
constexpr double impulseSeconds = 0.1;
constexpr double comparedFromSeconds = 0.05;
constexpr double latencySignalSeconds = 0.2;

struct Impulse
{
    int offset;
    float amplitude;
};

// One per channel, at different times with different levels and signs, so swapped channels show up.
constexpr Impulse impulses[] { { 0, 1.0f }, { 100, -0.5f } };

// Through the oversampling filters an impulse spreads into a short pulse centred on the latency,
// whose peak keeps more than this share of the impulse.
constexpr float smallestPeakShare = 0.5f;

// The filters that are on by default switched out. The default low-pass at 20 kHz, a second-order
// analogue-style filter, delays an impulse by about half a sample of its own.
const std::vector<PlainValue> filtersSwitchedOut { { "lpbtn", 0.0f }, { "hpbtn", 0.0f }, { "lshbtn", 0.0f },
                                                   { "hshbtn", 0.0f } };

struct PathSetup
{
    std::vector<PlainValue> values; // set before preparing
    Entry entry;
    bool delaysOnly; // the path is a plain delay line, so every sample must match
};

PathSetup setupOf (ImpulsePath path)
{
    switch (path)
    {
        case ImpulsePath::processed:       return { filtersSwitchedOut, Entry::processBlock, false };
        case ImpulsePath::dry:             return { { { "mix", 1.0f } }, Entry::processBlock, false };
        case ImpulsePath::bypassParameter: return { { { "bypass", 1.0f } }, Entry::processBlock, true };
        case ImpulsePath::hostBypass:      return { {}, Entry::processBlockBypassed, true };
    }

    return {};
}

juce::AudioBuffer<float> makeImpulses (double sampleRate)
{
    juce::AudioBuffer<float> signal ((int) std::size (impulses), juce::roundToInt (latencySignalSeconds * sampleRate));
    signal.clear();

    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
        signal.setSample (channel, juce::roundToInt (impulseSeconds * sampleRate) + impulses[channel].offset,
                          impulses[channel].amplitude);

    return signal;
}

juce::String describeSample (const juce::AudioBuffer<float>& buffer, int channel, int index)
{
    return "sample " + juce::String (index) + " of channel " + juce::String (channel + 1) + " is "
           + juce::String (buffer.getSample (channel, index), 6, true);
}

// Every compared output sample equals the input one latency earlier.
juce::String findDelayMismatch (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                int latency, int firstCompared)
{
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        for (int i = juce::jmax (firstCompared, latency); i < output.getNumSamples(); ++i)
            if (output.getSample (channel, i) != input.getSample (channel, i - latency))
                return describeSample (output, channel, i) + ", the input " + juce::String (latency)
                       + " samples earlier " + juce::String (input.getSample (channel, i - latency), 6, true);

    return {};
}

// The largest compared output sample of each channel is its impulse, one latency later, with the
// impulse's sign and most of its size.
juce::String findMisplacedPeak (const juce::AudioBuffer<float>& output, int latency, int firstCompared,
                                double sampleRate)
{
    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        const auto* samples = output.getReadPointer (channel);
        const auto peak = (int) std::distance (samples, std::max_element (samples + firstCompared,
                                                                          samples + output.getNumSamples(),
                                                                          [] (float a, float b)
                                                                          { return std::abs (a) < std::abs (b); }));
        const auto& impulse = impulses[channel];
        const auto expected = juce::roundToInt (impulseSeconds * sampleRate) + impulse.offset + latency;

        if (peak != expected || samples[peak] * impulse.amplitude < smallestPeakShare * juce::square (impulse.amplitude))
            return "peak at sample " + juce::String (peak) + " of channel " + juce::String (channel + 1) + " ("
                   + juce::String (samples[peak], 6) + "), expected at " + juce::String (expected) + " ("
                   + describeSample (output, channel, expected) + ")";
    }

    return {};
}
} // namespace

int expectedLatencyAt (double sampleRate)
{
    for (const auto& expected : expectedLatencies)
        if (juce::roundToInt (expected.sampleRate) == juce::roundToInt (sampleRate))
            return expected.samples;

    jassertfalse;
    return -1;
}

CheckOutcome checkReportedLatency (const PluginUnderTest& plugin)
{
    juce::StringArray problems;

    for (const auto& expected : expectedLatencies)
    {
        auto reason = CheckOutcome::pass();
        const auto instance = createPrepared<float> (plugin.format, expected.sampleRate, 2, {}, reason);

        if (instance == nullptr)
            return reason;

        HostedInstance::processSilentBlock (*instance);
        const auto latency = HostedInstance::settledLatency (*instance, expected.samples);
        instance->releaseResources();

        if (latency != expected.samples)
            problems.add (juce::String (latency) + " samples at " + juce::String (juce::roundToInt (expected.sampleRate))
                          + " Hz instead of " + juce::String (expected.samples));
    }

    return CheckOutcome::requireNone (problems);
}

CheckOutcome checkImpulseAtLatency (const HostedFormat& format, ImpulsePath path, double sampleRate)
{
    const auto setup = setupOf (path);
    auto reason = CheckOutcome::pass();
    const auto instance = createPrepared<float> (format, sampleRate, 2, setup.values, reason);

    if (instance == nullptr)
        return reason;

    auto* hostBypass = instance->getBypassParameter();

    // A host bypasses a plug-in that has a bypass parameter by switching that on as well.
    if (setup.entry == Entry::processBlockBypassed && hostBypass != nullptr)
        hostBypass->setValueNotifyingHost (1.0f);

    const auto input = makeImpulses (sampleRate);
    const auto output = HostedInstance::processInBlocks (*instance, input, setup.entry);
    const auto latency = HostedInstance::settledLatency (*instance, expectedLatencyAt (sampleRate));
    instance->releaseResources();

    const auto firstCompared = juce::roundToInt (comparedFromSeconds * sampleRate);
    const auto problem = setup.delaysOnly ? findDelayMismatch (input, output, latency, firstCompared)
                                          : findMisplacedPeak (output, latency, firstCompared, sampleRate);

    return CheckOutcome::require (problem.isEmpty(), "reported latency " + juce::String (latency) + "; " + problem);
}
