#pragma once

#include <juce_core/juce_core.h>

/** What a value typed into a control's value box comes to. The parameter's own text form reads
    the text; a text that holds no number leaves the control where it is, a number beyond the
    control's range takes the nearer end, and a text with more figures after its number is taken
    as far as the form reads it. The window says which in its help line.
*/
namespace TypedValue
{
enum class Outcome { taken, noNumber, belowRange, aboveRange, readInPart };

struct Result
{
    Outcome outcome;
    double value; // the value the control takes (for taken and readInPart: the reading itself)
};

/** The text as the parameter's form is to read it: a comma typed as the decimal separator ("6,5",
    one comma between figures and no point) becomes a point; any other text stays as typed.
*/
juce::String withDecimalPoint (const juce::String& typed);

/** `reading` is what the parameter's text form reads the text as, before any limit (NaN or an
    infinity where it reads no finite number); `current` the control's value now.
*/
Result judge (const juce::String& text, double reading, juce::Range<double> range, double current);

/** The help line's sentence for an outcome other than taken: the control's name, what was typed
    (to tell an empty box from a word, and quoted where it was read in part) and the value the
    control shows now, as text.
*/
juce::String message (Outcome, const juce::String& controlName, const juce::String& typed, const juce::String& shown);

/** The name the faceplate gives a control with a value box, for the parameter id it is named by. */
juce::String controlName (const juce::String& id);
} // namespace TypedValue
