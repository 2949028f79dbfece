#pragma once

#include <juce_core/juce_core.h>

// The texts under which preset files store parameter values: as many decimals as the parameter's
// step and start need, so a stored file reads like the control showed it.
namespace q19p
{
juce::String formatParamValue (double value, const juce::NormalisableRange<float>& range);

// Six decimals with trailing zeros (and a trailing dot) removed.
juce::String formatValueDefault (double value);

// Rounded half away from zero to exactly the given decimals; never a negative zero.
juce::String formatValueFixed (double value, int decimals);

// The fewest decimals (0..6) that write x exactly to a millionth of itself; -1 when six do not.
int decimalPlacesOf (double x);
} // namespace q19p
