/*
 * Turns parameter values into text by working out how many decimals the range's interval and start
 * need, then rounding to that many. A range without an interval, or with a number that six
 * decimals cannot write, gets the trimmed six-decimal form instead.
 */
#include "presetbank/ValueText.h"

#include <cmath>

namespace q19p
{
juce::String formatParamValue (double value, const juce::NormalisableRange<float>& range)
{
    if (range.interval <= 0.0f)
        return formatValueDefault (value);

    const auto snapped = static_cast<double> (range.snapToLegalValue (static_cast<float> (value)));
    const auto intervalDecimals = decimalPlacesOf (range.interval);
    const auto startDecimals = decimalPlacesOf (range.start);

    if (intervalDecimals < 0 || startDecimals < 0)
        return formatValueDefault (snapped);

    // Legal values are the start plus whole steps, so both count: start 0.125 with interval 0.5
    // needs 3 decimals, not 1.
    return formatValueFixed (snapped, juce::jmax (intervalDecimals, startDecimals));
}

juce::String formatValueDefault (double value)
{
    auto text = formatValueFixed (value, 6);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text;
}

juce::String formatValueFixed (double value, int decimals)
{
    const auto scale = std::pow (10.0, decimals);
    auto rounded = std::round (scale * value) / scale;

    // With 2 decimals, -0.004 rounds to -0.0, which would print with its sign.
    if (std::abs (rounded) < 0.5 / scale)
        rounded = 0.0;

    if (decimals > 0)
        return juce::String (rounded, decimals);

    // The bound keeps the cast within the range of int64.
    if (std::abs (rounded) < 9.0e18)
        return juce::String (static_cast<juce::int64> (rounded));

    return juce::String (rounded, 0);
}

int decimalPlacesOf (double x)
{
    x = std::abs (x);

    if (x < 1.0e-12)
        return 0;

    for (int n = 0; n <= 6; ++n)
    {
        const auto scale = std::pow (10.0, n);
        const auto scaled = x * scale;
        const auto nearest = std::round (scaled);

        // For 0.25, n = 0 gives nearest 0 and n = 1 is off by 0.05, so n = 2 is returned.
        if (nearest >= 1.0 && std::abs (scaled - nearest) / scale <= x * 1.0e-6)
            return n;
    }

    return -1;
}
} // namespace q19p
