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

} // namespace

Result judge (const juce::String& text, double reading, juce::Range<double> range, double current)
{
    // Infinities count as numbers: "1e999" is a number far above any range.
    if (! text.containsAnyOf ("0123456789") || std::isnan (reading))
        return { Outcome::noNumber, current };

    if (beyond (reading, range.getEnd(), 1.0))
        return { Outcome::aboveRange, range.getEnd() };

    if (beyond (reading, range.getStart(), -1.0))
        return { Outcome::belowRange, range.getStart() };

    return { Outcome::taken, reading };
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
