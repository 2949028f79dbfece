#pragma once

#include "presetbank/BankIndex.h"

#include <juce_core/juce_core.h>

#include <functional>

/** The status message of the bank browser's hint line: what the last action did, shown for
    4000 ms from the moment it was issued. The clock is the wrapping 32-bit millisecond counter;
    an end time of 0 means no message, so a real end never takes that value. Message thread only.
*/
class BrowserStatus
{
public:
    using Clock = std::function<juce::uint32()>;
    static constexpr int durationMs = 4000;

    explicit BrowserStatus (Clock = [] { return juce::Time::getMillisecondCounter(); });
    void setClock (Clock newClock) { clock = std::move (newClock); }

    /** Shows a message, replacing the one showing and starting its time again. */
    void show (const juce::String& message);
    /** Ends the message once its time is over; true when it ended now. */
    bool expire();
    void clear();

    bool isShowing() const noexcept { return until != 0 && text.isNotEmpty(); }
    const juce::String& getText() const noexcept { return text; }
    juce::uint32 getUntil() const noexcept { return until; }

private:
    Clock clock;
    juce::String text;
    juce::uint32 until = 0; // millisecond counter; 0 = none
};

/** The texts of the hint line that depend on no component: the line's default text, a preset's
    hover text from the bank's index, and the save panel's field help. Pure.
*/
namespace BrowserHint
{
/** What the search view found, for the line's default text. */
struct SearchState
{
    bool searchView = false;
    juce::String query;          // the search field's text
    int matchCount = 0;
    const BankIndex* index = nullptr; // null until the first pass has finished
    bool favouritesOnly = false;
};

juce::String defaultHint (const SearchState&);

/** The name of a preset file and what the index knows of it: tags and description, "(unreadable
    preset)", or the name alone while the index holds no read of the file as it is now (the message
    thread never opens files for the hover line).
*/
juce::String presetHoverText (const juce::String& path, juce::int64 lastWriteMs, const BankIndex* index);

/** The save panel's help for the field of a code (0 to 8); empty for any other code. */
juce::String panelFieldHelp (int code);
} // namespace BrowserHint
