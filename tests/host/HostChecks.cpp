/*
 * Assembles the ordered list of named host checks and provides the parameter access they share. A
 * caller runs each entry with a PluginUnderTest; setPlainValue on it finds the hosted parameter,
 * looks up its layout row and sends the position hostPositionOf computes. Checks that need an
 * instance of their own can use createPrepared, which creates one, sets its values and only then
 * prepares it. The plain entries are handed the caller's instance, so what one of them leaves
 * changed there is still changed for the next.
 */
#include "HostChecks.h"
#include "HostedInstance.h"

namespace
{
using Precision = juce::AudioProcessor::ProcessingPrecision;

// The loops in hostChecks walk this array, so it also sets the order in which float and double
// checks are reported.
constexpr Precision precisions[] { Precision::singlePrecision, Precision::doublePrecision };

juce::String describe (double sampleRate)
{
    return juce::String (juce::roundToInt (sampleRate)) + " Hz";
}

juce::String describe (double sampleRate, Precision precision)
{
    return describe (sampleRate) + ", " + (precision == Precision::doublePrecision ? "double" : "float");
}

// The text completes a check's name in hostChecks, so it has to read on after "through". The
// switch has no default, which lets a compiler warn when a new path lacks a text.
juce::String describe (ImpulsePath path)
{
    switch (path)
    {
        case ImpulsePath::processed:       return "the processed path with the filters switched out";
        case ImpulsePath::dry:             return "the dry path (Mix fully dry)";
        case ImpulsePath::bypassParameter: return "the bypass parameter";
        case ImpulsePath::hostBypass:      return "the host's bypass";
    }

    return {};
}
} // namespace

juce::AudioProcessorParameter* PluginUnderTest::findParameter (const juce::String& id) const
{
    const auto& parameters = instance.getParameters();

    // With ids available the position is not consulted at all, because such a host may order its
    // parameters differently.
    if (format.exposesParameterIds())
    {
        for (auto* parameter : parameters)
            if (format.layoutIdOf (*parameter) == id)
                return parameter;

        return nullptr;
    }

    // The layout includes the gain-reduction row only for formats that publish it, which keeps row
    // indices and host positions in step.
    const auto rows = layout();

    for (size_t i = 0; i < rows.size(); ++i)
        if (id == rows[i].id)
            return juce::isPositiveAndBelow ((int) i, parameters.size()) ? parameters[(int) i] : nullptr;

    return nullptr;
}

// The id should be one of the layout's: for a parameter that is published but has no row,
// findExpectedParameter would fall back to the first row's range.
bool PluginUnderTest::setPlainValue (const juce::String& id, float plainValue) const
{
    auto* parameter = findParameter (id);

    if (parameter == nullptr)
        return false;

    // layout() returns a temporary table and the row found is a reference into it. Both are used
    // within this one expression, at whose end the table is destroyed; keeping the reference in a
    // variable would leave it dangling.
    parameter->setValueNotifyingHost (hostPositionOf (findExpectedParameter (layout(), id), format.getScale(), plainValue));
    return true;
}

// Stops at the first id that is not published; the values before it stay set. An empty list
// succeeds.
juce::String PluginUnderTest::setPlainValues (const std::vector<PlainValue>& values) const
{
    for (const auto& value : values)
        if (! setPlainValue (value.id, value.value))
            return value.id;

    return {};
}

template <typename Sample>
std::unique_ptr<juce::AudioPluginInstance> createPrepared (const HostedFormat& format, double sampleRate, int channels,
                                                           const std::vector<PlainValue>& values, CheckOutcome& reason)
{
    auto instance = HostedInstance::createForSamples<Sample> (format, sampleRate, channels, reason);

    if (instance == nullptr)
        return nullptr;

    // The values go in before prepareToPlay, so the instance is prepared with them already set. If
    // one is missing, the early return also destroys the new instance.
    if (const auto missing = PluginUnderTest { format, *instance }.setPlainValues (values); missing.isNotEmpty())
    {
        reason = CheckOutcome::fail (missing + " not published");
        return nullptr;
    }

    instance->prepareToPlay (sampleRate, HostedInstance::blockSize);
    return instance;
}

// The template's body is in this source file only, so other files can link just the sample types
// instantiated here.
template std::unique_ptr<juce::AudioPluginInstance> createPrepared<float> (const HostedFormat&, double, int,
                                                                           const std::vector<PlainValue>&, CheckOutcome&);
template std::unique_ptr<juce::AudioPluginInstance> createPrepared<double> (const HostedFormat&, double, int,
                                                                            const std::vector<PlainValue>&, CheckOutcome&);

std::vector<HostCheck> hostChecks()
{
    // These functions already have the signature of HostCheck::run and are stored as they are;
    // checks with further arguments are wrapped in lambdas below.
    std::vector<HostCheck> checks {
        { "has a stereo input and a stereo output", checkStereoBuses },
        { "publishes every parameter of the layout", checkParameterCount },
        { "parameter names follow the layout", checkParameterNames },
        { "parameter ids follow the layout", checkParameterIds },
        { "normalised defaults match the layout", checkNormalisedDefaults },
        { "ranges and defaults match the layout and every switch names its states", checkLv2RangesAndDefaults },
        { "modes and switches kept as floats are a choice of their named steps", checkSteppedParameters },
        { "default texts show the default values", checkDefaultTextsShowDefaultValues },
        { "default texts read back to the defaults", checkDefaultTextsReadBack },
        { "values show the plug-in's texts", checkShownTexts },
        { "typed texts set the values they name", checkTypedTexts },
        { "reports the oversampling latency at 44.1 to 192 kHz", checkReportedLatency },
    };

    // Four paths at two rates make eight checks, each with its own name.
    for (const auto path : { ImpulsePath::processed, ImpulsePath::dry, ImpulsePath::bypassParameter,
                             ImpulsePath::hostBypass })
    {
        for (const auto sampleRate : { 48000.0, 96000.0 })
        {
            checks.push_back ({ "an impulse comes out at the reported latency through " + describe (path) + " at "
                                    + describe (sampleRate),
                                [path, sampleRate] (const PluginUnderTest& plugin)
                                { return checkImpulseAtLatency (plugin.format, path, sampleRate); } });
        }
    }

    checks.push_back ({ "the audio is bypassed while the plug-in's bypass or the host's is on, and neither undoes "
                        "the other",
                        checkOwnAndHostBypassCombine });

    // Each pair of rate and precision adds one dry check and two driven ones, mono and stereo: 18
    // checks in all. They are given only the format, not the caller's 44100 Hz instance.
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto precision : precisions)
        {
            checks.push_back ({ "fully dry, passes the input delayed by its latency at " + describe (sampleRate, precision),
                                [sampleRate, precision] (const PluginUnderTest& plugin)
                                { return checkDryPathIsDelayedInput (plugin.format, sampleRate, precision); } });

            for (const auto channels : { 1, 2 })
            {
                checks.push_back ({ "stays finite when driven hard at " + describe (sampleRate, precision) + ", "
                                        + (channels == 1 ? "mono" : "stereo"),
                                    [sampleRate, precision, channels] (const PluginUnderTest& plugin)
                                    { return checkFiniteWhenDriven (plugin.format, sampleRate, precision, channels); } });
            }
        }
    }

    // The returned vector lives until the loop ends, so its checks can be moved out instead of
    // copied.
    for (auto& check : filterResponseChecks())
        checks.push_back (std::move (check));

    checks.push_back ({ "a NaN from the host, for any parameter, never reaches the audio",
                        checkNonFiniteValuesNeverReachTheAudio });
    checks.push_back ({ "state round trip restores changed parameters", checkStateRoundTrip });
    checks.push_back ({ "the hidden gain-reduction read-out sends the share of level the limiter takes every "
                        "50 ms of audio, and 0 bypassed",
                        checkGainReductionParameterFollowsTheLimiter });
    checks.push_back ({ "the edit controller answers the gain-reduction query", checkGainReductionInterfaceAnswers });

    // Unlike the rate-dependent checks, this one receives the whole PluginUnderTest, including the
    // caller's instance.
    for (const auto precision : precisions)
        checks.push_back ({ "the audio thread allocates nothing while processing in "
                                + juce::String (precision == Precision::doublePrecision ? "double" : "float"),
                            [precision] (const PluginUnderTest& plugin)
                            { return checkProcessingAllocatesNothing (plugin, precision); } });

    for (const auto sampleRate : { 48000.0, 96000.0 })
        checks.push_back ({ "eco changes while audio runs keep the output whole and the latency true at "
                                + describe (sampleRate),
                            [sampleRate] (const PluginUnderTest& plugin)
                            { return checkEcoSwitchWhileAudioRuns (plugin.format, sampleRate); } });
    return checks;
}
