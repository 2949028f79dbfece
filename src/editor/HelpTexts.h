#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Answers a name with a value for the help texts: a parameter id gives the parameter's current
    value; "tt_helpislive" 1 while the hovered control's value changed within the last second;
    "tt_eco" the requested eco mode; "tt_abslot" 1 while slot B is active; "tt_hostbypass" 1 while
    the host bypasses the plug-in with a switch of its own; "midside" the routing mode the control
    surface shows.
*/
using HelpProbe = std::function<float (const juce::String&)>;

/** The help line's sentence for a control, meter or help key in its current state; empty for a
    key without help. presetText, when given, stands for the preset bar's own text.
*/
juce::String helpTextFor (const juce::String& key, const HelpProbe& probe, const juce::String& presetText = {});

/** The hint of a gear-menu row by its menu id; empty for a row without one. */
juce::String gearMenuHintFor (int id);

/** The hint of a user guide's gear-menu row, by its menu id, while that guide is not installed. */
juce::String missingGuideHintFor (int id);

namespace HelpTexts
{
/** What Drive does at a gain in dB with the Saturation amount given (while Drive is turned). */
juce::String driveByLevel (double gainDb, float saturation);
/** What Saturation does at an amount of 0 to 1.5, with or without Class A (while it is turned). */
juce::String saturationByAmount (float amount, bool classAOn);
/** The limiter's release sentence: one decimal below 10 ms, whole milliseconds from there on. */
juce::String limiterRelease (float milliseconds);
} // namespace HelpTexts
