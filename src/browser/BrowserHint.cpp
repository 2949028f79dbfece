/*
 * Times a short status message against a wrapping millisecond clock and words the hint line's
 * other texts. BrowserStatus has no timer of its own: show() sets an end time, and the message
 * goes only when expire() or clear() is called. The text functions keep no state; indexedDetails()
 * takes a preset's details from the index, and presetHoverText() puts such details into one line.
 */
#include "browser/BrowserHint.h"

#include "presetbank/BankLists.h"
#include "presetbank/BankSearch.h"
#include "presetbank/DiskNames.h"
#include "presetbank/PresetNames.h"

using q19p::quoted;

BrowserStatus::BrowserStatus (Clock c) : clock (std::move (c)) {}

void BrowserStatus::show (const juce::String& message)
{
    text = message;
    until = clock() + (juce::uint32) durationMs;

    // The sum can wrap to exactly 0, which would read as no message; ending 1 ms later avoids
    // that.
    if (until == 0)
        until = 1;
}

bool BrowserStatus::expire()
{
    // The signed difference keeps the order right across the counter's wrap: with an end of 3994
    // and a clock of 4294967295 it is -3995, so the message stays. At the end time itself the
    // difference is 0 and the message still shows.
    if (until == 0 || (juce::int32) (clock() - until) <= 0)
        return false;

    clear();
    return true;
}

void BrowserStatus::clear()
{
    text.clear();
    until = 0;
}

//==============================================================================
namespace BrowserHint
{
namespace
{
const juce::String separator = juce::String::fromUTF8 ("  \xc2\xb7  ");

juce::String detailText (const q19p::PresetDetails& details)
{
    if (! details.readable)
        return "  (unreadable preset)";

    // Tags "warm" and "bass" with the description "Soft" give "  ·  warm, bass  ·  Soft"; missing
    // tags are left out silently, a missing description is named.
    auto text = details.tags.isEmpty() ? juce::String() : separator + details.tags.joinIntoString (", ");
    return text + (details.description.isEmpty() ? juce::String ("  (no description)") : separator + details.description);
}
} // namespace

juce::String defaultHint (const SearchState& search)
{
    if (! search.searchView)
        return "hover a preset to read what it does. Click loads; double-click loads and closes.";

    const auto query = quoted (search.query.trim());
    const auto n = search.matchCount;

    // Must come before the index is dereferenced below; matchCount is not looked at in this case.
    if (search.index == nullptr)
        return "still reading the bank - " + query + " will be answered as soon as the first pass finishes.";

    const auto pending = search.index->deferredCount;

    // While files are still to be read, zero matches is not final, so this case has to precede the
    // plain "nothing matches".
    if (n == 0 && pending > 0)
        return "no match yet for " + query + " - still reading " + juce::String (pending) + " of "
               + juce::String ((int) search.index->entries.size()) + " presets.";

    if (n == 0)
        return "nothing matches " + query + ". Descriptions and tags are searched too; type #tag to search tags only."
               + (search.favouritesOnly ? " The star is lit, so only favorites were considered." : "");

    if (n <= q19p::maxSearchRows)
        return juce::String (n) + " match" + (n == 1 ? "" : "es") + " for " + query
               + " - the folder each one lives in is on the right."
               + (pending > 0 ? " Still reading " + juce::String (pending) + " presets." : juce::String());

    return "showing the first " + juce::String (q19p::maxSearchRows) + " of " + juce::String (n) + " matches - type another word.";
}

std::optional<q19p::PresetDetails> indexedDetails (const juce::String& path, juce::int64 lastWriteMs, const BankIndex* index)
{
    const auto* entry = index != nullptr ? index->find (path) : nullptr;

    // A differing write time means the file changed since it was read, so its old texts are
    // withheld. A read that was tried and failed does pass, with readable false, and becomes
    // "(unreadable preset)".
    if (entry == nullptr || ! entry->readAttempted || entry->lastWriteMs != lastWriteMs)
        return std::nullopt;

    return q19p::PresetDetails { entry->readable, entry->tags, entry->description };
}

juce::String presetHoverText (const juce::String& path, const std::optional<q19p::PresetDetails>& details)
{
    const auto name = q19p::readableText (BankLists::stemOf (path));
    return details.has_value() ? name + detailText (*details) : name;
}

juce::String panelFieldHelp (int code)
{
    switch (code)
    {
        case 0: return "For an M/S pair, share the base name so the two halves sort next to each other; the mode suffix is added for you.";
        case 1: return "The folder is created inside whichever folder is selected on the left.";
        case 2: return "Edit the description and tags here. Use Rename to change the name.";
        case 3: return "Up to " + juce::String (q19p::maxDescriptionLength) + " characters, read before loading; a mode adds \"Saved in MID mode.\"";
        case 4: return "ON: loading restores the saved channel mode. OFF: loading keeps each instance's mode.";
        case 5: return "Up to " + juce::String (q19p::maxTagCount) + " tags, " + juce::String (q19p::maxTagLength)
                       + " characters each, comma separated. Search #warm to find them.";
        case 6: return "The new name of this folder. Its presets and stars move with it.";
        case 7: return "The new name of this preset. It is also its file name.";
        case 8: return "SAVE writes over the loaded preset. Use SAVE AS for a new name.";
        default: return {};
    }
}
} // namespace BrowserHint
