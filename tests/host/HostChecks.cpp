#include "HostChecks.h"

namespace
{
juce::String describe (double sampleRate, juce::AudioProcessor::ProcessingPrecision precision)
{
    return juce::String (juce::roundToInt (sampleRate)) + " Hz, "
           + (precision == juce::AudioProcessor::doublePrecision ? "double" : "float");
}
} // namespace

std::vector<HostCheck> hostChecks()
{
    std::vector<HostCheck> checks {
        { "has a stereo input and a stereo output", checkStereoBuses },
        { "publishes every parameter of the layout", checkParameterCount },
        { "parameter names follow the layout", checkParameterNames },
        { "parameter ids follow the layout", checkParameterIds },
        { "normalised defaults match the layout", checkNormalisedDefaults },
        { "default texts show the default values", checkDefaultTextsShowDefaultValues },
        { "default texts read back to the defaults", checkDefaultTextsReadBack },
        { "typed \"500\" sets Filter2 Freq to 500 Hz", checkTypedFrequencyLands },
        { "reports zero latency", checkZeroLatency },
    };

    for (const auto sampleRate : { 44100.0, 48000.0 })
    {
        for (const auto precision : { juce::AudioProcessor::singlePrecision, juce::AudioProcessor::doublePrecision })
        {
            checks.push_back ({ "transparent with default settings at " + describe (sampleRate, precision),
                                [sampleRate, precision] (const PluginUnderTest& plugin)
                                { return checkTransparentWithDefaults (plugin.format, sampleRate, precision); } });
        }
    }

    checks.push_back ({ "state round trip restores changed parameters", checkStateRoundTrip });
    return checks;
}
