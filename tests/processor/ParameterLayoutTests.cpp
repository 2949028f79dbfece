/*
 * Checks the parameters a processor publishes against one hand-written table: ids, names, ranges,
 * defaults and, for the stepped floats, the labels hosts see. The parameterized tests build a
 * fresh processor for each wrapper type and walk its parameters by index, so a row's position is
 * part of what is checked. What varies by wrapper is the type name, the number of rows published
 * and the version hint of the last row. Two plain tests at the end compare the main-out ranges
 * with each other and the mirrors' start values with the table's defaults.
 */
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// Only boolean changes what is checked: floating and law rows go through the same comparisons.
enum class Kind { boolean, floating, law };

// The four range columns are compared for non-boolean rows only. A boolean row still needs its
// defaultValue, which is compared as it stands, without snapping.
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, skew, defaultValue;
};

// The powers are taken in single precision because the results are float bounds: p10 (-0.95f) is
// about 0.1122 and p10 (0.3f) about 1.9953, the two ends of the filter gain ranges.
float p10 (float e) { return std::pow (10.0f, e); }

// The published layout, in creation order (the 50th, "qv_q19_aax", only under some wrappers).
const std::vector<Row>& layoutTable()
{
    // Built once, on the first call, so the references handed out stay valid for the rest of the
    // run. A row's index is the parameter's index in the processor: inserting a row in the middle
    // shifts the expectation for those after it, and the conditional row has to stay last so that
    // a count of 49 simply stops before it.
    static const std::vector<Row> rows {
        { "qv_q19_infodump", "InfoDump", Kind::boolean, 0, 1, 1, 1, 0 },
        { "lpbtn", "LPF SW", Kind::boolean, 0, 1, 1, 1, 1 },
        { "dilp", "LPF", Kind::floating, 150, 40000, 0.5f, 0.5f, 20000 },
        { "hpbtn", "HPF SW", Kind::boolean, 0, 1, 1, 1, 1 },
        { "dihp", "HPF", Kind::floating, 15, 500, 1, 0.8f, 15 },
        { "classAB", "Sat", Kind::floating, 0, 1.5f, 0.00001f, 0.635f, 0.009f },
        { "qv_q19_sc_enable", "SC Enable", Kind::floating, 0, 1, 1, 1, 0 },
        { "qv_q19_sc_source", "SC Source", Kind::floating, 0, 1, 1, 1, 0 },
        { "qv_q19_sc_filter", "SC Filter", Kind::floating, 20, 2000, 1, 0.4f, 20 },
        { "qv_q19_sc_level", "SC Level", Kind::floating, -24, 24, 0.1f, 1, 0 },
        { "qv_q19_sc_attack", "SC Attack", Kind::floating, 0.1f, 50, 0.01f, 0.4f, 1 },
        { "qv_q19_sc_release", "SC Release", Kind::floating, 10, 500, 1, 0.5f, 80 },
        { "qv_q19_sc_amount", "SC Amount", Kind::floating, -1, 1, 0.01f, 1, 0.5f },
        { "qv_q19_sc_drive", "SC Drive", Kind::floating, 0, 1.5f, 0.001f, 1, 0.3f },
        { "q19_vk3m_t517hpf", "TX", Kind::floating, 0, 4, 1, 1, 1 },
        { "satorder", "Sat. @", Kind::boolean, 0, 1, 1, 1, 0 },
        { "outvol", "Main Out", Kind::law, 0.05011871f, 5.6234131f, 0.0000001f, 1, 1 },
        { "outvolms", "Main Out MS", Kind::law, 0.05011871f, 5.6234131f, 0.0000001f, 1, 1 },
        { "lshbtn", "Filter1 SW", Kind::boolean, 0, 1, 1, 1, 1 },
        { "qv_q19_lspeakRev_btn", "Rev Filter1 SW", Kind::boolean, 0, 1, 1, 1, 0 },
        { "lpgain", "Filter1 Gain", Kind::floating, p10 (-0.95f), p10 (0.3f), 0.001f, 1, 0.21589252f },
        { "lpfreq", "Filter1 Freq", Kind::floating, 40, 5000, 1, 0.5f, 133 },
        { "bellbtn1", "Filter1 Type", Kind::boolean, 0, 1, 1, 1, 0 },
        { "hshbtn", "Filter2 SW", Kind::boolean, 0, 1, 1, 1, 1 },
        { "qv_q19_hspeakRev_btn", "Rev Filter2 SW", Kind::boolean, 0, 1, 1, 1, 0 },
        { "hpgain", "Filter2 Gain", Kind::floating, p10 (-0.95f), p10 (0.3f), 0.001f, 1, 0.21589252f },
        { "hpfreq", "Filter2 Freq", Kind::floating, 150, 5000, 1, 1, 750 },
        { "bellbtn2", "Filter2 Type", Kind::boolean, 0, 1, 1, 1, 0 },
        { "midside", "Mode", Kind::floating, 0, 2, 1, 1, 0 },
        { "bypass", "Bypass", Kind::boolean, 0, 1, 1, 1, 0 },
        { "sechpbtn", "AIR SW", Kind::boolean, 0, 1, 1, 1, 0 },
        { "sechpgain", "AIR Gain", Kind::floating, -19, 6, 0.1f, 1, -19 },
        { "sechpfreq", "AIR Freq", Kind::floating, 5000, 16000, 10, 1, 5000 },
        { "mixms", "Mix MS", Kind::boolean, 0, 1, 1, 1, 0 },
        { "mix", "Mix", Kind::floating, 0, 1, 0.01f, 1, 0 },
        { "phase", "Phase", Kind::boolean, 0, 1, 1, 1, 0 },
        { "isobtn", "ISOL", Kind::boolean, 0, 1, 1, 1, 0 },
        { "involmsbtn", "Drive MS SW", Kind::boolean, 0, 1, 1, 1, 1 },
        { "trim", "Drive", Kind::floating, p10 (-0.6f), p10 (1.2f), 0.0000001f, 0.22f, 1 },
        { "trimraw", "Drive MS", Kind::floating, p10 (-0.6f), p10 (1.2f), 0.0000001f, 0.22f, 1 },
        { "revbtn", "Filter Rev", Kind::boolean, 0, 1, 1, 1, 0 },
        { "gcc", "GCC", Kind::boolean, 0, 1, 1, 1, 0 },
        { "outvolmsbtn", "Main Out MS SW", Kind::boolean, 0, 1, 1, 1, 1 },
        { "dualmonobtn", "Dual MONO", Kind::boolean, 0, 1, 1, 1, 0 },
        { "dualbtn", "Delta Btn", Kind::boolean, 0, 1, 1, 1, 0 },
        { "qv_q19_vslmtr_btn", "Limiter SW.", Kind::floating, 0, 1, 1, 1, 0 },
        { "qv_q19_vslmtr_sldr", "Limiter Threshold", Kind::floating, -18, 0, 0.1f, 1, 0 },
        { "qv_q19_vslmtrrls_sldr", "Limiter Rls", Kind::law, 1, 300, 0.1f, 0.2383570f, 30 },
        { "qv_q19_evensat_btn", "Class A SW", Kind::boolean, 0, 1, 1, 1, 1 },
        { "qv_q19_aax", "GR", Kind::floating, 0, 1, 0.001f, 1, 0 },
    };
    return rows;
}

// What one wrapper type is expected to report. With a parameterCount of 49 the loop ends at index
// 48, before the gain reduction row, so gainReductionVersionHint is then not read.
struct WrapperCase
{
    Wrapper wrapper;
    const char* description;
    int parameterCount;
    int gainReductionVersionHint;
};

class LayoutUnderWrapper : public testing::TestWithParam<WrapperCase> {};

juce::RangedAudioParameter* parameterOf (PluginProcessor& p, const char* id)
{
    return p.getValueTreeState().getParameter (id);
}
} // namespace

TEST_P (LayoutUnderWrapper, PublishesTheTableInCreationOrder)
{
    const auto& c = GetParam();
    auto processor = makeProcessor (c.wrapper);

    EXPECT_EQ (processor->getWrapperTypeName(), c.description);
    // Both sizes are asserted, not merely expected, because the loop below indexes the two lists
    // and the table up to parameterCount; with a wrong size it would compare rows with entries
    // that do not exist.
    ASSERT_EQ (processor->getParameters().size(), c.parameterCount);
    ASSERT_EQ (processor->getParameterIdList().size(), c.parameterCount);

    for (int i = 0; i < c.parameterCount; ++i)
    {
        const auto& row = layoutTable()[(size_t) i];
        SCOPED_TRACE (row.id);

        EXPECT_EQ (processor->getParameterIdList()[i], row.id);
        // getParameters() hands out base pointers, while the range is reached through the ranged
        // type. A failed cast must end the test before the pointer is used.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor->getParameters()[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_TRUE (parameter->getLabel().isEmpty());
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());

        const bool isGainReduction = juce::String (row.id) == "qv_q19_aax";
        // Rows carry hint 1 except the gain reduction one, whose hint depends on the wrapper: 2
        // under the two Audio Unit types, 1 under AAX and VST3.
        EXPECT_EQ (parameter->getVersionHint(), isGainReduction ? c.gainReductionVersionHint : 1);
        EXPECT_EQ (parameter->getCategory(), isGainReduction
                                                 ? juce::AudioProcessorParameter::compressorLimiterGainReductionMeter
                                                 : juce::AudioProcessorParameter::genericParameter);

        const auto& range = parameter->getNormalisableRange();
        // Compares the cast result with the kind, so it fails both ways: for a switch published as
        // a float and for a float published as a switch.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr, row.kind == Kind::boolean);
        if (row.kind != Kind::boolean)
        {
            EXPECT_FLOAT_EQ (range.start, row.start);
            EXPECT_FLOAT_EQ (range.end, row.end);
            EXPECT_FLOAT_EQ (range.interval, row.interval);
            EXPECT_NEAR (range.skew, row.skew, 1e-6f);
        }

        // The host sees the default on the parameter's grid: the filter gains' 0.21589252 lies between
        // two steps of 0.001 and shows as 0.21620184.
        const float published = row.kind == Kind::boolean ? row.defaultValue : range.snapToLegalValue (row.defaultValue);
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (parameter->getDefaultValue()), published);
        EXPECT_FLOAT_EQ (processor->getValueTreeState().getRawParameterValue (row.id)->load(), published);
    }
}

// A mode or switch kept as a float shows hosts its steps, so they offer a choice and step its
// automation; each step's position stands for the whole value it always stood for.
TEST_P (LayoutUnderWrapper, FloatModesAndSwitchesTellHostsTheirStepsAndOtherFloatsNone)
{
    // The index of a label is the whole value it stands for, so the order inside each list
    // matters: in midside, DI is 0, Mid is 1 and Side is 2.
    const std::map<juce::String, juce::StringArray> steppedLabels {
        { "qv_q19_sc_enable", { "OFF", "ON" } },         { "qv_q19_sc_source", { "INT", "EXT" } },
        { "q19_vk3m_t517hpf", { "Low", "LM", "Mid", "MH", "High" } }, { "midside", { "DI", "Mid", "Side" } },
        { "qv_q19_vslmtr_btn", { "OFF", "ON" } },
    };
    auto processor = makeProcessor (GetParam().wrapper);
    int steppedSeen = 0;

    for (auto* p : processor->getParameters())
    {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (p);
        if (parameter == nullptr)
            continue;

        const juce::AudioProcessorParameter& hosted = *parameter; // as hosts see it
        SCOPED_TRACE (parameter->getParameterID());
        const auto found = steppedLabels.find (parameter->getParameterID());

        if (found == steppedLabels.end())
        {
            EXPECT_FALSE (hosted.isDiscrete());
            EXPECT_EQ (hosted.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
            continue;
        }

        ++steppedSeen;
        const auto& labels = found->second;
        EXPECT_TRUE (hosted.isDiscrete());
        ASSERT_EQ (hosted.getNumSteps(), labels.size());

        for (int step = 0; step < labels.size(); ++step)
        {
            // Steps spread evenly over 0 to 1, the last one exactly on 1: with five labels step 1
            // sits at 0.25, which the range 0 to 4 turns back into 1.
            const auto position = (float) step / (float) (labels.size() - 1);
            EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (position), (float) step);
            EXPECT_EQ (hosted.getText (position, 1024), labels[step]);
        }
    }

    // Without this count a stepped parameter that was missing or no longer a float would be
    // skipped by the loop and the test would still pass.
    EXPECT_EQ (steppedSeen, (int) steppedLabels.size());
}

INSTANTIATE_TEST_SUITE_P (
    Wrappers, LayoutUnderWrapper,
    testing::Values (WrapperCase { Wrapper::wrapperType_AAX, "AAX", 50, 1 },
                     WrapperCase { Wrapper::wrapperType_VST3, "VST3", 50, 1 },
                     WrapperCase { Wrapper::wrapperType_AudioUnit, "AU", 50, 2 },
                     WrapperCase { Wrapper::wrapperType_AudioUnitv3, "AUv3", 50, 2 },
                     WrapperCase { Wrapper::wrapperType_LV2, "LV2", 49, 0 },
                     WrapperCase { Wrapper::wrapperType_Standalone, "Standalone", 49, 0 },
                     WrapperCase { Wrapper::wrapperType_VST, "VST", 49, 0 },
                     WrapperCase { Wrapper::wrapperType_Undefined, "Undefined", 49, 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });

TEST (ParameterLayout, MainOutParametersHaveEqualRangesFromSeparateLaws)
{
    auto processor = makeProcessor();
    const auto& a = parameterOf (*processor, "outvol")->getNormalisableRange();
    const auto& b = parameterOf (*processor, "outvolms")->getNormalisableRange();

    // 0.0625 is a sixteenth, exact in binary, so the sum meets 1.0 without drift and both ends are
    // among the 17 positions compared.
    for (float p = 0.0f; p <= 1.0f; p += 0.0625f)
        EXPECT_EQ (a.convertFrom0to1 (p), b.convertFrom0to1 (p)) << "position " << p;
}

TEST (ParameterLayout, MirrorsStartAtTheTablesDefaults)
{
    const ParameterMirrors mirrors;
    for (const auto& row : layoutTable())
    {
        // Rows without a mirror are passed over. The start value is compared with the table's own
        // figure, not with the snapped one the layout test expects, so a mirror of a filter gain
        // would have to start at 0.21589252 and not at 0.2162018.
        if (const auto* mirror = mirrors.find (row.id))
        {
            EXPECT_EQ (mirror->load(), row.defaultValue) << row.id;
        }
    }
}
