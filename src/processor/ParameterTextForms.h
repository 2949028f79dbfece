#pragma once

#include "processor/ParameterLaws.h"

// The texts hosts show for parameter values, and the readers of values typed back. The functions keep
// no state and may run on any thread. Numbers are written and read here rather than by juce::String,
// so the texts do not depend on the framework version or on the C locale of the host process.

// A frequency typed with or without a unit: "2.5 kHz", "2.5k" and "2500 Hz" all give 2500. Only the
// first letter of the trailing unit word counts, and only "k" scales ("1.5 MHz" gives 1.5).
double frequencyFromText (const juce::String& text);

// Decibels with two decimals and " dB"; a figure that rounds to zero on either side shows as "0 dB".
juce::String decibelsToText (double decibels);

namespace ParameterTextForms
{
// A parameter's value-to-text and text-to-value functions, handed together to the layout's builders.
struct TextForm
{
    ValueToText valueToText;
    TextToValue textToValue;
};

// x in fixed notation with exactly `decimals` decimals, keeping the sign of a negative x that rounds
// to zero ("-0.0").
juce::String toFixed (double x, int decimals);

// x to six significant digits in general notation: plain decimals for exponents -4 ... 5, else
// "1e+06" / "1e-05"; trailing zeros and a bare decimal point dropped.
juce::String toGeneral (double x);

// The number at the start of a text: white space, an optional sign, then "inf" or "nan" in any case,
// or digits with an optional point and exponent. Reading stops at the first character that does not
// fit; a text without a number gives 0. Magnitudes beyond a double read as infinite or zero.
double readNumber (const juce::String& text);

enum class Notation { general, oneDecimal, twoDecimals };

// The first label for values above 0.5, else the second; typed texts read as a number (a bool
// parameter's label matcher tries the labels first).
TextForm labels (const juce::String& onLabel, const juce::String& offLabel);

// As labels, with typed labels read by the form itself: either label, trimmed and in any case, or a number.
TextForm labelsOrNumber (const juce::String& onLabel, const juce::String& offLabel);

// The name of step 0, 1, 2, ... or "Unknown" between steps; typed names in any case, else a number.
TextForm namedSteps (const juce::StringArray& names);

// Hertz with one decimal below 1000, else kilohertz with one decimal.
TextForm frequencyOneDecimal();

// Whole hertz below 1000, else kilohertz with two decimals.
TextForm frequencyWholeHertz();

// A gain factor shown and typed in decibels; -100 dB and below, or a typed "nan", read as gain 0.
TextForm gainInDecibels();

// The range low ... high shown as 0 ... 10 with two decimals, no unit.
TextForm scaleOfTen (float low, float high);

// A fraction shown and typed as a percentage with the given suffix.
TextForm percent (Notation notation, const juce::String& suffix);

// A fraction of -1 ... 1 as a percentage that shows "0%" for magnitudes below 0.5 %, never "-0%"
// or an exponent form for a grid value a few millionths from zero.
TextForm bipolarPercent();

// A value in its own unit, typed back as a plain number.
TextForm numberWithUnit (Notation notation, const juce::String& unit);

// A level with one decimal, no unit; a typed level is always taken as negative.
TextForm thresholdBelowZero();

// Milliseconds with one decimal below 100, else whole; typed texts keep only their digits and points.
TextForm releaseTime();
} // namespace ParameterTextForms
