#include "HostChecks.h"
#include "HostedInstance.h"

namespace
{
constexpr float defaultPositionTolerance = 1.0e-5f;

// Value texts are rounded for display, so reading one back may land a little off the position it
// was made from; it must land within this distance and show the same text again.
constexpr float textRoundTripTolerance = 0.01f;

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

bool showsValue (const juce::String& text, float value)
{
    return juce::isWithin (HostedInstance::leadingNumber (text), value, 0.001f);
}

// The hosted parameter that stands for a layout row: found by id where the host shows ids (such
// hosts may list parameters in their own order), else by position in the plug-in's order.
juce::AudioProcessorParameter* findHosted (const PluginUnderTest& plugin, size_t layoutIndex,
                                           const ExpectedParameter& expected)
{
    const auto& parameters = plugin.instance.getParameters();

    if (! plugin.format.exposesParameterIds())
        return juce::isPositiveAndBelow ((int) layoutIndex, parameters.size()) ? parameters[(int) layoutIndex] : nullptr;

    for (auto* parameter : parameters)
        if (plugin.format.layoutIdOf (*parameter) == expected.id)
            return parameter;

    return nullptr;
}

using ProblemFinder = std::function<juce::String (juce::AudioProcessorParameter&, const ExpectedParameter&)>;

// Runs the finder on every layout row and its hosted parameter and fails with the first few problems.
CheckOutcome compareWithLayout (const PluginUnderTest& plugin, const ProblemFinder& findProblem)
{
    const auto expected = plugin.layout();
    juce::StringArray problems;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* hosted = findHosted (plugin, i, expected[i]);
        const auto problem = hosted != nullptr ? findProblem (*hosted, expected[i]) : juce::String ("not published");

        if (problem.isNotEmpty())
            problems.add (juce::String ((int) i + 1) + " " + expected[i].id + ": " + problem);
    }

    constexpr int shown = 4;
    auto detail = juce::StringArray (problems.begin(), juce::jmin (shown, problems.size())).joinIntoString ("; ");

    if (problems.size() > shown)
        detail << "; and " << (problems.size() - shown) << " more";

    return CheckOutcome::require (problems.isEmpty(), detail);
}
} // namespace

CheckOutcome checkParameterCount (const PluginUnderTest& plugin)
{
    const auto& hostMade = plugin.format.getHostMadeParameterIds();
    const auto expected = (int) plugin.layout().size() + hostMade.size();
    const auto& parameters = plugin.instance.getParameters();
    juce::StringArray missingHostMade (hostMade);

    for (auto* parameter : parameters)
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            missingHostMade.removeString (hosted->getParameterID());

    return CheckOutcome::require (parameters.size() == expected && missingHostMade.isEmpty(),
                                  juce::String (parameters.size()) + " published, " + juce::String (expected)
                                      + " expected (" + hostMade.joinIntoString (", ") + " made by the host)");
}

CheckOutcome checkParameterNames (const PluginUnderTest& plugin)
{
    return compareWithLayout (plugin, [] (juce::AudioProcessorParameter& parameter, const ExpectedParameter& expected)
    {
        const auto name = parameter.getName (1024);
        return name == expected.name ? juce::String() : quoted (name) + " instead of " + quoted (expected.name);
    });
}

CheckOutcome checkParameterIds (const PluginUnderTest& plugin)
{
    if (! plugin.format.exposesParameterIds())
        return CheckOutcome::skip (plugin.format.getName() + " hosts see hashed numeric ids");

    // Every row is looked up by its id, so a row whose id is not published shows up as missing.
    return compareWithLayout (plugin, [] (juce::AudioProcessorParameter&, const ExpectedParameter&)
                              { return juce::String(); });
}

CheckOutcome checkNormalisedDefaults (const PluginUnderTest& plugin)
{
    const auto scale = plugin.format.getScale();

    return compareWithLayout (plugin, [scale] (juce::AudioProcessorParameter& parameter, const ExpectedParameter& expected)
    {
        const auto position = parameter.getDefaultValue();
        const auto expectedPosition = hostDefaultPosition (expected, scale);

        if (std::abs (position - expectedPosition) <= defaultPositionTolerance)
            return juce::String();

        return "default at " + juce::String (position, 6) + ", expected " + juce::String (expectedPosition, 6);
    });
}

CheckOutcome checkDefaultTextsShowDefaultValues (const PluginUnderTest& plugin)
{
    // Parameters whose value text, in any of its forms, begins with the value in its own unit.
    struct ShownDefault { const char* name; float value; };
    static constexpr ShownDefault shownDefaults[] { { "Filter1 Freq", 133.0f },
                                                    { "Filter2 Freq", 750.0f },
                                                    { "HPF", 15.0f },
                                                    { "Limiter Rls", 30.0f } };
    juce::StringArray problems;

    for (const auto& shown : shownDefaults)
    {
        auto* parameter = HostedInstance::findParameterNamed (plugin.instance, shown.name);

        if (parameter == nullptr)
        {
            problems.add (juce::String (shown.name) + " missing");
            continue;
        }

        const auto text = parameter->getText (parameter->getDefaultValue(), 1024);

        if (! showsValue (text, shown.value))
            problems.add (juce::String (shown.name) + " shows " + quoted (text));
    }

    return CheckOutcome::require (problems.isEmpty(), problems.joinIntoString ("; "));
}

CheckOutcome checkDefaultTextsReadBack (const PluginUnderTest& plugin)
{
    return compareWithLayout (plugin, [] (juce::AudioProcessorParameter& parameter, const ExpectedParameter&)
    {
        const auto position = parameter.getDefaultValue();
        const auto text = parameter.getText (position, 1024);
        const auto readBack = parameter.getValueForText (text);
        const auto textAgain = parameter.getText (readBack, 1024);

        if (std::abs (readBack - position) <= textRoundTripTolerance && textAgain == text)
            return juce::String();

        return quoted (text) + " reads back as " + juce::String (readBack, 6) + " (" + quoted (textAgain)
               + "), default " + juce::String (position, 6);
    });
}

CheckOutcome checkTypedFrequencyLands (const PluginUnderTest& plugin)
{
    auto* parameter = HostedInstance::findParameterNamed (plugin.instance, "Filter2 Freq");

    if (parameter == nullptr)
        return CheckOutcome::fail ("no parameter named Filter2 Freq");

    const auto& expected = findExpectedParameter (plugin.layout(), "hpfreq");
    const auto expectedPosition = hostPositionOf (expected, plugin.format.getScale(), 500.0f);
    const auto halfStep = hostPositionOf (expected, plugin.format.getScale(), 500.5f) - expectedPosition;

    const auto position = parameter->getValueForText ("500");
    const auto shown = parameter->getText (position, 1024);

    return CheckOutcome::require (std::abs (position - expectedPosition) <= halfStep && showsValue (shown, 500.0f),
                                  "lands at " + juce::String (position, 6) + " shown as " + quoted (shown)
                                      + ", expected " + juce::String (expectedPosition, 6));
}
