#pragma once

#include <juce_core/juce_core.h>

// The outcome of one host check: passed, failed with a reason, or not applicable to this host.
struct CheckOutcome
{
    enum class Kind { passed, failed, skipped };

    static CheckOutcome pass() { return { Kind::passed, {} }; }
    static CheckOutcome fail (const juce::String& reason) { return { Kind::failed, reason }; }
    static CheckOutcome skip (const juce::String& reason) { return { Kind::skipped, reason }; }
    static CheckOutcome require (bool condition, const juce::String& reasonIfNot)
    {
        return condition ? pass() : fail (reasonIfNot);
    }

    // Passes when there are no problems, else fails naming the first few.
    static CheckOutcome requireNone (const juce::StringArray& problems);

    Kind kind;
    juce::String detail;
};

// Prints one line per check as it is recorded and keeps the counts for the closing summary.
class CheckReport
{
public:
    void record (const juce::String& subject, const juce::String& checkName, const CheckOutcome& outcome);
    void printSummary() const;
    bool allPassed() const noexcept { return failed == 0; }

private:
    int passed = 0, failed = 0, skipped = 0;
};
