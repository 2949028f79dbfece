#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The layout's parameter classes: JUCE's own, made safe against positions that are not finite, as
// a broken automation lane or a script may send them. JUCE stores a NaN position as a NaN value or
// as whatever the range makes of it, and a bool stores any position as it comes. Here a NaN leaves
// the parameter at its value, and an infinite position takes the nearer end, as JUCE clamps every
// float position outside 0..1.

// A NaN position maps to the parameter's own value, so setValue leaves it where it is.
// A stepped parameter (a mode or a switch kept as a float) tells hosts its steps, so they show a
// choice and step its automation; its range, values and stored form stay those of a float.
class FiniteFloatParameter final : public juce::AudioParameterFloat
{
public:
    enum class Stepping { continuous, stepped };

    FiniteFloatParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                          const juce::NormalisableRange<float>& valueRange, float defaultValue,
                          const juce::AudioParameterFloatAttributes& attributes,
                          Stepping = Stepping::continuous);

    bool isDiscrete() const override { return stepping == Stepping::stepped; }
    int getNumSteps() const override;

private:
    const Stepping stepping;

    static juce::NormalisableRange<float> keepingValueAtNaN (const juce::NormalisableRange<float>& plain,
                                                             const FiniteFloatParameter& parameter);
};

// JUCE stores a bool's position unchecked; one that is not finite is replaced at once.
class FiniteBoolParameter final : public juce::AudioParameterBool
{
public:
    FiniteBoolParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                         bool defaultValue, const juce::AudioParameterBoolAttributes& attributes);

private:
    void valueChanged (bool) override;

    // The last finite position stored; on whichever thread sets the parameter.
    std::atomic<float> lastFinitePosition;
};
