/*
 * Builds a reference table of parameter rows and computes the 0..1 position a host should show for
 * a plain value. expectedParameters fills the table through small row builders, and
 * findExpectedParameter picks a row by id. hostPositionOf first has legalValueOf clamp and snap
 * the value, then maps it along a straight line, through the row's skewed range or through the
 * Main Out core, depending on scale and kind. No state is kept between calls.
 */
#include "ExpectedParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
using Kind = ExpectedParameter::Kind;

float powerOfTen (float exponent) { return std::pow (10.0f, exponent); }

ExpectedParameter toggle (const char* id, const char* name, bool on)
{
    return { id, name, Kind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, on ? 1.0f : 0.0f };
}

ExpectedParameter plain (const char* id, const char* name, float start, float end, float interval, float skew,
                         float defaultValue)
{
    return { id, name, Kind::plain, start, end, interval, skew, defaultValue };
}

// lastStep is the highest step value, not the number of steps: 4 for "TX" gives the five values 0
// to 4.
ExpectedParameter stepped (const char* id, const char* name, int lastStep, float defaultValue)
{
    return { id, name, Kind::stepped, 0.0f, (float) lastStep, 1.0f, 1.0f, defaultValue };
}

// start and end bound the value and span the linear scale; for the interval and skew, legalValueOf
// and hostPositionOf use those of mainOutCore instead of this row's.
ExpectedParameter mainOut (const char* id, const char* name)
{
    // -26 dB .. +15 dB; the exponent is the float just below -1.3.
    return { id, name, Kind::mainOutLaw, powerOfTen (-1.3000001f), powerOfTen (0.75f), 0.0000001f, 1.0f, 1.0f };
}

// Between its knees the Main Out law is a skewed range from -24 dB to +12 dB.
juce::NormalisableRange<float> mainOutCore()
{
    return { powerOfTen (-1.2f), powerOfTen (0.6f), 0.0000001f, 0.48f };
}

juce::NormalisableRange<float> plainRange (const ExpectedParameter& parameter)
{
    return { parameter.start, parameter.end, parameter.interval, parameter.skew };
}

float limiterReleaseSkew()
{
    const float centre = std::sqrt (300.0f);
    return std::log (0.5f) / std::log ((centre - 1.0f) / 299.0f);
}
} // namespace

std::vector<ExpectedParameter> expectedParameters (bool withGainReductionReadout)
{
    const float gainLow = powerOfTen (-0.95f), gainHigh = powerOfTen (0.3f);
    const float driveLow = powerOfTen (-0.6f), driveHigh = powerOfTen (1.2f);
    const float filterGainDefault = 0.21589252f;

    // Row order matters: without ids from the host, PluginUnderTest::findParameter takes a row's
    // index as the parameter's position, so a row out of place shifts the lookups after it.
    std::vector<ExpectedParameter> table {
        toggle ("qv_q19_infodump", "InfoDump", false),
        toggle ("lpbtn", "LPF SW", true),
        plain ("dilp", "LPF", 150.0f, 40000.0f, 0.5f, 0.5f, 20000.0f),
        toggle ("hpbtn", "HPF SW", true),
        plain ("dihp", "HPF", 15.0f, 500.0f, 1.0f, 0.8f, 15.0f),
        plain ("classAB", "Sat", 0.0f, 1.5f, 0.00001f, 0.635f, 0.009f),
        stepped ("qv_q19_sc_enable", "SC Enable", 1, 0.0f),
        stepped ("qv_q19_sc_source", "SC Source", 1, 0.0f),
        plain ("qv_q19_sc_filter", "SC Filter", 20.0f, 2000.0f, 1.0f, 0.4f, 20.0f),
        plain ("qv_q19_sc_level", "SC Level", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f),
        plain ("qv_q19_sc_attack", "SC Attack", 0.1f, 50.0f, 0.01f, 0.4f, 1.0f),
        plain ("qv_q19_sc_release", "SC Release", 10.0f, 500.0f, 1.0f, 0.5f, 80.0f),
        plain ("qv_q19_sc_amount", "SC Amount", -1.0f, 1.0f, 0.01f, 1.0f, 0.5f),
        plain ("qv_q19_sc_drive", "SC Drive", 0.0f, 1.5f, 0.001f, 1.0f, 0.3f),
        stepped ("q19_vk3m_t517hpf", "TX", 4, 1.0f),
        toggle ("satorder", "Sat. @", false),
        mainOut ("outvol", "Main Out"),
        mainOut ("outvolms", "Main Out MS"),
        toggle ("lshbtn", "Filter1 SW", true),
        toggle ("qv_q19_lspeakRev_btn", "Rev Filter1 SW", false),
        plain ("lpgain", "Filter1 Gain", gainLow, gainHigh, 0.001f, 1.0f, filterGainDefault),
        plain ("lpfreq", "Filter1 Freq", 40.0f, 5000.0f, 1.0f, 0.5f, 133.0f),
        toggle ("bellbtn1", "Filter1 Type", false),
        toggle ("hshbtn", "Filter2 SW", true),
        toggle ("qv_q19_hspeakRev_btn", "Rev Filter2 SW", false),
        plain ("hpgain", "Filter2 Gain", gainLow, gainHigh, 0.001f, 1.0f, filterGainDefault),
        plain ("hpfreq", "Filter2 Freq", 150.0f, 5000.0f, 1.0f, 1.0f, 750.0f),
        toggle ("bellbtn2", "Filter2 Type", false),
        stepped ("midside", "Mode", 2, 0.0f),
        toggle ("bypass", "Bypass", false),
        toggle ("sechpbtn", "AIR SW", false),
        plain ("sechpgain", "AIR Gain", -19.0f, 6.0f, 0.1f, 1.0f, -19.0f),
        plain ("sechpfreq", "AIR Freq", 5000.0f, 16000.0f, 10.0f, 1.0f, 5000.0f),
        toggle ("mixms", "Mix MS", false),
        plain ("mix", "Mix", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f),
        toggle ("phase", "Phase", false),
        toggle ("isobtn", "ISOL", false),
        toggle ("involmsbtn", "Drive MS SW", true),
        plain ("trim", "Drive", driveLow, driveHigh, 0.0000001f, 0.22f, 1.0f),
        plain ("trimraw", "Drive MS", driveLow, driveHigh, 0.0000001f, 0.22f, 1.0f),
        toggle ("revbtn", "Filter Rev", false),
        toggle ("gcc", "GCC", false),
        toggle ("outvolmsbtn", "Main Out MS SW", true),
        toggle ("dualmonobtn", "Dual MONO", false),
        toggle ("dualbtn", "Delta Btn", false),
        stepped ("qv_q19_vslmtr_btn", "Limiter SW.", 1, 0.0f),
        plain ("qv_q19_vslmtr_sldr", "Limiter Threshold", -18.0f, 0.0f, 0.1f, 1.0f, 0.0f),
        plain ("qv_q19_vslmtrrls_sldr", "Limiter Rls", 1.0f, 300.0f, 0.1f, limiterReleaseSkew(), 30.0f),
        toggle ("qv_q19_evensat_btn", "Class A SW", true),
    };

    // Appended last so that the indices of the other rows are the same with and without it.
    if (withGainReductionReadout)
        table.push_back (plain ("qv_q19_aax", "GR", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f));

    return table;
}

// The result refers into the table, so the table must outlive it. An unknown id stops a debug
// build and otherwise yields the first row, which requires a table that is not empty.
const ExpectedParameter& findExpectedParameter (const std::vector<ExpectedParameter>& table, const juce::String& id)
{
    for (const auto& parameter : table)
        if (id == parameter.id)
            return parameter;

    jassertfalse;
    return table.front();
}

float legalValueOf (const ExpectedParameter& parameter, float plainValue)
{
    if (parameter.kind == Kind::mainOutLaw)
    {
        const auto core = mainOutCore();

        if (plainValue <= parameter.start)
            return parameter.start;

        if (plainValue >= parameter.end)
            return parameter.end;

        // Between a knee and the nearer end the value passes unsnapped. The range excludes its
        // upper bound, so the upper knee itself passes unsnapped too.
        return core.getRange().contains (plainValue) ? core.snapToLegalValue (plainValue) : plainValue;
    }

    const auto start = parameter.start, end = parameter.end, interval = parameter.interval;
    // Rounds to the nearest step counted from start, halves upwards; the interval must not be
    // zero.
    const auto step = start + interval * std::floor ((plainValue - start) / interval + 0.5f);
    // The end may lie off the grid: for the filter gains it is 1883.06 steps above the start. A
    // value of exactly the end would otherwise fall back to step 1883; being nearer to the end, it
    // stays there.
    const auto onGrid = std::abs (plainValue - step) > std::abs (end - plainValue) ? end : step;
    // Clamping comes after snapping, so an LPF value of 100 becomes 150 and 50000 becomes 40000.
    return onGrid <= start ? start : std::min (onGrid, end);
}

float hostPositionOf (const ExpectedParameter& parameter, HostScale scale, float plainValue)
{
    const auto value = legalValueOf (parameter, plainValue);

    // For the LPF default of 20000 this gives 19850 / 39850 = 0.498, while the plug-in's range
    // with skew 0.5 gives its square root, 0.706.
    if (scale == HostScale::linearRange)
        return (value - parameter.start) / (parameter.end - parameter.start);

    if (parameter.kind != Kind::mainOutLaw)
        return plainRange (parameter).convertTo0to1 (value);

    // legalValueOf returns the row's own start or end for values at or beyond them, so these
    // comparisons catch both ends without a tolerance.
    if (value <= parameter.start || value >= parameter.end)
        return value <= parameter.start ? 0.0f : 1.0f;

    jassert (value > powerOfTen (-1.05f) && value < powerOfTen (0.5f));
    // The default of 1.0 (0 dB) is 0.239 of the way through the core, and 0.239 to the power 0.48
    // puts it at about 0.503.
    return mainOutCore().convertTo0to1 (value);
}

float hostDefaultPosition (const ExpectedParameter& parameter, HostScale scale)
{
    // hostPositionOf does the snapping: the filter gains' default is 103.69 steps above the start,
    // so the position is that of step 104, about 0.2162.
    return hostPositionOf (parameter, scale, parameter.defaultValue);
}
