/*
 * Builds the list of parameters hosts see and reads typed values back by id. createParameterLayout
 * pairs an id with a range and a text form and hands them to one of three builders, which record
 * the id, wrap the text parser and start the parameter at the value its mirror holds at that
 * moment. The builders also fill parameterIdList, which the processor later walks to attach
 * listeners and resend values, and the float builders fill typedValueReaders for readTypedValue.
 * Hosts get parsers guarded against infinite and NaN texts, while readTypedValue uses the
 * unguarded ones.
 */
#include "processor/PluginProcessor.h"
#include "processor/FiniteParameters.h"
#include "processor/ParameterTextForms.h"

#include <cmath>
#include <limits>

namespace
{
float tenToThe (float exponent) { return std::pow (10.0f, exponent); }

// Decides whether the gain-reduction parameter exists at all. Under another wrapper, LV2 for
// instance, looking up its id gives null, so code that publishes the reading has to test for that.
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

// Runs inside the constructor's initialiser list while valueTreeState is being built, so the
// members it touches (mirrors, parameterIdList, typedValueReaders, wrapperTypeName) must be
// constructed earlier, which means declared ahead of valueTreeState. The order of the calls below
// is the order of the parameters and also the order in which prepareToPlay resends their values.
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    using namespace ParamIDs;
    using namespace ParameterTextForms;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto& m = mirrors;

    // The mirror found here may be null, which addBoolParameter accepts. The two lambdas below
    // need an id that has a mirror, because their builders load it unconditionally.
    const auto addBool = [&] (const juce::String& id, const char* name, const TextForm& form)
    {
        addBoolParameter (layout, id, name, m.find (id), form.valueToText, form.textToValue);
    };
    const auto addFloat = [&] (const juce::String& id, const char* name, float start, float end, float interval,
                               float skew, const TextForm& form)
    {
        addFloatParameter (layout, id, name, m.find (id), start, end, interval, skew, form.valueToText,
                           form.textToValue, 1);
    };
    const auto addLaw = [&] (const juce::String& id, const char* name, juce::NormalisableRange<float> range,
                             const TextForm& form)
    {
        addLawParameter (layout, id, name, m.find (id), std::move (range), form.valueToText, form.textToValue);
    };

    // Gain factors whose exponents are decibels divided by 20: -0.95 and 0.3 are -19 dB and +6 dB
    // (about 0.112 and 1.995), -0.6 and 1.2 are -12 dB and +24 dB (about 0.251 and 15.85).
    const float gainLow = tenToThe (-0.95f), gainHigh = tenToThe (0.3f);
    const float driveLow = tenToThe (-0.6f), driveHigh = tenToThe (1.2f);

    const auto onOff = labels ("ON", "OFF");
    const auto steppedHertz = frequencyOneDecimal();
    const auto wholeHertz = frequencyWholeHertz();
    const auto decibels = gainInDecibels();
    const auto filterGain = scaleOfTen (gainLow, gainHigh);

    addBool (infoDump, "InfoDump", onOff);
    addBool (lpbtn, "LPF SW", onOff);
    // The range reaches 40 kHz at every sample rate. The lower ceiling for slower rates is applied
    // to the mirror, in parameterChanged and updateLowPassLimit, so the parameter itself can stand
    // above it.
    addFloat (dilp, "LPF", 150.0f, 40000.0f, 0.5f, 0.5f, steppedHertz);
    addBool (hpbtn, "HPF SW", onOff);
    addFloat (dihp, "HPF", 15.0f, 500.0f, 1.0f, 0.8f, steppedHertz);
    addFloat (classAB, "Sat", 0.0f, 1.5f, 0.00001f, 0.635f, percent (Notation::oneDecimal, "%"));
    // A switch kept as a float from 0 to 1 in steps of 1. Its form alone would read a typed "ON"
    // as the number 0; the label is understood because addFloatParameter treats so few steps as a
    // stepped parameter.
    addFloat (scEnable, "SC Enable", 0.0f, 1.0f, 1.0f, 1.0f, onOff);
    addFloat (scSource, "SC Source", 0.0f, 1.0f, 1.0f, 1.0f, labels ("EXT", "INT"));
    addFloat (scFilter, "SC Filter", 20.0f, 2000.0f, 1.0f, 0.4f, numberWithUnit (Notation::general, " Hz"));
    addFloat (scLevel, "SC Level", -24.0f, 24.0f, 0.1f, 1.0f, numberWithUnit (Notation::oneDecimal, " dB"));
    addFloat (scAttack, "SC Attack", 0.1f, 50.0f, 0.01f, 0.4f, numberWithUnit (Notation::twoDecimals, " ms"));
    addFloat (scRelease, "SC Release", 10.0f, 500.0f, 1.0f, 0.5f, numberWithUnit (Notation::general, " ms"));
    addFloat (scAmount, "SC Amount", -1.0f, 1.0f, 0.01f, 1.0f, bipolarPercent());
    addFloat (scDrive, "SC Drive", 0.0f, 1.5f, 0.001f, 1.0f, percent (Notation::general, "%"));
    // Five names for the values 0 to 4: the range's end must stay one less than the number of
    // names, or the last steps show as "Unknown".
    addFloat (tx, "TX", 0.0f, 4.0f, 1.0f, 1.0f, namedSteps ({ "Low", "LM", "Mid", "MH", "High" }));
    addBool (satorder, "Sat. @", labels ("Input", "Output"));
    addLaw (outvol, "Main Out", MainOutLaw::makeRange(), decibels);
    addLaw (outvolms, "Main Out MS", MainOutLaw::makeRange(), decibels);
    addBool (lshbtn, "Filter1 SW", onOff);
    addBool (lspeakRev, "Rev Filter1 SW", onOff);
    addFloat (lpgain, "Filter1 Gain", gainLow, gainHigh, 0.001f, 1.0f, filterGain);
    addFloat (lpfreq, "Filter1 Freq", 40.0f, 5000.0f, 1.0f, 0.5f, wholeHertz);
    addBool (bellbtn1, "Filter1 Type", labels ("Bell", "Shelf"));
    addBool (hshbtn, "Filter2 SW", onOff);
    addBool (hspeakRev, "Rev Filter2 SW", onOff);
    addFloat (hpgain, "Filter2 Gain", gainLow, gainHigh, 0.001f, 1.0f, filterGain);
    addFloat (hpfreq, "Filter2 Freq", 150.0f, 5000.0f, 1.0f, 1.0f, wholeHertz);
    addBool (bellbtn2, "Filter2 Type", labels ("Bell", "Shelf"));
    addFloat (midside, "Mode", 0.0f, 2.0f, 1.0f, 1.0f, namedSteps ({ "DI", "Mid", "Side" }));
    addBool (bypass, "Bypass", onOff);
    addBool (sechpbtn, "AIR SW", onOff);
    // Stored on a linear scale from -19 to 6, whereas the two filter gains above store the factor
    // itself. All three show 0 to 10.
    addFloat (sechpgain, "AIR Gain", -19.0f, 6.0f, 0.1f, 1.0f, scaleOfTen (-19.0f, 6.0f));
    addFloat (sechpfreq, "AIR Freq", 5000.0f, 16000.0f, 10.0f, 1.0f, wholeHertz);
    addBool (mixms, "Mix MS", onOff);
    addFloat (mix, "Mix", 0.0f, 1.0f, 0.01f, 1.0f, percent (Notation::general, "% D"));
    addBool (phase, "Phase", onOff);
    addBool (isobtn, "ISOL", onOff);
    addBool (involmsbtn, "Drive MS SW", onOff);
    // From 1.0 upwards neighbouring floats lie at least 0.00000012 apart, wider than this
    // interval, so the grid adds no visible stepping to the drive.
    addFloat (trim, "Drive", driveLow, driveHigh, 0.0000001f, 0.22f, decibels);
    addFloat (trimraw, "Drive MS", driveLow, driveHigh, 0.0000001f, 0.22f, decibels);
    addBool (revbtn, "Filter Rev", labels ("Rev. B", "Rev. A"));
    addBool (gcc, "GCC", onOff);
    addBool (outvolmsbtn, "Main Out MS SW", onOff);
    addBool (dualmonobtn, "Dual MONO", onOff);
    addBool (dualbtn, "Delta Btn", onOff);
    addFloat (limiterOn, "Limiter SW.", 0.0f, 1.0f, 1.0f, 1.0f, labelsOrNumber ("ON", "OFF"));
    addFloat (limiterThreshold, "Limiter Threshold", -18.0f, 0.0f, 0.1f, 1.0f, thresholdBelowZero());
    addLaw (limiterRelease, "Limiter Rls", makeLimiterReleaseRange(), releaseTime());
    addBool (evenSat, "Class A SW", onOff);

    // Set before the test below, and read again by publishGainReductionFromTimer to leave VST3
    // out.
    wrapperTypeName = juce::AudioProcessor::getWrapperTypeDescription (wrapperType);

    // Added last, so the other parameters keep the same positions whether or not this one exists.
    if (wrapperHasGainReductionParameter (wrapperTypeName))
    {
        // The gain-reduction read-out has no mirror: it starts at 0 and is written by the processor.
        static const ParameterMirror gainReductionDefault { 0.0f };
        const auto readOut = numberWithUnit (Notation::general, {});
        // The address of a static is passed because the text guard is built around the pointer and
        // outlives this call. The 1000 steps of 0.001 are above the limit of 64, so the parameter
        // is continuous. The version hint of 2 matters to JUCE's Audio Unit wrappers, which order
        // parameters by it.
        addFloatParameter (layout, gainReduction, "GR", &gainReductionDefault, 0.0f, 1.0f, 0.001f, 1.0f,
                           readOut.valueToText, readOut.textToValue, isAudioUnitWrapper (wrapperTypeName) ? 2 : 1);
    }

    return layout;
}

// Leaves no entry in typedValueReaders, so readTypedValue answers NaN for a bool parameter. No
// guard for non-finite texts is needed, since the parsed number is reduced to on or off straight
// away.
void PluginProcessor::addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                        const juce::String& id, const juce::String& name,
                                        const ParameterMirror* mirror,
                                        ValueToText valueToText, TextToValue textToValue)
{
    // The label stays empty because units and state names are already part of the text from
    // valueToText; a label would show them twice in hosts that append it.
    auto attributes = juce::AudioParameterBoolAttributes()
                          .withLabel ({})
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withAutomatable (true);

    if (valueToText)
        attributes = attributes.withStringFromValueFunction ([valueToText] (bool on, int maximumLength)
                                                             { return valueToText (on ? 1.0f : 0.0f, maximumLength); });

    const auto parse = makeBoolLabelMatcher (valueToText, textToValue);
    // Any number other than zero switches on, so a typed "0.2" gives on, and so does NaN, which
    // compares unequal to zero.
    attributes = attributes.withValueFromStringFunction ([parse] (const juce::String& text)
                                                         { return parse (text) != 0.0f; });

    parameterIdList.add (id);

    // A missing mirror (the info dump) defaults to off; a NaN counts as on.
    const bool defaultOn = mirror != nullptr && mirror->load() != 0.0f;
    layout.add (std::make_unique<FiniteBoolParameter> (juce::ParameterID { id, 1 }, name, defaultOn, attributes));
}

// The mirror must not be null: its present value becomes the default. The steps on textToValue are
// ordered: the stepped parser goes on first, so both the stored reader and the guarded host parser
// understand step labels.
void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                         const juce::String& id, const juce::String& name,
                                         const ParameterMirror* mirror,
                                         float start, float end, float interval, float skew,
                                         ValueToText valueToText, TextToValue textToValue, int versionHint)
{
    parameterIdList.add (id);

    // A few named steps make a stepped parameter: its step labels read back, and hosts see steps.
    const auto stepped = valueToText && interval > 0.0f && (end - start) / interval <= 64.0f;
    // "Mode" has (2 - 0) / 1 = 2 steps and gets label matching; "SC Level" has 48 / 0.1 = 480 and
    // keeps its plain number parser.
    if (stepped)
        textToValue = makeSteppedTextParser (valueToText, textToValue, start, end, interval);

    const auto category = id == ParamIDs::gainReduction
                              ? juce::AudioProcessorParameter::compressorLimiterGainReductionMeter
                              : juce::AudioProcessorParameter::genericParameter;

    // Stored before the guard is added, so a caller of readTypedValue sees an infinite or NaN
    // result instead of the parameter's current value.
    typedValueReaders[id] = textToValue;
    const auto parse = makeNonFiniteTextGuard (textToValue, mirror);

    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel ({})
                          .withCategory (category)
                          .withAutomatable (true)
                          .withValueFromStringFunction (parse);
    if (valueToText)
        attributes = attributes.withStringFromValueFunction (valueToText);

    // The mirror is read once, here. Later changes to it move neither the default nor the range.
    layout.add (std::make_unique<FiniteFloatParameter> (juce::ParameterID { id, versionHint }, name,
                                                         makeFloatParameterRange (start, end, interval, skew),
                                                         mirror->load(), attributes,
                                                         stepped ? FiniteFloatParameter::Stepping::stepped
                                                                 : FiniteFloatParameter::Stepping::continuous));
}

// For ranges that bring their own mapping and snapping, so no grid is laid over them and no step
// labels are matched. As in addFloatParameter, the mirror must not be null.
void PluginProcessor::addLawParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                       const juce::String& id, const juce::String& name,
                                       const ParameterMirror* mirror, juce::NormalisableRange<float> range,
                                       ValueToText valueToText, TextToValue textToValue)
{
    parameterIdList.add (id);
    typedValueReaders[id] = textToValue;

    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel ({})
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withAutomatable (true)
                          .withValueFromStringFunction (makeNonFiniteTextGuard (textToValue, mirror));
    if (valueToText)
        attributes = attributes.withStringFromValueFunction (valueToText);

    layout.add (std::make_unique<FiniteFloatParameter> (juce::ParameterID { id, 1 }, name, range, mirror->load(), attributes));
}

double PluginProcessor::readTypedValue (const juce::String& id, const juce::String& text) const
{
    const auto reader = typedValueReaders.find (id);
    // NaN stands both for an id without a reader and for a text that reads as "nan". The result is
    // not clamped to the parameter's range, and a number comes back with float precision only,
    // because the stored readers return float.
    if (reader == typedValueReaders.end() || ! reader->second)
        return std::numeric_limits<double>::quiet_NaN();

    return reader->second (text);
}
