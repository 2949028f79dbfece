#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
float pow10f (float exponent) { return std::pow (10.0f, exponent); }

bool wrapperHasGainReductionParameter (const juce::String& wrapperTypeName)
{
    for (const auto* name : { "AAX", "VST3", "AU", "AUv3" })
        if (wrapperTypeName.equalsIgnoreCase (name))
            return true;
    return false;
}

bool isAudioUnitWrapper (const juce::String& wrapperTypeName)
{
    return wrapperTypeName.equalsIgnoreCase ("AU") || wrapperTypeName.equalsIgnoreCase ("AUv3");
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    using namespace ParamIDs;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto& m = mirrors;

    const float gainLow = pow10f (-0.95f), gainHigh = pow10f (0.3f);
    const float driveLow = pow10f (-0.6f), driveHigh = pow10f (1.2f);

    addBoolParameter (layout, infoDump, "InfoDump", nullptr, {}, {});
    addBoolParameter (layout, lpbtn, "LPF SW", m.find (lpbtn), {}, {});
    addFloatParameter (layout, dilp, "LPF", m.find (dilp), 150.0f, 40000.0f, 0.5f, 0.5f, {}, {}, 1);
    addBoolParameter (layout, hpbtn, "HPF SW", m.find (hpbtn), {}, {});
    addFloatParameter (layout, dihp, "HPF", m.find (dihp), 15.0f, 500.0f, 1.0f, 0.8f, {}, {}, 1);
    addFloatParameter (layout, classAB, "Sat", m.find (classAB), 0.0f, 1.5f, 0.00001f, 0.635f, {}, {}, 1);
    addFloatParameter (layout, scEnable, "SC Enable", m.find (scEnable), 0.0f, 1.0f, 1.0f, 1.0f, {}, {}, 1);
    addFloatParameter (layout, scSource, "SC Source", m.find (scSource), 0.0f, 1.0f, 1.0f, 1.0f, {}, {}, 1);
    addFloatParameter (layout, scFilter, "SC Filter", m.find (scFilter), 20.0f, 2000.0f, 1.0f, 0.4f, {}, {}, 1);
    addFloatParameter (layout, scLevel, "SC Level", m.find (scLevel), -24.0f, 24.0f, 0.1f, 1.0f, {}, {}, 1);
    addFloatParameter (layout, scAttack, "SC Attack", m.find (scAttack), 0.1f, 50.0f, 0.01f, 0.4f, {}, {}, 1);
    addFloatParameter (layout, scRelease, "SC Release", m.find (scRelease), 10.0f, 500.0f, 1.0f, 0.5f, {}, {}, 1);
    addFloatParameter (layout, scAmount, "SC Amount", m.find (scAmount), -1.0f, 1.0f, 0.01f, 1.0f, {}, {}, 1);
    addFloatParameter (layout, scDrive, "SC Drive", m.find (scDrive), 0.0f, 1.5f, 0.001f, 1.0f, {}, {}, 1);
    addFloatParameter (layout, tx, "TX", m.find (tx), 0.0f, 4.0f, 1.0f, 1.0f, {}, {}, 1);
    addBoolParameter (layout, satorder, "Sat. @", m.find (satorder), {}, {});
    addLawParameter (layout, outvol, "Main Out", m.find (outvol), MainOutLaw::makeRange(), {}, {});
    addLawParameter (layout, outvolms, "Main Out MS", m.find (outvolms), MainOutLaw::makeRange(), {}, {});
    addBoolParameter (layout, lshbtn, "Filter1 SW", m.find (lshbtn), {}, {});
    addBoolParameter (layout, lspeakRev, "Rev Filter1 SW", m.find (lspeakRev), {}, {});
    addFloatParameter (layout, lpgain, "Filter1 Gain", m.find (lpgain), gainLow, gainHigh, 0.001f, 1.0f, {}, {}, 1);
    addFloatParameter (layout, lpfreq, "Filter1 Freq", m.find (lpfreq), 40.0f, 5000.0f, 1.0f, 0.5f, {}, {}, 1);
    addBoolParameter (layout, bellbtn1, "Filter1 Type", m.find (bellbtn1), {}, {});
    addBoolParameter (layout, hshbtn, "Filter2 SW", m.find (hshbtn), {}, {});
    addBoolParameter (layout, hspeakRev, "Rev Filter2 SW", m.find (hspeakRev), {}, {});
    addFloatParameter (layout, hpgain, "Filter2 Gain", m.find (hpgain), gainLow, gainHigh, 0.001f, 1.0f, {}, {}, 1);
    addFloatParameter (layout, hpfreq, "Filter2 Freq", m.find (hpfreq), 150.0f, 5000.0f, 1.0f, 1.0f, {}, {}, 1);
    addBoolParameter (layout, bellbtn2, "Filter2 Type", m.find (bellbtn2), {}, {});
    addFloatParameter (layout, midside, "Mode", m.find (midside), 0.0f, 2.0f, 1.0f, 1.0f, {}, {}, 1);
    addBoolParameter (layout, bypass, "Bypass", m.find (bypass), {}, {});
    addBoolParameter (layout, sechpbtn, "AIR SW", m.find (sechpbtn), {}, {});
    addFloatParameter (layout, sechpgain, "AIR Gain", m.find (sechpgain), -19.0f, 6.0f, 0.1f, 1.0f, {}, {}, 1);
    addFloatParameter (layout, sechpfreq, "AIR Freq", m.find (sechpfreq), 5000.0f, 16000.0f, 10.0f, 1.0f, {}, {}, 1);
    addBoolParameter (layout, mixms, "Mix MS", m.find (mixms), {}, {});
    addFloatParameter (layout, mix, "Mix", m.find (mix), 0.0f, 1.0f, 0.01f, 1.0f, {}, {}, 1);
    addBoolParameter (layout, phase, "Phase", m.find (phase), {}, {});
    addBoolParameter (layout, isobtn, "ISOL", m.find (isobtn), {}, {});
    addBoolParameter (layout, involmsbtn, "Drive MS SW", m.find (involmsbtn), {}, {});
    addFloatParameter (layout, trim, "Drive", m.find (trim), driveLow, driveHigh, 0.0000001f, 0.22f, {}, {}, 1);
    addFloatParameter (layout, trimraw, "Drive MS", m.find (trimraw), driveLow, driveHigh, 0.0000001f, 0.22f, {}, {}, 1);
    addBoolParameter (layout, revbtn, "Filter Rev", m.find (revbtn), {}, {});
    addBoolParameter (layout, gcc, "GCC", m.find (gcc), {}, {});
    addBoolParameter (layout, outvolmsbtn, "Main Out MS SW", m.find (outvolmsbtn), {}, {});
    addBoolParameter (layout, dualmonobtn, "Dual MONO", m.find (dualmonobtn), {}, {});
    addBoolParameter (layout, dualbtn, "Delta Btn", m.find (dualbtn), {}, {});
    addFloatParameter (layout, limiterOn, "Limiter SW.", m.find (limiterOn), 0.0f, 1.0f, 1.0f, 1.0f, {}, {}, 1);
    addFloatParameter (layout, limiterThreshold, "Limiter Threshold", m.find (limiterThreshold), -18.0f, 0.0f, 0.1f, 1.0f, {}, {}, 1);
    addLawParameter (layout, limiterRelease, "Limiter Rls", m.find (limiterRelease), makeLimiterReleaseRange(), {}, {});
    addBoolParameter (layout, evenSat, "Class A SW", m.find (evenSat), {}, {});

    wrapperTypeName = juce::AudioProcessor::getWrapperTypeDescription (wrapperType);

    if (wrapperHasGainReductionParameter (wrapperTypeName))
    {
        // The gain-reduction read-out has no mirror: it starts at 0 and is written by the processor.
        static const ParameterMirror gainReductionDefault { 0.0f };
        addFloatParameter (layout, gainReduction, "GR", &gainReductionDefault, 0.0f, 1.0f, 0.001f, 1.0f, {}, {},
                           isAudioUnitWrapper (wrapperTypeName) ? 2 : 1);
    }

    return layout;
}

void PluginProcessor::addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                        const juce::String& id, const juce::String& name,
                                        const ParameterMirror* mirror,
                                        ValueToText valueToText, TextToValue textToValue)
{
    auto attributes = juce::AudioParameterBoolAttributes()
                          .withLabel ({})
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withAutomatable (true);

    if (valueToText)
        attributes = attributes.withStringFromValueFunction ([valueToText] (bool on, int maximumLength)
                                                             { return valueToText (on ? 1.0f : 0.0f, maximumLength); });

    const auto parse = makeBoolLabelMatcher (valueToText, textToValue);
    attributes = attributes.withValueFromStringFunction ([parse] (const juce::String& text)
                                                         { return parse (text) != 0.0f; });

    parameterIdList.add (id);

    // A missing mirror (the info dump) defaults to off; a NaN counts as on.
    const bool defaultOn = mirror != nullptr && mirror->load() != 0.0f;
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultOn, attributes));
}

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                         const juce::String& id, const juce::String& name,
                                         const ParameterMirror* mirror,
                                         float start, float end, float interval, float skew,
                                         ValueToText valueToText, TextToValue textToValue, int versionHint)
{
    parameterIdList.add (id);

    if (valueToText && interval > 0.0f && (end - start) / interval <= 64.0f)
        textToValue = makeSteppedTextParser (valueToText, textToValue, start, end, interval);

    const auto category = id == ParamIDs::gainReduction
                              ? juce::AudioProcessorParameter::compressorLimiterGainReductionMeter
                              : juce::AudioProcessorParameter::genericParameter;

    const auto parse = makeNonFiniteTextGuard (textToValue, mirror);

    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel ({})
                          .withCategory (category)
                          .withAutomatable (true)
                          .withValueFromStringFunction (parse);
    if (valueToText)
        attributes = attributes.withStringFromValueFunction (valueToText);

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint }, name,
                                                             makeFloatParameterRange (start, end, interval, skew),
                                                             mirror->load(), attributes));
}

void PluginProcessor::addLawParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                       const juce::String& id, const juce::String& name,
                                       const ParameterMirror* mirror, juce::NormalisableRange<float> range,
                                       ValueToText valueToText, TextToValue textToValue)
{
    parameterIdList.add (id);

    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel ({})
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withAutomatable (true)
                          .withValueFromStringFunction (makeNonFiniteTextGuard (textToValue, mirror));
    if (valueToText)
        attributes = attributes.withStringFromValueFunction (valueToText);

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range,
                                                             mirror->load(), attributes));
}
