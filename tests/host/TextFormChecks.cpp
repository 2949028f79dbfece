#include "HostChecks.h"

#include <optional>

namespace
{
// Typed values are compared as host positions, to within a hundred-thousandth of the travel.
constexpr float typedPositionTolerance = 1.0e-5f;

struct ShownText
{
    const char* id;
    float value;
    const char* text;
};

// What a host shows for a value, one or more rows per kind of text.
constexpr ShownText shownTexts[] {
    // Frequencies: one decimal, or whole hertz below 1 kHz and two decimals above.
    { "dilp", 150.0f, "150.0 Hz" },
    { "dilp", 999.5f, "999.5 Hz" },
    { "dilp", 1000.0f, "1.0 kHz" },
    { "dilp", 20000.0f, "20.0 kHz" },
    { "lpfreq", 133.0f, "133 Hz" },
    { "lpfreq", 1000.0f, "1.00 kHz" },
    { "sechpfreq", 5000.0f, "5.00 kHz" },
    { "sechpfreq", 16000.0f, "16.00 kHz" },
    // Gains in decibels, where unity is never shown with a sign or decimals.
    { "outvol", 1.0f, "0 dB" },
    { "outvol", 0.5f, "-6.02 dB" },
    { "outvol", 0.05011871f, "-26.00 dB" },
    { "outvol", 5.6234131f, "15.00 dB" },
    { "trim", 15.848933f, "24.00 dB" },
    { "trimraw", 0.25118864f, "-12.00 dB" },
    // Band gains on a 0 to 10 scale.
    { "lpgain", 0.21589252f, "0.55" },
    { "hpgain", 0.11220185f, "0.00" },
    { "hpgain", 1.9952624f, "10.00" },
    { "sechpgain", -19.0f, "0.00" },
    { "sechpgain", 0.0f, "7.60" },
    { "sechpgain", 6.0f, "10.00" },
    // Percentages.
    { "classAB", 0.009f, "0.9%" },
    { "mix", 0.29f, "29% D" },
    { "qv_q19_sc_amount", 0.0f, "0%" },
    { "qv_q19_sc_drive", 0.3f, "30%" },
    // Numbers with a unit.
    { "qv_q19_sc_level", -24.0f, "-24.0 dB" },
    { "qv_q19_sc_attack", 1.0f, "1.00 ms" },
    { "qv_q19_sc_release", 80.0f, "80 ms" },
    // The limiter: bare numbers, the release whole from 100 on with halves going to the even side.
    { "qv_q19_vslmtr_sldr", -18.0f, "-18.0" },
    { "qv_q19_vslmtrrls_sldr", 30.0f, "30.0" },
    { "qv_q19_vslmtrrls_sldr", 100.0f, "100" },
    { "qv_q19_vslmtrrls_sldr", 250.5f, "250" },
    { "qv_q19_vslmtrrls_sldr", 251.5f, "252" },
    // Named steps and switch labels.
    { "q19_vk3m_t517hpf", 2.0f, "Mid" },
    { "q19_vk3m_t517hpf", 4.0f, "High" },
    { "midside", 0.0f, "DI" },
    { "midside", 2.0f, "Side" },
    { "qv_q19_vslmtr_btn", 1.0f, "ON" },
    { "qv_q19_sc_source", 1.0f, "EXT" },
    { "lpbtn", 0.0f, "OFF" },
    { "lpbtn", 1.0f, "ON" },
    { "satorder", 1.0f, "Input" },
    { "bellbtn1", 0.0f, "Shelf" },
    { "revbtn", 1.0f, "Rev. B" },
    { "gcc", 0.0f, "OFF" },
    { "gcc", 1.0f, "ON" },
    { "qv_q19_infodump", 0.0f, "OFF" },
    { "qv_q19_infodump", 1.0f, "ON" },
};

struct TypedText
{
    const char* id;
    const char* text;
    float value;                    // the value the text stands for
    std::optional<float> heldValue = {}; // the value held before typing; the default when not given
};

// What typed texts set, in each kind of text, including texts that read as infinite or not a number.
const TypedText typedTexts[] {
    // Frequencies: only the first letter of the unit word counts, and only "k" scales.
    { "dilp", "1.5 kHz", 1500.0f },
    { "lpfreq", "2.5k", 2500.0f },
    { "hpfreq", "2500 Hz", 2500.0f },
    { "hpfreq", "500", 500.0f },
    { "sechpfreq", "12.5 kHz", 12500.0f },
    { "dilp", "1.5 MHz", 1.5f },
    // Gains in decibels; -100 dB and below is silence.
    { "outvol", "-6 dB", 0.50118723f },
    { "outvol", "6", 1.9952624f },
    { "trim", "-12 dB", 0.25118864f },
    { "outvolms", "-100", 0.0f },
    // Scales, percentages and the limiter.
    { "lpgain", "5", 1.0537322f },
    { "sechpgain", "4", -9.0f },
    { "classAB", "50", 0.5f },
    { "mix", "29% D", 0.29f },
    { "qv_q19_vslmtr_sldr", "6", -6.0f },
    { "qv_q19_vslmtr_sldr", "-6", -6.0f },
    { "qv_q19_vslmtrrls_sldr", "30 ms", 30.0f },
    { "qv_q19_vslmtrrls_sldr", "1,5", 15.0f },
    { "qv_q19_vslmtrrls_sldr", "-20", 20.0f },
    // Step labels in any case and spacing; numbers still work.
    { "midside", "side", 2.0f },
    { "midside", " MID ", 1.0f },
    { "midside", "Di", 0.0f, 2.0f },
    { "midside", "1", 1.0f },
    { "q19_vk3m_t517hpf", "M H", 3.0f },
    { "q19_vk3m_t517hpf", "Unknown", 0.0f },
    { "qv_q19_vslmtr_btn", "on", 1.0f },
    { "qv_q19_vslmtr_btn", "OFF", 0.0f, 1.0f },
    { "qv_q19_sc_source", "ext", 1.0f },
    // Switches: their labels, else any number but 0 is on; words that are not labels read as 0.
    { "phase", "on", 1.0f },
    { "phase", "o n", 1.0f },
    { "lpbtn", "off", 0.0f },
    { "phase", "2.5", 1.0f },
    { "lpbtn", "yes", 0.0f },
    { "lpbtn", "abc", 0.0f },
    { "revbtn", "rev. b", 1.0f },
    { "revbtn", "b", 0.0f, 1.0f },
    { "satorder", "INPUT", 1.0f },
    { "gcc", "1", 1.0f },
    { "gcc", "on", 1.0f },
    { "gcc", "", 0.0f, 1.0f },
    // Infinite and not-a-number texts keep the value held, except where a reader makes 0 of them.
    { "classAB", "inf", 0.3f, 0.3f },
    { "classAB", "nan", 0.3f, 0.3f },
    { "mix", "nan", 0.5f, 0.5f },
    { "midside", "inf", 2.0f, 2.0f },
    { "sechpgain", "nan", -3.0f, -3.0f },
    { "lpgain", "inf", 1.0f, 1.0f },
    { "qv_q19_vslmtr_sldr", "-inf", -6.0f, -6.0f },
    { "outvol", "inf", 2.0f, 2.0f },
    { "trim", "nan", 0.0f, 2.0f },
    { "dilp", "inf", 0.0f, 5000.0f },
    { "lpfreq", "nan", 0.0f, 500.0f },
    { "qv_q19_vslmtrrls_sldr", "inf", 0.0f, 100.0f },
    { "lpbtn", "nan", 1.0f, 0.0f },
    { "phase", "inf", 1.0f, 0.0f },
};

juce::String inQuotes (const juce::String& text) { return "\"" + text + "\""; }

CheckOutcome skipPlainNumberHost (const PluginUnderTest& plugin)
{
    return CheckOutcome::skip (plugin.format.getName() + " hosts write and read plain numbers themselves");
}
} // namespace

CheckOutcome checkShownTexts (const PluginUnderTest& plugin)
{
    if (! plugin.format.usesPluginValueTexts())
        return skipPlainNumberHost (plugin);

    const auto layout = plugin.layout();
    juce::StringArray problems;

    for (const auto& shown : shownTexts)
    {
        auto* parameter = plugin.findParameter (shown.id);

        if (parameter == nullptr)
        {
            problems.add (juce::String (shown.id) + " not published");
            continue;
        }

        const auto& expected = findExpectedParameter (layout, shown.id);
        const auto text = parameter->getText (hostPositionOf (expected, plugin.format.getScale(), shown.value), 1024);

        if (text != shown.text)
            problems.add (juce::String (shown.id) + " at " + juce::String (shown.value) + " shows " + inQuotes (text)
                          + " instead of " + inQuotes (shown.text));
    }

    return CheckOutcome::requireNone (problems);
}

CheckOutcome checkTypedTexts (const PluginUnderTest& plugin)
{
    if (! plugin.format.usesPluginValueTexts())
        return skipPlainNumberHost (plugin);

    const auto layout = plugin.layout();
    const auto scale = plugin.format.getScale();
    juce::StringArray problems;

    for (const auto& typed : typedTexts)
    {
        auto* parameter = plugin.findParameter (typed.id);

        if (parameter == nullptr)
        {
            problems.add (juce::String (typed.id) + " not published");
            continue;
        }

        const auto& expected = findExpectedParameter (layout, typed.id);
        parameter->setValueNotifyingHost (typed.heldValue ? hostPositionOf (expected, scale, *typed.heldValue)
                                                          : parameter->getDefaultValue());
        const auto position = parameter->getValueForText (typed.text);
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

        const auto expectedPosition = hostPositionOf (expected, scale, typed.value);

        if (std::abs (position - expectedPosition) > typedPositionTolerance)
            problems.add (juce::String (typed.id) + " reads " + inQuotes (typed.text) + " at " + juce::String (position, 6)
                          + " (" + inQuotes (parameter->getText (position, 1024)) + ") instead of "
                          + juce::String (expectedPosition, 6) + " (" + juce::String (typed.value) + ")");
    }

    return CheckOutcome::requireNone (problems);
}
