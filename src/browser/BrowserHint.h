#pragma once

#include "presetbank/BankIndex.h"
#include "presetbank/PresetDetailsCache.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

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
    hover text, and the save panel's field help. Pure.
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

/** What the index read of a preset file, while that read is of the file as last written at
    lastWriteMs; nothing when the index holds no such read.
*/
std::optional<q19p::PresetDetails> indexedDetails (const juce::String& path, juce::int64 lastWriteMs, const BankIndex* index);

/** The name of a preset file followed by its tags and description, or "(unreadable preset)";
    the name alone while its details are not known.
*/
juce::String presetHoverText (const juce::String& path, const std::optional<q19p::PresetDetails>& details);

/** The save panel's help for the field of a code (0 to 8); empty for any other code. */
juce::String panelFieldHelp (int code);
} // namespace BrowserHint
