// The bank browser's hint line without a window: how long a status message shows on a controlled
// clock, the default texts of the search view, and the preset hover text from a preset's details.

#include "browser/BrowserHint.h"

#include <gtest/gtest.h>

namespace
{
// Two spaces, a middle dot and two spaces. The dot is spelled as its two UTF-8 bytes, so the
// string has to be built with fromUTF8; juce::String takes a plain char literal as ASCII.
const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");

// Builds an entry whose file has already been tried: readAttempted is set whatever readable says.
// A case for a file still waiting its turn must clear that flag afterwards.
BankIndex::Entry entry (const juce::String& path, juce::int64 time, bool readable, const juce::String& description,
                        const juce::StringArray& tags = {})
{
    BankIndex::Entry e;
    e.path = path;
    e.lastWriteMs = time;
    e.description = description;
    e.tags = tags;
    e.readAttempted = true;
    e.readable = readable;
    return e;
}

// Keeps rowByPath in step with the position of each entry, which lookups by path depend on. The
// rows are counted over index.entries because the parameter is empty once moved from. The deferred
// count is simply what the caller passes; it is not worked out from the entries.
BankIndex indexOf (std::vector<BankIndex::Entry> entries, int deferred = 0)
{
    BankIndex index;
    index.entries = std::move (entries);

    for (int i = 0; i < (int) index.entries.size(); ++i)
        index.rowByPath[index.entries[(size_t) i].path] = i;

    index.deferredCount = deferred;
    return index;
}
} // namespace

TEST (BrowserHint, aStatusShowsFor4000MillisecondsAndANewOneStartsItsTimeAgain)
{
    // The later two starts sit near the wrap of the 32-bit clock. From 0xffffffff - 3999 the end
    // time, start + 4000, comes out as exactly 0, the value reserved for no message; from
    // 0xffffffff - 100 it wraps to 3899, a number smaller than the start.
    for (const juce::uint32 start : { 1000u, 0xffffffffu - 3999u, 0xffffffffu - 100u })
    {
        juce::uint32 now = start;
        // The clock reads now by reference, so assigning to now is all it takes to let time pass.
        BrowserStatus status ([&now] { return now; });

        status.show ("Saved.");
        EXPECT_NE (status.getUntil(), 0u) << "0 is no message, never an end time; start " << start;

        now = start + 2000;
        EXPECT_FALSE (status.expire());
        status.show ("Renamed.");

        // The second message began at start + 2000 and so ends at start + 6000. That last
        // millisecond still belongs to it; only at start + 6001 does expire() report the end.
        now = start + 6000;
        EXPECT_FALSE (status.expire()) << "the second message counts from its own start";
        EXPECT_TRUE (status.isShowing());
        EXPECT_EQ (status.getText(), "Renamed.");

        now = start + 6001;
        EXPECT_TRUE (status.expire()) << "start " << start;
        EXPECT_FALSE (status.isShowing());
        EXPECT_FALSE (status.expire()) << "it ends once";
    }
}

TEST (BrowserHint, theDefaultTextSaysWhatTheSearchFoundOrWhatToDo)
{
    const auto none = indexOf ({});
    const auto reading = indexOf ({ entry ("/b/A.Q19Preset", 1, true, {}), entry ("/b/B.Q19Preset", 1, true, {}),
                                  entry ("/b/C.Q19Preset", 1, true, {}) }, 2);

    // The first flag decides whether a search is on at all: without it the general hint wins even
    // though a word and 3 matches are given. A null index means that no pass has finished. The
    // query is quoted without its outer spaces, and 500 matches are still counted plainly while
    // 501 switches to the text about the first 500.
    const struct
    {
        BrowserHint::SearchState search;
        const char* expected;
    } cases[] = {
        { { false, "warm", 3, &none, false }, "hover a preset to read what it does. Click loads; double-click loads and closes." },
        { { true, " warm ", 0, nullptr, false }, "still reading the bank - \"warm\" will be answered as soon as the first pass finishes." },
        { { true, "warm", 0, &reading, false }, "no match yet for \"warm\" - still reading 2 of 3 presets." },
        { { true, "warm", 0, &none, false }, "nothing matches \"warm\". Descriptions and tags are searched too; type #tag to search tags only." },
        { { true, "warm", 0, &none, true },
          "nothing matches \"warm\". Descriptions and tags are searched too; type #tag to search tags only. "
          "The star is lit, so only favorites were considered." },
        { { true, "warm", 1, &none, false }, "1 match for \"warm\" - the folder each one lives in is on the right." },
        { { true, "warm", 500, &reading, false }, "500 matches for \"warm\" - the folder each one lives in is on the right. Still reading 2 presets." },
        { { true, "warm", 501, &none, false }, "showing the first 500 of 501 matches - type another word." },
    };

    for (const auto& k : cases)
        EXPECT_EQ (BrowserHint::defaultHint (k.search), juce::String (k.expected));
}

TEST (BrowserHint, anIndexEntryDescribesAPresetOnlyWhileItHoldsAReadOfTheFileAsItIsNow)
{
    // Neither attempted nor readable, so it must show its bare name, unlike Broken, which was
    // attempted and is called unreadable.
    auto unread = entry ("/b/Later.Q19Preset", 50, false, {});
    unread.readAttempted = false; // left for a later pass of a large bank
    const auto index = indexOf ({
        entry ("/b/Tagged.Q19Preset", 50, true, "Warm and wide.", { "bus", "glue" }),
        entry ("/b/Bare.Q19Preset", 50, true, {}),
        entry ("/b/Broken.Q19Preset", 50, false, {}),
        unread,
    });

    const struct
    {
        juce::String path;
        juce::int64 time;
        const BankIndex* index;
        juce::String expected;
    } cases[] = {
        { "/b/Tagged.Q19Preset", 50, &index, "Tagged" + dot + "bus, glue" + dot + "Warm and wide." },
        { "/b/Bare.Q19Preset", 50, &index, "Bare  (no description)" },
        { "/b/Broken.Q19Preset", 50, &index, "Broken  (unreadable preset)" },
        { "/b/Tagged.Q19Preset", 51, &index, "Tagged" }, // written since the scan: its details are not known here
        { "/b/New.Q19Preset", 50, &index, "New" },
        { "/b/Later.Q19Preset", 50, &index, "Later" },
        { "/b/Tagged.Q19Preset", 50, nullptr, "Tagged" },
    };

    // Two steps are checked together: indexedDetails finds the entry and accepts it only if its
    // time equals the given one (50 matches, 51 does not), then presetHoverText puts the details
    // behind the file name without its extension.
    for (const auto& k : cases)
        EXPECT_EQ (BrowserHint::presetHoverText (k.path, BrowserHint::indexedDetails (k.path, k.time, k.index)), k.expected)
            << k.path << " " << k.time;
}

TEST (BrowserHint, theSavePanelsFieldHelpCarriesTheLimitsOfNamesAndTags)
{
    EXPECT_EQ (BrowserHint::panelFieldHelp (3), "Up to 200 characters, read before loading; a mode adds \"Saved in MID mode.\"");
    EXPECT_EQ (BrowserHint::panelFieldHelp (5), "Up to 12 tags, 24 characters each, comma separated. Search #warm to find them.");
    EXPECT_EQ (BrowserHint::panelFieldHelp (8), "SAVE writes over the loaded preset. Use SAVE AS for a new name.");
    // Numbers without a help text, here 9 and -1, give an empty string, so a caller need not check
    // the range first.
    EXPECT_EQ (BrowserHint::panelFieldHelp (9), "");
    EXPECT_EQ (BrowserHint::panelFieldHelp (-1), "");
}
