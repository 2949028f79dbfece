#include "editor/TypedValue.h"

#include <cmath>
#include <map>

namespace TypedValue
{
namespace
{
// A reading this close to an end is the end itself, written with the figures a box shows.
bool beyond (double reading, double end, double direction)
{
    return (reading - end) * direction > 1.0e-6 * std::max (1.0, std::abs (end));
}

bool isFigure (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

// Where the number at the start of the text ends: sign, figures, point, figures, exponent.
juce::String::CharPointerType endOfLeadingNumber (juce::String::CharPointerType p)
{
    p.incrementToEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    while (isFigure (*p) || *p == '.')
        ++p;

    if (*p == 'e' || *p == 'E')
    {
        auto exponent = p + 1;
        if (*exponent == '-' || *exponent == '+')
            ++exponent;
        if (isFigure (*exponent))
            for (p = exponent; isFigure (*p); ++p) {}
    }
    return p;
}

// Figures after the leading number ("0x10", "1,000,000") are more than a unit word: the form
// reads the text only up to them, or in its own way.
bool hasFiguresAfterItsNumber (const juce::String& text)
{
    return juce::String (endOfLeadingNumber (text.getCharPointer())).containsAnyOf ("0123456789");
}

// Long texts are quoted by their start, so the sentence keeps to the help line.
juce::String quoted (const juce::String& typed)
{
    constexpr int longest = 16;
    const auto text = typed.trim();
    return "\"" + (text.length() > longest ? text.substring (0, longest) + "..." : text) + "\"";
}
} // namespace

juce::String withDecimalPoint (const juce::String& typed)
{
    const auto comma = typed.indexOfChar (',');
    const auto isDecimalComma = comma > 0 && comma == typed.lastIndexOfChar (',') && ! typed.containsChar ('.')
                                && isFigure (typed[comma - 1]) && isFigure (typed[comma + 1]);
    return isDecimalComma ? typed.replaceCharacter (',', '.') : typed;
}

Result judge (const juce::String& text, double reading, juce::Range<double> range, double current)
{
    // Infinities count as numbers: "1e999" is a number far above any range.
    if (! text.containsAnyOf ("0123456789") || std::isnan (reading))
        return { Outcome::noNumber, current };

    if (beyond (reading, range.getEnd(), 1.0))
        return { Outcome::aboveRange, range.getEnd() };

    if (beyond (reading, range.getStart(), -1.0))
        return { Outcome::belowRange, range.getStart() };

    return { hasFiguresAfterItsNumber (text) ? Outcome::readInPart : Outcome::taken, reading };
}

juce::String message (Outcome outcome, const juce::String& controlName, const juce::String& typed, const juce::String& shown)
{
    const auto start = controlName + " - ";

    switch (outcome)
    {
        case Outcome::noNumber:
            return start + (typed.trim().isEmpty() ? "nothing typed" : "not a number") + ": stays at " + shown + ".";
        case Outcome::aboveRange:
            return start + "above the range: set to " + shown + ".";
        case Outcome::belowRange:
            return start + "below the range: set to " + shown + ".";
        case Outcome::readInPart:
            return start + quoted (typed) + " read as " + shown + ".";
        case Outcome::taken:
            break;
    }
    return {};
}

juce::String controlName (const juce::String& id)
{
    static const std::map<juce::String, const char*> names {
        { "dihp", "HPF" },           { "dilp", "LPF" },
        { "lpfreq", "LOW FREQ" },    { "lpgain", "LOW GAIN" },
        { "hpfreq", "HIGH FREQ" },   { "hpgain", "HIGH GAIN" },
        { "sechpfreq", "AIR" },      { "sechpgain", "AIR GAIN" },
        { "trim", "DRIVE" },         { "trimraw", "DRIVE MS" },
        { "classAB", "SATURATION" }, { "mix", "MIX" },
        { "outvol", "MAIN OUT" },    { "outvolms", "MAIN OUT MS" },
        { "qv_q19_vslmtr_sldr", "THRESHOLD" },
        { "qv_q19_vslmtrrls_sldr", "RELEASE" },
    };

    const auto found = names.find (id);
    return found != names.end() ? juce::String (found->second) : id.toUpperCase();
}
} // namespace TypedValue
