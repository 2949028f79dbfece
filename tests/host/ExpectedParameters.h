#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// How a host maps a parameter's plain value to the 0..1 position it shows and automates.
enum class HostScale
{
    pluginRange, // the plug-in's own skewed range and laws (VST3 asks the plug-in)
    linearRange  // a straight line between the published minimum and maximum (LV2)
};

// One published parameter as the plug-in's layout defines it, written down independently of the
// plug-in's code so that the host checks compare against a reference rather than against themselves.
struct ExpectedParameter
{
    // stepped: a float with a few named steps, which hosts are told to offer as a choice.
    enum class Kind { toggle, plain, stepped, mainOutLaw };

    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, skew;
    float defaultValue;
};

// The parameters in publication order; the hidden gain-reduction read-out comes last when asked for.
std::vector<ExpectedParameter> expectedParameters (bool withGainReductionReadout);

const ExpectedParameter& findExpectedParameter (const std::vector<ExpectedParameter>& table, const juce::String& id);

// The value the plug-in's range makes of a plain value: on the value grid counted from the start
// (the end always reachable), within the range; the Main Out law snaps only inside its core.
float legalValueOf (const ExpectedParameter& parameter, float plainValue);

// The host position of a plain value after the plug-in's range has made it legal. Main Out law
// values are only supported at or beyond the law's ends and between its knees (about -21 dB to
// +10 dB), where the law is its skewed core.
float hostPositionOf (const ExpectedParameter& parameter, HostScale scale, float plainValue);

// The host position of the default. Hosts see the default through the plug-in's range, which snaps
// it to the parameter's value grid first (the filter gains' default lies between two grid steps).
float hostDefaultPosition (const ExpectedParameter& parameter, HostScale scale);
