/*
 * Folds a list of problems into one outcome, and turns outcomes into console lines, running totals
 * and a closing summary.
 */
#include "CheckReport.h"

#include <iostream>

CheckOutcome CheckOutcome::requireNone (const juce::StringArray& problems)
{
    constexpr int shown = 4;
    // jmin keeps the range inside a shorter array. Six problems give the first four, then "; and 2
    // more".
    auto detail = juce::StringArray (problems.begin(), juce::jmin (shown, problems.size())).joinIntoString ("; ");

    if (problems.size() > shown)
        detail << "; and " << (problems.size() - shown) << " more";

    return require (problems.isEmpty(), detail);
}

void CheckReport::record (const juce::String& subject, const juce::String& checkName, const CheckOutcome& outcome)
{
    const char* label = "PASS";

    switch (outcome.kind)
    {
        case CheckOutcome::Kind::passed:  ++passed;  label = "PASS"; break;
        case CheckOutcome::Kind::failed:  ++failed;  label = "FAIL"; break;
        case CheckOutcome::Kind::skipped: ++skipped; label = "SKIP"; break;
    }

    // Pads short subjects to five characters so the check names line up; longer ones stay whole.
    auto line = juce::String (label) + "  " + subject.paddedRight (' ', 5) + checkName;

    if (outcome.detail.isNotEmpty())
        line << ": " << outcome.detail;

    // endl flushes, so this result is already out if a later check crashes.
    std::cout << line << std::endl;
}

void CheckReport::printSummary() const
{
    std::cout << "\n" << passed << " passed, " << failed << " failed";

    if (skipped > 0)
        std::cout << " (" << skipped << " skipped)";

    std::cout << std::endl;
}
