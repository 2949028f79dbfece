/*
 * Compares the parameters a host sees with the expected layout: their count, names, ids, defaults,
 * value texts, LV2 ranges and step labels. Most checks pass a small finder to compareWithLayout,
 * which pairs each layout row with its hosted parameter and collects what the finder returns. An
 * empty string means the row is fine, and other text becomes part of the failure. Checks that make
 * sense for one format only return a skip for the other. None of them sets a parameter; they read
 * positions and texts.
 */
#include "HostChecks.h"
#include "HostedInstance.h"

#include <map>

namespace
{
// Applies to host positions, which run from 0 to 1, not to values in a parameter's own unit.
constexpr float defaultPositionTolerance = 1.0e-5f;

// Value texts are rounded for display, so reading one back may land a little off the position it
// was made from; it must land within this distance and show the same text again.
constexpr float textRoundTripTolerance = 0.01f;

// The plug-in's LV2 description writes numbers with six significant digits.
constexpr float describedNumberTolerance = 1.0e-5f;

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

bool showsValue (const juce::String& text, float value)
{
    // The tolerance is absolute and in the unit of the text: for 133, both "133 Hz" and "133.0"
    // pass, while "133.01" does not.
    return juce::isWithin (HostedInstance::leadingNumber (text), value, 0.001f);
}

using ProblemFinder = std::function<juce::String (juce::AudioProcessorParameter&, const ExpectedParameter&)>;

// Runs the finder on every layout row and its hosted parameter and fails with the first few problems.
CheckOutcome compareWithLayout (const PluginUnderTest& plugin, const ProblemFinder& findProblem)
{
    const auto expected = plugin.layout();
    juce::StringArray problems;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // A row without a hosted parameter is reported here and never reaches the finder, which is
        // why finders can take a reference and need no null check.
        auto* hosted = plugin.findParameter (expected[i].id);
        const auto problem = hosted != nullptr ? findProblem (*hosted, expected[i]) : juce::String ("not published");

        // Rows are numbered from 1 in the report, so the row at index 0 is shown as 1. Collecting
        // goes on after a problem, so one run covers the whole layout.
        if (problem.isNotEmpty())
            problems.add (juce::String ((int) i + 1) + " " + expected[i].id + ": " + problem);
    }

    return CheckOutcome::requireNone (problems);
}
} // namespace

CheckOutcome checkParameterCount (const PluginUnderTest& plugin)
{
    const auto& hostMade = plugin.format.getHostMadeParameterIds();
    // With 40 layout rows, a format with one host-made parameter must publish 41, and a format
    // with none exactly 40.
    const auto expected = (int) plugin.layout().size() + hostMade.size();
    const auto& parameters = plugin.instance.getParameters();
    // A working copy from which each id found is struck, so what remains was not published. The
    // count alone would not notice a stray parameter standing in for a missing host-made one.
    juce::StringArray missingHostMade (hostMade);

    // Parameters that are not hosted ones carry no id to compare; they still count towards the
    // total.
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
        // The 1024 is a length limit, kept large so that a long name is compared whole.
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
    // The position expected for a default depends on how the format maps values to positions, so
    // the scale is handed to hostDefaultPosition along with the row.
    const auto scale = plugin.format.getScale();

    return compareWithLayout (plugin, [scale] (juce::AudioProcessorParameter& parameter, const ExpectedParameter& expected)
    {
        const auto position = parameter.getDefaultValue();
        const auto expectedPosition = hostDefaultPosition (expected, scale);

        // With 0.5 expected, 0.500005 passes and 0.50002 is reported.
        if (std::abs (position - expectedPosition) <= defaultPositionTolerance)
            return juce::String();

        return "default at " + juce::String (position, 6) + ", expected " + juce::String (expectedPosition, 6);
    });
}

CheckOutcome checkDefaultTextsShowDefaultValues (const PluginUnderTest& plugin)
{
    // Parameters whose value text, in any of its forms, begins with the value in its own unit.
    struct ShownDefault { const char* name; float value; };
    // These are looked up by displayed name, not by id, so the same table serves formats that hide
    // ids. A renamed parameter is reported as missing.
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

        // getText takes a position from 0 to 1, which is what getDefaultValue returns; the values
        // in the table above are in the parameter's own unit and are compared only with the
        // resulting text.
        const auto text = parameter->getText (parameter->getDefaultValue(), 1024);

        if (! showsValue (text, shown.value))
            problems.add (juce::String (shown.name) + " shows " + quoted (text));
    }

    return CheckOutcome::requireNone (problems);
}

CheckOutcome checkDefaultTextsReadBack (const PluginUnderTest& plugin)
{
    return compareWithLayout (plugin, [] (juce::AudioProcessorParameter& parameter, const ExpectedParameter&)
    {
        const auto position = parameter.getDefaultValue();
        const auto text = parameter.getText (position, 1024);
        const auto readBack = parameter.getValueForText (text);
        const auto textAgain = parameter.getText (readBack, 1024);

        // Both conditions are needed. The distance catches a text that is parsed as a far-off
        // position even if it displays alike, and the second text catches a small drift that
        // changes the display: from 0.5, a read-back of 0.505 passes only if it shows the same
        // text.
        if (std::abs (readBack - position) <= textRoundTripTolerance && textAgain == text)
            return juce::String();

        return quoted (text) + " reads back as " + juce::String (readBack, 6) + " (" + quoted (textAgain)
               + "), default " + juce::String (position, 6);
    });
}

CheckOutcome checkLv2RangesAndDefaults (const PluginUnderTest& plugin)
{
    // The ranges are read through texts that hold bare numbers, which only the format with the
    // linear scale shows.
    if (plugin.format.getScale() != HostScale::linearRange)
        return CheckOutcome::skip (plugin.format.getName() + " hosts see normalised positions, not ranges");

    return compareWithLayout (plugin, [] (juce::AudioProcessorParameter& parameter, const ExpectedParameter& expected)
    {
        // Stepped parameters show their step labels, which checkSteppedParameters compares.
        if (expected.kind == ExpectedParameter::Kind::stepped)
            return juce::String();

        // A switch's states are named only by the description's labels.
        if (expected.kind == ExpectedParameter::Kind::toggle)
        {
            // This comes before the labels because asking for the texts at 0 and 1 as the two
            // states makes sense only for a switch.
            if (! parameter.isBoolean())
                return juce::String ("not shown as a toggle");

            const auto unnamed = parameter.getText (0.0f, 1024).isEmpty() || parameter.getText (1.0f, 1024).isEmpty();
            return unnamed ? juce::String ("a state without a label") : juce::String();
        }

        // JUCE's LV2 host shows a plain parameter's value as the bare number, so the texts at the
        // ends and at the default read back the range and default it took from the description.
        const auto shownAt = [&parameter] (float position)
        { return HostedInstance::leadingNumber (parameter.getText (position, 1024)); };

        struct Bound { const char* what; float seen, expected; };
        // Positions 0 and 1 are the ends of the range, so a parameter from 20 to 20000 must show
        // 20 and 20000 there. The expected default first goes through legalValueOf, so it may
        // differ from the raw number in the row.
        const Bound bounds[] { { "minimum", shownAt (0.0f), expected.start },
                               { "maximum", shownAt (1.0f), expected.end },
                               { "default", shownAt (parameter.getDefaultValue()),
                                 legalValueOf (expected, expected.defaultValue) } };
        juce::StringArray problems;

        // The tolerance is relative for values above 1 and absolute below: 20000 may be off by
        // 0.2, but 0.5 only by 0.00001. Without the lower limit of 1, an expected 0 would allow no
        // deviation at all.
        for (const auto& bound : bounds)
            if (std::abs (bound.seen - bound.expected) > describedNumberTolerance * std::max (1.0f, std::abs (bound.expected)))
                problems.add (juce::String (bound.what) + " " + juce::String (bound.seen, 7) + " instead of "
                              + juce::String (bound.expected, 7));

        // Joining an empty list gives an empty string, which compareWithLayout takes as no
        // problem.
        return problems.joinIntoString (", ");
    });
}

CheckOutcome checkSteppedParameters (const PluginUnderTest& plugin)
{
    // The names of the steps of each stepped parameter, from its lowest value up.
    static const std::map<juce::String, juce::StringArray> stepNames {
        { "qv_q19_sc_enable", { "OFF", "ON" } },
        { "qv_q19_sc_source", { "INT", "EXT" } },
        { "q19_vk3m_t517hpf", { "Low", "LM", "Mid", "MH", "High" } },
        { "midside", { "DI", "Mid", "Side" } },
        { "qv_q19_vslmtr_btn", { "OFF", "ON" } },
    };
    // Capturing this by reference works because compareWithLayout runs the finder on every row
    // before it returns. The table of names is static and needs no capture.
    const auto scale = plugin.format.getScale();

    return compareWithLayout (plugin, [&scale] (juce::AudioProcessorParameter& parameter, const ExpectedParameter& expected)
    {
        if (expected.kind != ExpectedParameter::Kind::stepped)
            return juce::String();

        // at() throws when the id has no entry, so a new stepped parameter in the layout needs its
        // names added to the table above.
        const auto& names = stepNames.at (expected.id);
        // A wrong number of steps ends the row here, since the labels below are compared one by
        // one and would only repeat the same fault. For "midside" the host must show a choice of
        // 3.
        if (! parameter.isDiscrete() || parameter.getNumSteps() != names.size())
            return "shown as " + juce::String (parameter.isDiscrete() ? "a choice" : "continuous") + " with "
                   + juce::String (parameter.getNumSteps()) + " steps, expected a choice of " + juce::String (names.size());

        juce::StringArray problems;
        for (int step = 0; step < names.size(); ++step)
        {
            // The step's index serves as its plain value, which hostPositionOf turns into a
            // position on the format's scale. For "midside", value 2 must show "Side".
            const auto text = parameter.getText (hostPositionOf (expected, scale, (float) step), 1024);
            if (text != names[step])
                problems.add ("step " + juce::String (step) + " shows " + quoted (text));
        }

        const auto atDefault = parameter.getText (parameter.getDefaultValue(), 1024);
        // The default value is used as an index into the names, so a "midside" default of 1 would
        // have to show "Mid". An index outside the list yields an empty string instead of a crash,
        // and any label shown is then reported as a mismatch.
        if (atDefault != names[(int) expected.defaultValue])
            problems.add ("the default shows " + quoted (atDefault));

        return problems.joinIntoString (", ");
    });
}
