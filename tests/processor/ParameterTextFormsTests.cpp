/*
 * Checks both directions between parameter values and the texts that hosts show or users type. The
 * number readers and writers come first, then the text forms, called directly with no range in the
 * way, and last the real parameters, where a typed text also passes through the parameter's range
 * and grid. A text can therefore read one way in a form and land elsewhere on a parameter: an
 * empty frequency reads as 0 and becomes 40 on lpfreq. Apart from one check of switch labels under
 * LV2, the parameters are those of a VST3 processor.
 */
#include "processor/ParameterTextForms.h"
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace
{
using namespace ParameterTextForms;

const float infinity = std::numeric_limits<float>::infinity();
const float unreadableValue = std::numeric_limits<float>::quiet_NaN();
// With gainHigh, the ends of the filter gain ranges, about 0.1122 and 1.9953: the values shown as
// 0.00 and 10.00 on the scale of ten.
const float gainLow = std::pow (10.0f, -0.95f);
const float gainHigh = std::pow (10.0f, 0.3f);

juce::String repeated (const char* text, int times) { return juce::String::repeatedString (text, times); }

// The texts hosts see: every parameter reached by id through a VST3 processor, which publishes all 50.
class ParameterTexts : public testing::Test
{
protected:
    // Throws because a reference cannot be null: a misspelt id then fails its own test with a
    // message, and the other tests still run.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor->getValueTreeState().getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    // The value goes through the 0 to 1 position, and so onto the grid, before it is written:
    // lpgain at 0.21589252 becomes 0.2162018, which is 0.104 above the bottom of a span of 1.883
    // and shows as 0.55.
    juce::String shown (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        return p.getText (p.convertTo0to1 (value), 1024);
    }

    // The reverse of shown(): an ordinary number from the reader is clamped and snapped by the
    // range, so the result is a value the parameter can really hold.
    float typed (const juce::String& id, const juce::String& text)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }

    // Gives an expected value the same snapping that typed() applies, so a table may list a figure
    // that lies between two steps.
    float legal (const juce::String& id, float value) { return parameter (id).getNormalisableRange().snapToLegalValue (value); }

    std::unique_ptr<PluginProcessor> processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
};

// The switches labelled ON and OFF. The other four booleans, satorder, bellbtn1, bellbtn2 and
// revbtn, have labels of their own and are listed apart in the tests, so a new switch has to join
// one of the groups to be covered.
const char* const onOffSwitches[] = { "lpbtn", "hpbtn", "lshbtn", "qv_q19_lspeakRev_btn", "hshbtn",
                                      "qv_q19_hspeakRev_btn", "bypass", "sechpbtn", "mixms", "phase", "isobtn",
                                      "involmsbtn", "outvolmsbtn", "dualmonobtn", "dualbtn", "qv_q19_evensat_btn",
                                      "gcc", "qv_q19_infodump" };

const char* const steppedParameters[] = { "qv_q19_sc_enable", "qv_q19_sc_source", "q19_vk3m_t517hpf", "midside",
                                          "qv_q19_vslmtr_btn" };

struct ShownCase
{
    const char* id;
    float value;
    const char* text;
};

struct TypedCase
{
    const char* id;
    const char* text;
    float value;
};
} // namespace

//==============================================================================
TEST (NumberTexts, ReadTheNumberAtTheStartOfATextAndStopAtTheFirstMisfit)
{
    struct Case
    {
        juce::String text;
        double value;
    };

    // Leading white space is skipped and reading ends at the first character that cannot continue
    // a number. An exponent without digits is dropped, so 1e and 1e+ give 1; a comma ends the
    // number, so 1,5 gives 1; a sign must touch its digits, so - 6 gives 0. In the last case the
    // 2000 zeros and the exponent have to be combined before either is judged too large: 10^2000
    // times 10^-1995 is 1e5.
    const Case cases[] = {
        { "  12.5abc", 12.5 }, { "\t7", 7.0 }, { "-3e2", -300.0 }, { "+4", 4.0 }, { ".5", 0.5 }, { "5.", 5.0 },
        { "2E-3", 0.002 }, { "1e", 1.0 }, { "1e+", 1.0 }, { "1,5", 1.0 }, { "0x10", 0.0 }, { "abc", 0.0 },
        { "", 0.0 }, { "-", 0.0 }, { ".", 0.0 }, { "- 6", 0.0 }, { "in", 0.0 },
        { "inf", INFINITY }, { "iNF", INFINITY }, { "-Inf", -INFINITY }, { "+infinity", INFINITY },
        { "1e999", INFINITY }, { "-1e999", -INFINITY }, { "1e-999", 0.0 },
        // Beyond what a fixed-size exponent or digit count can hold: still the right magnitude.
        { "1e99999999999999999999", INFINITY }, { "1e-99999999999999999999", 0.0 },
        { "1" + repeated ("0", 400), INFINITY }, { "0." + repeated ("0", 400) + "1", 0.0 },
        { "1" + repeated ("0", 2000) + "e-1995", 1e5 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readNumber (c.text), c.value) << c.text.substring (0, 40);

    // Kept out of the table because NaN is not equal to itself, so EXPECT_EQ would fail on a right
    // answer.
    for (const auto* text : { "nan", "NaN", "-nan", " nAn5" })
        EXPECT_TRUE (std::isnan (readNumber (text))) << text;
}

TEST (NumberTexts, WriteFixedAndGeneralNotation)
{
    EXPECT_EQ (toFixed (-0.04, 1), "-0.0");
    EXPECT_EQ (toFixed (1234.5678, 2), "1234.57");
    EXPECT_EQ (toFixed (7.0, 2), "7.00");
    EXPECT_EQ (toFixed (250.0, 0), "250");

    // General notation keeps six significant digits and drops trailing zeros. The exponent is
    // chosen after rounding: 999999.7 rounds to 1000000, which needs seven digits and so becomes
    // 1e+06, while 123456.7 still fits as 123457.
    const std::pair<double, const char*> general[] = {
        { 133.0, "133" },   { 0.437, "0.437" },     { 28.9999999, "29" },  { 1e6, "1e+06" }, { 1e-5, "1e-05" },
        { 123456.7, "123457" }, { 999999.7, "1e+06" }, { 0.0001, "0.0001" }, { -2.5, "-2.5" },
    };
    for (const auto& [x, text] : general)
        EXPECT_EQ (toGeneral (x), text) << x;
}

TEST (FrequencyFromText, ScalesOnlyByTheFirstLetterOfTheUnitWord)
{
    // A unit word beginning with k, in either case, multiplies by 1000. An M does not, so 1.5 MHz
    // stays 1.5, and neither does a k split from its hz, as in 12 k hz. Infinity and NaN give 0
    // here, unlike readNumber, which passes them on.
    const std::pair<const char*, double> cases[] = {
        { "2.5 kHz", 2500.0 }, { "2.5k", 2500.0 }, { "2500 Hz", 2500.0 }, { "2500hz", 2500.0 }, { "800", 800.0 },
        { "  20 KHZ ", 20000.0 }, { "", 0.0 }, { "kHz", 0.0 }, { "12 k hz", 12.0 }, { "1.5 MHz", 1.5 },
        { "1e3", 1000.0 }, { "inf", 0.0 }, { "nan", 0.0 }, { "-inf", 0.0 },
    };

    for (const auto& [text, value] : cases)
        EXPECT_EQ (frequencyFromText (text), value) << text;
}

TEST (DecibelsToText, WritesTwoDecimalsAndAPlainZero)
{
    // Rounding to two decimals decides what counts as zero: 0.004 and -0.004 both become 0 dB,
    // without decimals or a sign, while 0.005001 rounds up to 0.01 dB.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0 dB" },          { -0.0, "0 dB" },          { -0.004, "0 dB" },       { 0.004, "0 dB" },
        { -6.0206, "-6.02 dB" }, { 24.0, "24.00 dB" },     { -100.0, "-100.00 dB" }, { 0.005001, "0.01 dB" },
    };

    for (const auto& [decibels, text] : cases)
        EXPECT_EQ (decibelsToText (decibels), text) << decibels;
}

//==============================================================================
// Values the parameters' grids cannot hold, given straight to the forms.
TEST (TextForms, WriteValuesBetweenGridSteps)
{
    // The forms round in different ways. releaseTime writes one decimal below 100 and whole
    // numbers above, with halves going to the even neighbour: 250.5 gives 250 and 251.5 gives 252.
    // bipolarPercent shows -0.004 as a plain 0% but -0.006 as -0.6%. labels needs more than 0.5
    // for ON, so 0.5 itself and NaN show OFF. gainInDecibels shows -100 dB for zero and negative
    // gains, which have no logarithm.
    const std::tuple<TextForm, float, const char*> cases[] = {
        { numberWithUnit (Notation::oneDecimal, " dB"), -0.04f, "-0.0 dB" },
        { bipolarPercent(), 3e-6f, "0%" },
        { bipolarPercent(), -3e-6f, "0%" },
        { bipolarPercent(), -0.004f, "0%" },
        { bipolarPercent(), -0.006f, "-0.6%" },
        { releaseTime(), 99.94f, "99.9" },
        { releaseTime(), 299.7f, "300" },
        { releaseTime(), 250.5f, "250" },
        { releaseTime(), 251.5f, "252" },
        { namedSteps ({ "Low", "LM", "Mid", "MH", "High" }), 2.5f, "Unknown" },
        { namedSteps ({ "DI", "Mid", "Side" }), unreadableValue, "Unknown" },
        { labels ("ON", "OFF"), 0.5f, "OFF" },
        { labels ("ON", "OFF"), 0.51f, "ON" },
        { labels ("ON", "OFF"), unreadableValue, "OFF" },
        // The kilohertz figure of the one-decimal form is divided in single precision: 1.05f lies below 1.05.
        { frequencyOneDecimal(), 1050.0f, "1.0 kHz" },
        { frequencyOneDecimal(), 999.96f, "1000.0 Hz" },
        // The whole-hertz form divides in double, so its kilohertz figure is that of the exact value.
        { frequencyWholeHertz(), 1065.0f, "1.06 kHz" },
        { frequencyWholeHertz(), 999.0f, "999 Hz" },
        { gainInDecibels(), 0.0f, "-100.00 dB" },
        { gainInDecibels(), -1.0f, "-100.00 dB" },
        { percent (Notation::general, "% D"), 0.29f, "29% D" },
    };

    for (const auto& [form, value, text] : cases)
        EXPECT_EQ (form.valueToText (value, 1024), text) << value;
}

// What each reader returns, before the parameter's range snaps it; rounding is single precision.
TEST (TextForms, ReadTypedTextsToTheExactFloat)
{
    // gainInDecibels takes 10^(dB/20), so 6 gives 1.9952624, and returns 0 from -100 down.
    // scaleOfTen spreads 0 to 10 linearly over its bounds: 4 on -19 to 6 is -19 + 0.4 * 25 = -9.
    // thresholdBelowZero reads 6 and -6 alike as -6. releaseTime keeps digits and points only,
    // which turns 1,5 into 15 and -20 into 20. namedSteps matches a label without regard to case,
    // or else takes a number. For the text on, labels gives 0 where labelsOrNumber gives 1.
    const std::tuple<TextForm, const char*, float> cases[] = {
        { gainInDecibels(), "6", 1.9952624f },
        { gainInDecibels(), "-12", 0.25118864f },
        { gainInDecibels(), "24 dB", 15.848933f },
        { gainInDecibels(), "", 1.0f },
        { gainInDecibels(), "-99.9", std::pow (10.0f, -99.9f * 0.05f) },
        { gainInDecibels(), "-100", 0.0f },
        { gainInDecibels(), "-150", 0.0f },
        { gainInDecibels(), "nan", 0.0f },
        { gainInDecibels(), "inf", infinity },
        { scaleOfTen (gainLow, gainHigh), "5", 1.0537322f },
        { scaleOfTen (gainLow, gainHigh), "0", gainLow },
        { scaleOfTen (-19.0f, 6.0f), "4", -9.0f },
        { scaleOfTen (-19.0f, 6.0f), "7.6", 0.0f },
        { percent (Notation::oneDecimal, "%"), "50", 0.5f },
        { percent (Notation::general, "% D"), "29% D", 0.29f },
        { thresholdBelowZero(), "6", -6.0f },
        { thresholdBelowZero(), "-6", -6.0f },
        { thresholdBelowZero(), "-inf", -infinity },
        { releaseTime(), "30 ms", 30.0f },
        { releaseTime(), "1.5 s", 1.5f },
        { releaseTime(), "1,5", 15.0f },
        { releaseTime(), "-20", 20.0f },
        { releaseTime(), "inf", 0.0f },
        { releaseTime(), "nan", 0.0f },
        { frequencyWholeHertz(), "2.5 kHz", 2500.0f },
        { namedSteps ({ "Low", "LM", "Mid", "MH", "High" }), "mid", 2.0f },
        { namedSteps ({ "Low", "LM", "Mid", "MH", "High" }), "  MID ", 2.0f },
        { namedSteps ({ "Low", "LM", "Mid", "MH", "High" }), "Unknown", 0.0f },
        { namedSteps ({ "Low", "LM", "Mid", "MH", "High" }), "3", 3.0f },
        { labelsOrNumber ("ON", "OFF"), " on ", 1.0f },
        { labelsOrNumber ("ON", "OFF"), "Off", 0.0f },
        { labelsOrNumber ("ON", "OFF"), "2", 2.0f },
        { labels ("ON", "OFF"), "on", 0.0f },
    };

    for (const auto& [form, text, value] : cases)
        EXPECT_EQ (form.textToValue (text), value) << text;
}

//==============================================================================
TEST_F (ParameterTexts, EveryParameterShowsItsValueInItsOwnUnits)
{
    // Values are in the parameter's own units, and the texts can be worked out by hand: AIR Gain
    // at 0 is 19 of 25 dB up its range, hence 7.60 of 10; Main Out MS at 0.5 is 20 log10 (0.5),
    // hence -6.02 dB.
    const ShownCase cases[] = {
        { "qv_q19_infodump", 1, "ON" },       { "qv_q19_infodump", 0, "OFF" },
        { "lpbtn", 1, "ON" },                 { "lpbtn", 0, "OFF" },
        { "dilp", 150, "150.0 Hz" },          { "dilp", 999.5f, "999.5 Hz" },
        { "dilp", 1000, "1.0 kHz" },          { "dilp", 20000, "20.0 kHz" },
        { "hpbtn", 1, "ON" },                 { "dihp", 15, "15.0 Hz" },
        { "dihp", 500, "500.0 Hz" },          { "classAB", 0.009f, "0.9%" },
        { "classAB", 1.5f, "150.0%" },        { "qv_q19_sc_enable", 1, "ON" },
        { "qv_q19_sc_enable", 0, "OFF" },     { "qv_q19_sc_source", 1, "EXT" },
        { "qv_q19_sc_source", 0, "INT" },     { "qv_q19_sc_filter", 20, "20 Hz" },
        { "qv_q19_sc_filter", 2000, "2000 Hz" }, { "qv_q19_sc_level", 0, "0.0 dB" },
        { "qv_q19_sc_level", -24, "-24.0 dB" }, { "qv_q19_sc_attack", 1, "1.00 ms" },
        { "qv_q19_sc_attack", 0.1f, "0.10 ms" }, { "qv_q19_sc_release", 80, "80 ms" },
        { "qv_q19_sc_amount", 0.5f, "50%" },  { "qv_q19_sc_amount", 0, "0%" },
        { "qv_q19_sc_amount", -1, "-100%" },  { "qv_q19_sc_drive", 0.3f, "30%" },
        { "q19_vk3m_t517hpf", 0, "Low" },     { "q19_vk3m_t517hpf", 1, "LM" },
        { "q19_vk3m_t517hpf", 2, "Mid" },     { "q19_vk3m_t517hpf", 3, "MH" },
        { "q19_vk3m_t517hpf", 4, "High" },    { "satorder", 1, "Input" },
        { "satorder", 0, "Output" },          { "outvol", 1, "0 dB" },
        { "outvol", 0.05011871f, "-26.00 dB" }, { "outvol", 5.6234131f, "15.00 dB" },
        { "outvolms", 0.5f, "-6.02 dB" },     { "lshbtn", 1, "ON" },
        { "qv_q19_lspeakRev_btn", 1, "ON" },  { "lpgain", 0.21589252f, "0.55" },
        { "lpgain", gainLow, "0.00" },        { "lpgain", gainHigh, "10.00" },
        { "lpfreq", 133, "133 Hz" },          { "lpfreq", 1000, "1.00 kHz" },
        { "lpfreq", 5000, "5.00 kHz" },       { "bellbtn1", 1, "Bell" },
        { "bellbtn1", 0, "Shelf" },           { "hshbtn", 0, "OFF" },
        { "qv_q19_hspeakRev_btn", 0, "OFF" }, { "hpgain", 0.21589252f, "0.55" },
        { "hpfreq", 750, "750 Hz" },          { "hpfreq", 1000, "1.00 kHz" },
        { "bellbtn2", 1, "Bell" },            { "midside", 0, "DI" },
        { "midside", 1, "Mid" },              { "midside", 2, "Side" },
        { "bypass", 1, "ON" },                { "sechpbtn", 1, "ON" },
        { "sechpgain", -19, "0.00" },         { "sechpgain", 6, "10.00" },
        { "sechpgain", 0, "7.60" },           { "sechpfreq", 5000, "5.00 kHz" },
        { "sechpfreq", 16000, "16.00 kHz" },  { "mixms", 1, "ON" },
        { "mix", 0.29f, "29% D" },            { "mix", 0, "0% D" },
        { "mix", 1, "100% D" },               { "phase", 1, "ON" },
        { "isobtn", 1, "ON" },                { "involmsbtn", 1, "ON" },
        { "trim", 1, "0 dB" },                { "trim", 15.848933f, "24.00 dB" },
        { "trim", 0.5f, "-6.02 dB" },         { "trimraw", 1, "0 dB" },
        { "revbtn", 1, "Rev. B" },            { "revbtn", 0, "Rev. A" },
        { "gcc", 1, "ON" },                   { "outvolmsbtn", 1, "ON" },
        { "gcc", 0, "OFF" },
        { "dualmonobtn", 1, "ON" },           { "dualbtn", 1, "ON" },
        { "qv_q19_vslmtr_btn", 1, "ON" },     { "qv_q19_vslmtr_btn", 0, "OFF" },
        { "qv_q19_vslmtr_sldr", -6, "-6.0" }, { "qv_q19_vslmtr_sldr", 0, "0.0" },
        { "qv_q19_vslmtrrls_sldr", 30, "30.0" }, { "qv_q19_vslmtrrls_sldr", 1, "1.0" },
        { "qv_q19_vslmtrrls_sldr", 100, "100" }, { "qv_q19_vslmtrrls_sldr", 299.7f, "300" },
        { "qv_q19_evensat_btn", 1, "ON" },    { "qv_q19_aax", 0.5f, "0.5" },
        { "qv_q19_aax", 0.123f, "0.123" },    { "qv_q19_aax", 0, "0" },
    };

    std::set<juce::String> covered;
    for (const auto& c : cases)
    {
        EXPECT_EQ (shown (c.id, c.value), c.text) << c.id << " at " << c.value;
        covered.insert (c.id);
    }

    // Each published id must appear in the table above, so a parameter added to the layout fails
    // here until its text has a case.
    for (const auto& id : processor->getParameterIdList())
        EXPECT_EQ (covered.count (id), 1u) << id << " has no case";
}

TEST_F (ParameterTexts, TypedValuesLandOnTheParametersGrid)
{
    // Several texts read outside the range and end at its edge: an empty text or a bare kHz reads
    // 0 and gives the 40 Hz minimum of lpfreq, 1.5 MHz reads 1.5 and gives the 150 Hz minimum of
    // hpfreq, and -100 on outvol reads a gain of 0 and gives the lowest gain, 0.05011871.
    const TypedCase cases[] = {
        { "dilp", "1.5 kHz", 1500 },          { "dihp", "120hz", 120 },
        { "lpfreq", "2.5 kHz", 2500 },        { "lpfreq", "2.5k", 2500 },
        { "lpfreq", "2500 Hz", 2500 },        { "lpfreq", "800", 800 },
        { "lpfreq", "", 40 },                 { "lpfreq", "kHz", 40 },
        { "hpfreq", "1.5 MHz", 150 },         { "sechpfreq", "12.34k", 12340 },
        { "outvol", "6", 1.9952624f },        { "outvolms", "-12", 0.25118864f },
        { "outvol", "-100", 0.05011871f },    { "trim", "-12", 0.25118864f },
        { "trimraw", "20 dB", 10.0f },        { "lpgain", "5", 1.0537322f },
        { "hpgain", "0", gainLow },           { "sechpgain", "4", -9 },
        { "classAB", "50", 0.5f },            { "classAB", "0.9%", 0.009f },
        { "mix", "29% D", 0.29f },            { "qv_q19_sc_filter", "100 Hz", 100 },
        { "qv_q19_sc_level", "-3.5 dB", -3.5f }, { "qv_q19_sc_attack", "10 ms", 10 },
        { "qv_q19_sc_release", "200", 200 },  { "qv_q19_sc_amount", "-50%", -0.5f },
        { "qv_q19_sc_drive", "120%", 1.2f },  { "qv_q19_sc_enable", "O n", 1 },
        { "qv_q19_sc_enable", "1", 1 },       { "qv_q19_sc_source", "ext", 1 },
        { "qv_q19_sc_source", "INT", 0 },     { "qv_q19_vslmtr_sldr", "6", -6 },
        { "qv_q19_vslmtr_sldr", "-6", -6 },   { "qv_q19_vslmtrrls_sldr", "30 ms", 30 },
        { "qv_q19_vslmtrrls_sldr", "1.5 s", 1.5f }, { "qv_q19_vslmtrrls_sldr", "1,5", 15 },
        { "qv_q19_vslmtrrls_sldr", "-20", 20 }, { "q19_vk3m_t517hpf", "mid", 2 },
        { "q19_vk3m_t517hpf", "  MID  ", 2 }, { "q19_vk3m_t517hpf", "M H", 3 },
        { "q19_vk3m_t517hpf", "3", 3 },       { "q19_vk3m_t517hpf", "Unknown", 0 },
        { "midside", "side", 2 },             { "midside", "Di", 0 },
        { "midside", "1", 1 },                { "qv_q19_vslmtr_btn", "on", 1 },
        { "qv_q19_vslmtr_btn", " OFF ", 0 },  { "qv_q19_vslmtr_btn", "o n", 1 },
        { "qv_q19_aax", "0.25", 0.25f },
    };

    // The value has been to a 0 to 1 position and back in single precision, so the tolerance grows
    // with it: about 0.0123 at 12340, and 1e-6 for magnitudes up to 1.
    for (const auto& c : cases)
        EXPECT_NEAR (typed (c.id, c.text), legal (c.id, c.value), 1e-6f * std::max (1.0f, std::abs (c.value)))
            << c.id << " typed " << c.text;
}

TEST_F (ParameterTexts, SwitchesReadTheirLabelsThenANumber)
{
    // A text that matches no label is read as a number: yes and abc give 0 and so OFF, while 2.5
    // gives ON. Infinity and NaN also switch on. Matching ignores case and spaces, so o n is ON.
    const std::pair<const char*, bool> onOffTexts[] = {
        { "on", true },   { "ON", true },  { "o n", true }, { "off", false }, { "1", true },  { "2.5", true },
        { "0", false },   { "yes", false }, { "abc", false }, { "", false },   { "nan", true }, { "inf", true },
    };
    for (const auto* id : onOffSwitches)
        for (const auto& [text, on] : onOffTexts)
            EXPECT_EQ (typed (id, text), on ? 1.0f : 0.0f) << id << " typed " << text;

    // A label has to match as a whole, apart from case and spaces: REV.B is Rev. B, but b alone is
    // no label, reads as the number 0 and gives off.
    const std::tuple<const char*, const char*, bool> labelled[] = {
        { "revbtn", "rev. b", true },    { "revbtn", "REV.B", true },    { "revbtn", "b", false },
        { "revbtn", "Rev. A", false },   { "satorder", "INPUT", true },  { "satorder", "output", false },
        { "bellbtn1", "bell", true },    { "bellbtn2", "S H E L F", false },
    };
    for (const auto& [id, text, on] : labelled)
        EXPECT_EQ (typed (id, text), on ? 1.0f : 0.0f) << id << " typed " << text;
}

// An LV2 host knows a switch's states only by the labels of the plug-in's description.
TEST (LV2Texts, EverySwitchNamesBothOfItsStates)
{
    const auto processor = makeProcessor (juce::AudioProcessor::wrapperType_LV2);
    for (auto* parameter : processor->getParameters())
    {
        if (! parameter->isBoolean())
            continue;

        // Positions 1 and 0 are the two states. An empty or shared label would leave them
        // indistinguishable to the host.
        const auto on = parameter->getText (1.0f, 1024), off = parameter->getText (0.0f, 1024);
        EXPECT_TRUE (on.isNotEmpty() && off.isNotEmpty() && on != off) << parameter->getName (64);
    }

    EXPECT_EQ (processor->getValueTreeState().getParameter ("gcc")->getText (1.0f, 1024), "ON");
    EXPECT_EQ (processor->getValueTreeState().getParameter ("qv_q19_infodump")->getText (0.0f, 1024), "OFF");
}

TEST_F (ParameterTexts, TypedInfinityOrNotANumberKeepsReadsZeroOrSwitchesOnAsEachParameterSays)
{
    // How a parameter answers inf and nan. keepsValue gives the current position for both,
    // readsZero the position of 0 for both, and switchesOn position 1 for both. The remaining one
    // is for the gains typed in decibels: their form returns infinity for inf, which keeps the
    // current position, but 0 for nan, which gives the position of 0.
    enum class Reading { keepsValue, readsZero, keepsInfinityZeroesNotANumber, switchesOn };

    std::vector<std::pair<juce::String, Reading>> cases;
    for (const auto* id : { "classAB", "qv_q19_sc_enable", "qv_q19_sc_source", "qv_q19_sc_filter", "qv_q19_sc_level",
                            "qv_q19_sc_attack", "qv_q19_sc_release", "qv_q19_sc_amount", "qv_q19_sc_drive",
                            "q19_vk3m_t517hpf", "lpgain", "hpgain", "midside", "sechpgain", "mix",
                            "qv_q19_vslmtr_btn", "qv_q19_vslmtr_sldr" })
        cases.emplace_back (id, Reading::keepsValue);
    for (const auto* id : { "dilp", "dihp", "lpfreq", "hpfreq", "sechpfreq", "qv_q19_vslmtrrls_sldr" })
        cases.emplace_back (id, Reading::readsZero);
    for (const auto* id : { "trim", "trimraw", "outvol", "outvolms" })
        cases.emplace_back (id, Reading::keepsInfinityZeroesNotANumber);
    for (const auto* id : onOffSwitches)
        cases.emplace_back (id, Reading::switchesOn);
    for (const auto* id : { "satorder", "bellbtn1", "bellbtn2", "revbtn" })
        cases.emplace_back (id, Reading::switchesOn);

    for (const auto& [id, reading] : cases)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (0.7f); // away from the default and from the position of 0
        // Read back rather than taken as 0.7, because a stepped parameter moves to its nearest
        // step: 0.7 on 0 to 4 is 2.8, which becomes 3 and position 0.75.
        const float current = p.getValue();
        // Where 0 lies below the range, as for the frequencies and the linear gains, this is the
        // position of the lower end.
        const float zero = p.convertTo0to1 (0.0f);

        const float forInfinity = reading == Reading::readsZero ? zero : reading == Reading::switchesOn ? 1.0f : current;
        const float forNotANumber = reading == Reading::keepsValue ? current : reading == Reading::switchesOn ? 1.0f : zero;

        // If the two positions were equal, keeping the value and reading zero would give the same
        // result and the checks below could not tell them apart.
        ASSERT_NE (current, zero) << id;
        EXPECT_EQ (p.getValueForText ("inf"), forInfinity) << id;
        EXPECT_EQ (p.getValueForText ("nan"), forNotANumber) << id;
    }
}

TEST_F (ParameterTexts, OnlyTheFiveSteppedParametersReadLabelsWithSpacesInside)
{
    const TypedCase spacedLabels[] = {
        { "qv_q19_sc_enable", "O n", 1 }, { "qv_q19_sc_source", "e X t", 1 }, { "q19_vk3m_t517hpf", "m H", 3 },
        { "midside", "S i D e", 2 },     { "qv_q19_vslmtr_btn", "o  N", 1 },
    };
    for (const auto& c : spacedLabels)
        EXPECT_EQ (typed (c.id, c.text), c.value) << c.id;

    const std::set<juce::String> stepped (std::begin (steppedParameters), std::end (steppedParameters));

    for (auto* p : processor->getParameters())
    {
        // Switches give null here and are left out: their labels are read with spaces inside too,
        // as the switch test shows.
        juce::RangedAudioParameter* ranged = dynamic_cast<juce::AudioParameterFloat*> (p);
        // The release reader drops every character but digits and points, so it reads spaced texts anyway.
        if (ranged == nullptr || stepped.count (ranged->getParameterID()) > 0
            || ranged->getParameterID() == "qv_q19_vslmtrrls_sldr")
            continue;

        const auto label = ranged->getText (0.37f, 1024);
        juce::String spaced;
        // Puts a space after each character, which cuts a number short: mix at 0.37 shows 37% D,
        // and its spaced form starts with 3 7, reads as 3 and gives 0.03 instead of 0.37.
        for (auto c = label.getCharPointer(); ! c.isEmpty(); ++c)
            spaced << juce::String::charToString (*c) << " ";

        EXPECT_NE (ranged->getValueForText (spaced), ranged->getValueForText (label))
            << ranged->getParameterID() << " read " << spaced;
    }
}
