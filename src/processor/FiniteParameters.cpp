/*
 * Keeps parameters at usable values when a position is not finite. The float class does so inside
 * its range's conversion function, so every conversion through that range is covered. The bool
 * class has no range to adapt, so it lets the position be stored and then corrects it from the
 * change callback.
 */
#include "processor/FiniteParameters.h"

#include <cmath>

FiniteFloatParameter::FiniteFloatParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                            const juce::NormalisableRange<float>& valueRange, float defaultValue,
                                            const juce::AudioParameterFloatAttributes& attributes,
                                            Stepping steppingToUse)
    : juce::AudioParameterFloat (parameterId, parameterName, keepingValueAtNaN (valueRange, *this), defaultValue,
                                 attributes),
      stepping (steppingToUse)
{
}

// JUCE's float parameter reports no steps whatever its interval; the range's grid counts them.
int FiniteFloatParameter::getNumSteps() const
{
    return isDiscrete() ? juce::RangedAudioParameter::getNumSteps() : juce::AudioProcessorParameter::getNumSteps();
}

// The range's own mapping otherwise; the parameter is only read once it is constructed.
juce::NormalisableRange<float> FiniteFloatParameter::keepingValueAtNaN (const juce::NormalisableRange<float>& plain,
                                                                        const FiniteFloatParameter& parameter)
{
    // The lambdas hold a copy of the plain range but only a reference to the parameter. That is
    // enough because the guarded range is kept by that same parameter.
    juce::NormalisableRange<float> guarded (
        plain.start, plain.end,
        [plain, &parameter] (float, float, float position)
        { return std::isnan (position) ? parameter.get() : plain.convertFrom0to1 (position); },
        [plain] (float, float, float value) { return plain.convertTo0to1 (value); },
        [plain] (float, float, float value) { return plain.snapToLegalValue (value); });
    // A range built from functions starts with no interval and a skew of 1. The functions already
    // do the mapping; these copies let code that reads the fields, such as the step count, see the
    // real grid.
    guarded.interval = plain.interval;
    guarded.skew = plain.skew;
    guarded.symmetricSkew = plain.symmetricSkew;
    return guarded;
}

//==============================================================================
FiniteBoolParameter::FiniteBoolParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                          bool defaultValue, const juce::AudioParameterBoolAttributes& attributes)
    : juce::AudioParameterBool (parameterId, parameterName, defaultValue, attributes),
      lastFinitePosition (defaultValue ? 1.0f : 0.0f)
{
}

// Runs inside setValue, right after JUCE stored the position; storing a replacement runs it again.
void FiniteBoolParameter::valueChanged (bool)
{
    // The base class makes getValue and setValue private in JUCE's bool parameter, so they are
    // reached through AudioProcessorParameter.
    auto& parameter = static_cast<juce::AudioProcessorParameter&> (*this);
    const auto position = parameter.getValue();

    // Each replacement is finite, so the nested call takes this branch and the recursion ends
    // there. After a stored 1, NaN puts 1 back; minus infinity gives 0. A finite position is kept
    // as it comes, even outside 0..1.
    if (std::isfinite (position))
        lastFinitePosition.store (position);
    else
        parameter.setValue (std::isnan (position) ? lastFinitePosition.load() : juce::jlimit (0.0f, 1.0f, position));
}
