// The plug-in's own "bypass" parameter and the host's bypass, where the host keeps one apart from
// the plug-in's parameters (LV2's "enabled" port): the audio is bypassed while either is on, and
// neither undoes the other.

#include "HostChecks.h"
#include "HostedInstance.h"

namespace
{
constexpr double bypassSampleRate = 48000.0;

// A -20 dBFS 1 kHz sine with Drive at its top: processed it comes out some 20 dB louder, bypassed
// it comes out as it went in, one latency later.
constexpr double sineFrequency = 1000.0;
const double sinePeak = juce::Decibels::decibelsToGain (-20.0);
const std::vector<PlainValue> driveAtTop { { "trim", std::pow (10.0f, 1.2f) } };

// Each step lasts 0.25 s; its level is measured over the last 0.1 s, long after the 20 ms bypass
// fade and the latency.
constexpr double stepSeconds = 0.25;
constexpr double measuredSeconds = 0.1;

// A bypassed step keeps the sine's level to this; a processed one is at least this much louder.
constexpr double bypassedToleranceDb = 0.01;
constexpr double processedGainDb = 10.0;

struct BypassStep
{
    const char* what;
    bool own, host, bypassed;
};

// Every switch of one while the other stays on or off.
constexpr BypassStep steps[] {
    { "both off", false, false, false },
    { "the plug-in's bypass on", true, false, true },
    { "both off again", false, false, false },
    { "the host's bypass on", false, true, true },
    { "both on", true, true, true },
    { "the plug-in's bypass off while the host's is on", false, true, true },
    { "both on again", true, true, true },
    { "the host's bypass off while the plug-in's is on", true, false, true },
    { "both off at the end", false, false, false },
};

const double sineRmsDb = juce::Decibels::gainToDecibels (sinePeak / std::sqrt (2.0));

juce::AudioBuffer<float> makeSine (int start, int length)
{
    juce::AudioBuffer<float> sine (2, length);

    for (int channel = 0; channel < sine.getNumChannels(); ++channel)
        for (int i = 0; i < length; ++i)
            sine.setSample (channel, i, (float) (sinePeak * std::sin (juce::MathConstants<double>::twoPi * sineFrequency
                                                                      * (start + i) / bypassSampleRate)));

    return sine;
}

double tailRmsDb (const juce::AudioBuffer<float>& output)
{
    const auto length = juce::roundToInt (measuredSeconds * bypassSampleRate);
    return juce::Decibels::gainToDecibels ((double) output.getRMSLevel (0, output.getNumSamples() - length, length), -200.0);
}
} // namespace

CheckOutcome checkOwnAndHostBypassCombine (const PluginUnderTest& plugin)
{
    auto reason = CheckOutcome::pass();
    const auto instance = createPrepared<float> (plugin.format, bypassSampleRate, 2, driveAtTop, reason);

    if (instance == nullptr)
        return reason;

    auto* own = PluginUnderTest { plugin.format, *instance }.findParameter ("bypass");
    auto* host = instance->getBypassParameter();

    if (own == nullptr || host == nullptr)
        return CheckOutcome::fail ("no bypass parameter published");

    if (own == host)
        return CheckOutcome::skip (plugin.format.getName() + " hosts bypass through the plug-in's own bypass parameter");

    juce::StringArray problems;
    const auto length = juce::roundToInt (stepSeconds * bypassSampleRate);
    int start = 0;

    for (const auto& step : steps)
    {
        own->setValueNotifyingHost (step.own ? 1.0f : 0.0f);
        host->setValueNotifyingHost (step.host ? 1.0f : 0.0f);

        const auto level = tailRmsDb (HostedInstance::processInBlocks (*instance, makeSine (start, length)));
        start += length;

        const auto asBypassed = std::abs (level - sineRmsDb) <= bypassedToleranceDb;
        const auto asProcessed = level >= sineRmsDb + processedGainDb;

        if (step.bypassed ? ! asBypassed : ! asProcessed)
            problems.add (juce::String (step.what) + ": " + juce::String (level, 2) + " dB RMS, expected "
                          + (step.bypassed ? "the input's " + juce::String (sineRmsDb, 2) + " dB"
                                           : "processed, above " + juce::String (sineRmsDb + processedGainDb, 2) + " dB"));
    }

    instance->releaseResources();
    return CheckOutcome::requireNone (problems);
}
