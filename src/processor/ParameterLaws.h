#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

// Value/position laws of the float parameters and the wrappers around their text parsers.
// All arithmetic is single precision unless a function says otherwise.

using ValueToText = std::function<juce::String (float value, int maximumLength)>;
using TextToValue = std::function<float (const juce::String& text)>;

namespace MainOutLaw
{
// The output level law: a skewed core from -24 dB to +12 dB, extended below by a power segment to
// -26 dB and above by a quadratic segment to +15 dB; both segments meet the core with its slope.
// Immutable after construction, so its functions may run on any thread at once.
struct Law
{
    Law();

    float positionToValue (float position) const;
    float valueToPosition (float value) const;
    float legalValue (float value) const;

    float lowSegmentToPosition (float value) const;
    float highSegmentToPosition (float value) const;

    juce::NormalisableRange<float> core;
    float minGain;
    float maxGain;
    float lowKneePosition;
    float highKneePosition;
    float lowKneeGain;
    float highKneeGain;
    double lowExponent;
    double highLinear;
    double highQuadratic;
};

// A range over a new law, shared by the range's three functions.
juce::NormalisableRange<float> makeRange();
} // namespace MainOutLaw

// The grid snapping of every float parameter: steps counted from start, with end always reachable
// when a value lies closer to end than to its nearest grid step.
float snapToParameterGrid (float start, float end, float value, float interval);

// The plain skewed mapping with the parameter grid as its legal-value rule.
juce::NormalisableRange<float> makeFloatParameterRange (float start, float end, float interval, float skew);

// 1 ... 300 ms with position 0.5 at sqrt(300), on a 0.1 grid.
juce::NormalisableRange<float> makeLimiterReleaseRange();

// Text parser of a bool parameter: its own on/off labels first, then its number parser.
TextToValue makeBoolLabelMatcher (ValueToText valueToText, TextToValue textToValue);

// Text parser of a float parameter with at most 64 steps: a text that names exactly one step's
// label selects that step, anything else goes to the parser it replaces.
TextToValue makeSteppedTextParser (ValueToText valueToText, TextToValue textToValue,
                                   float start, float end, float interval);

// Keeps a parameter where it is when its text reads as infinite or not a number.
TextToValue makeNonFiniteTextGuard (TextToValue textToValue, const std::atomic<float>* mirror);

float gainToDecibels (float gain, float floorDecibels);
