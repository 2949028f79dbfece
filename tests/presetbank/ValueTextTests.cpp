/*
 * Checks how parameter values become text: the range snaps and limits the value, and the decimals
 * of its step and start decide how many places are written. Two further tests pin down the place
 * count and the rounding by themselves.
 */
#include "presetbank/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct RangeCase
{
    const char* id;
    float start, end, interval;
    double value;
    const char* text;
};

juce::NormalisableRange<float> makeRange (const RangeCase& c)
{
    return juce::NormalisableRange<float> (c.start, c.end, c.interval);
}
} // namespace

TEST (ValueText, followsTheParameterStepAndStart)
{
    const auto gainLow = std::pow (10.0f, -0.95f);
    // In "hpgain" steps count from the start, about 0.1122018: 0.2158925 lies 103.69 steps up,
    // snaps to 104 and gives 0.2162018. That start has no short decimal form, so the default text
    // "0.216202" is used.
    const RangeCase cases[] = {
        { "dilp", 150.0f, 40000.0f, 0.5f, 20000.0, "20000.0" },
        { "classAB", 0.0f, 1.5f, 0.00001f, 0.009, "0.00900" },
        { "mix", 0.0f, 1.0f, 0.01f, 0.0, "0.00" },
        { "hpgain", gainLow, 2.0f, 0.001f, 0.2158925, "0.216202" },
        { "trim", 0.25f, 15.8f, 0.0000001f, 1.0, "1" },
        { "bool", 0.0f, 1.0f, 1.0f, 1.0, "1" },
        { "bool", 0.0f, 1.0f, 1.0f, 0.2, "0" },
        { "sechpgain", -19.0f, 6.0f, 0.1f, -19.0, "-19.0" },
        { "snapped", 0.0f, 10.0f, 0.5f, 3.3, "3.5" },
        { "limited", 0.0f, 10.0f, 0.5f, 99.0, "10.0" },
        { "continuous", 0.0f, 10.0f, 0.0f, 3.3333333, "3.333333" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (q19p::formatParamValue (c.value, makeRange (c)), c.text) << c.id << " " << c.value;
}

TEST (ValueText, decimalPlacesAreTheFewestThatWriteTheNumberExactly)
{
    // -1 means no short decimal form was found. The widened 0.00001f isn't exactly that decimal,
    // yet counts as 5 places.
    const std::pair<double, int> cases[] = {
        { 0.0, 0 }, { 1.0e-13, 0 }, { 1.0, 0 }, { 150.0, 0 }, { 0.5, 1 }, { 0.01, 2 }, { (double) 0.00001f, 5 },
        { -0.25, 2 }, { (double) 0.0000001f, -1 }, { (double) std::pow (10.0f, -0.95f), -1 }, { 0.1234567, -1 },
    };

    for (const auto& [x, places] : cases)
        EXPECT_EQ (q19p::decimalPlacesOf (x), places) << x;
}

TEST (ValueText, fixedAndDefaultTextsRoundHalfAwayAndWriteNoNegativeZero)
{
    // 2.5 and 0.125 are exact in binary, so they are true ties; rounding half to even would give
    // "2" and "0.12".
    const std::tuple<double, int, const char*> fixed[] = {
        { 2.5, 0, "3" }, { -2.5, 0, "-3" }, { 0.125, 2, "0.13" }, { -0.0001, 2, "0.00" }, { -0.4, 0, "0" },
        { 1.0, 3, "1.000" }, { 1234567.0, 0, "1234567" },
    };

    for (const auto& [x, n, text] : fixed)
        EXPECT_EQ (q19p::formatValueFixed (x, n), text) << x << " " << n;

    const std::pair<double, const char*> defaults[] = {
        { 1.0, "1" }, { 0.5, "0.5" }, { 1.0000004, "1" }, { 0.2162018, "0.216202" }, { -0.0000001, "0" }, { 20.25, "20.25" },
    };

    for (const auto& [x, text] : defaults)
        EXPECT_EQ (q19p::formatValueDefault (x), text) << x;
}
