/*
 * Checks the search over a bank snapshot from the text up: folding characters, splitting a query
 * into words, and matching those words against the indexed presets. Queries and indexed text have
 * to be folded alike, or an accented name would not be found by its plain spelling. The fixture
 * scans a small bank once, and its tests then vary the query, the exclusions and the favourites
 * over that one snapshot. The limits are tested on an index filled by hand, without files.
 */
#include "presetbank/BankIndexSupport.h"

#include "presetbank/BankSearch.h"
#include "presetbank/PresetNames.h"

using namespace banktest;

namespace
{
juce::String utf8 (const char* text)
{
    // A juce::String made directly from a char pointer expects plain ASCII, so the UTF-8 bytes in
    // these tests go through here.
    return juce::String::fromUTF8 (text);
}

TEST (FoldForSearch, LowerCasesAndStripsAccentsAndTypographicPunctuationCodePointByCodePoint)
{
    // One character may become two letters, as ß gives ss and æ gives ae, so folded text can be
    // longer than its source. Some literals are split after an escape because a hex escape takes
    // in all hex digits that follow: "\x9f" "e" written as one would be read as a different
    // number.
    const std::pair<const char*, const char*> cases[] {
        { "Plain ASCII 123 #?!", "plain ascii 123 #?!" },
        { "\xc3\x89" "CLAT", "eclat" },                                       // ÉCLAT
        { "Stra\xc3\x9f" "e", "strasse" },                                    // Straße
        { "\xc3\x86ther \xc3\xa6on", "aether aeon" },                         // Æther æon
        { "\xc5\x92uvre \xc5\x93il", "oeuvre oeil" },                         // Œuvre œil
        { "\xc3\x9e\xc3\xb3r \xc3\xbe", "tor t" },                            // Þór þ
        { "\xc4\xb2ssel \xc4\xb3", "jssel j" },                               // Ĳssel ĳ
        { "\xc4\xb8 \xc5\x89 \xc5\xbf \xc4\xb0 \xc4\xb1", "k n s i i" },      // ĸ ŉ ſ İ ı
        { "\xc3\x85\xc3\x87\xc3\x90\xc3\x91\xc3\x98\xc3\x9d\xc3\xbf", "acdnoyy" },
        { "\xc4\x8c\xc4\x8e\xc4\x9e\xc4\xa6\xc5\x81\xc5\x98\xc5\xa0\xc5\xa4\xc5\xae\xc5\xb4\xc5\xbd", "cdghlrstuwz" },
        { "2\xc3\x97" "3\xc3\xb7" "4", "2\xc3\x97" "3\xc3\xb7" "4" },         // × and ÷ stay
        { "it\xe2\x80\x99s \xe2\x80\x98q\xe2\x80\x9b", "it's 'q'" },          // ’ ‘ ‛
        { "\xe2\x80\x9a", "\xe2\x80\x9a" },                                   // ‚ stays
        { "\xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x9e", "\"q\" \"" },             // “ ” „
        { "a\xe2\x80\x90" "b\xe2\x80\x93" "c\xe2\x80\x94" "d\xe2\x80\x95" "e\xe2\x88\x92" "f", "a-b-c-d-e-f" },
        { "a\xc2\xa0" "b\xe2\x80\x87" "c\xe2\x80\xaf" "d", "a b c d" },       // no-break spaces
        { "\xce\x91\xce\xa9 \xd0\x96", "\xce\xb1\xcf\x89 \xd0\xb6" },         // ΑΩ Ж: lower case beyond Latin
        { "\xf0\x9f\x8e\xb8 \xf0\x90\x90\x80", "\xf0\x9f\x8e\xb8 \xf0\x90\x90\x80" }, // beyond U+FFFF unchanged
        { "", "" },
    };

    for (const auto& [text, folded] : cases)
        EXPECT_EQ (q19p::foldForSearch (utf8 (text)), utf8 (folded)) << text;
}

TEST (SearchWords, SplitsTheFoldedTextAtSpacesTabsAndLineBreaksKeepingOrderAndDuplicates)
{
    // Runs of separators, including a carriage return with a line feed, leave no empty words
    // behind. The no-break space in the fifth case splits the text because folding has already
    // turned it into a space. A lone # stays a word, as the search gives it a meaning of its own.
    const std::pair<const char*, juce::StringArray> cases[] {
        { "", {} },
        { "   \t  ", {} },
        { "Bass  #Warm", { "bass", "#warm" } },
        { "a\tb\r\nc a", { "a", "b", "c", "a" } },
        { "caf\xc3\xa9\xc2\xa0noir", { "cafe", "noir" } },
        { "#", { "#" } },
    };

    for (const auto& [text, words] : cases)
        EXPECT_EQ (q19p::searchWords (utf8 (text)), words) << text;
}

TEST (TagValidation, TagsThatFoldAlikeAreTheSameTag)
{
    // The later tag is named first in the message, and both appear as the user typed them and not
    // in folded form.
    EXPECT_EQ (q19p::validateTags (utf8 ("Caf\xc3\xa9, cafe")),
               utf8 ("\"cafe\" and \"Caf\xc3\xa9\" are the same tag (case does not make two). Remove one."));
    // Whole tags are compared, so one that merely begins with another is a different tag.
    EXPECT_EQ (q19p::validateTags ("warm, warmer"), "");
}

class BankSearch : public BankFixture
{
protected:
    void SetUp() override
    {
        BankFixture::SetUp();
        writePreset (inBank ("Bass/Warm Sub.Q19Preset"), "round", "Warm, Low");
        writePreset (inBank ("Bass/Plain.Q19Preset"), "bright");
        writePreset (inBank ("Bass Two/Other.Q19Preset"), "two");
        writePreset (inBank (utf8 ("Leads/Caf\xc3\xa9 Solo.Q19Preset")), "Smooth", "Airy");
        writePreset (inBank (utf8 ("Leads/Stra\xc3\x9f" "e.Q19Preset")), utf8 ("It\xe2\x80\x99s wide"));
        writePreset (inBank ("eclat.Q19Preset"), "", "warmth");
        writePreset (inBank ("Warlord.Q19Preset"));
        // The snapshot is taken after the last write and not renewed, so the tests below search
        // the bank as it stands here.
        index = scanOnce (root);
    }

    juce::StringArray search (const juce::String& query, const juce::StringArray* favourites = nullptr) const
    {
        const auto result = q19p::searchBank (index.get(), q19p::searchWords (query), exclusions, favourites);
        // The fixture's bank is far below the row limit, so the count and the listed rows must
        // agree.
        EXPECT_EQ (result.matchCount, result.rows.size()) << query;

        juce::StringArray found;
        // Rows hold full paths. Making them relative to the root keeps the expected lists
        // independent of where the test's bank lies.
        for (const auto& path : result.rows)
            found.add (juce::File (path).getRelativePathFrom (root));
        return found;
    }

    std::shared_ptr<BankIndex> index;
    q19p::BankExclusions exclusions;
};

TEST_F (BankSearch, EveryWordMustMatchNamesFoldersDescriptionsOrTagsAndHashWordsMatchTagsOnly)
{
    // The order of the rows is checked too. Paths compare folder by folder and ignoring case: Bass
    // comes before Bass Two although a space sorts before a slash, and eclat stands between Bass
    // and Leads. A lone # finds the presets that have a tag. "war" finds Warlord by its name,
    // "#war" does not, and "#round" finds nothing because round stands in a description.
    const std::pair<const char*, juce::StringArray> cases[] {
        { "bass", { "Bass/Plain.Q19Preset", "Bass/Warm Sub.Q19Preset", "Bass Two/Other.Q19Preset" } },
        { "#", { "Bass/Warm Sub.Q19Preset", "eclat.Q19Preset", utf8 ("Leads/Caf\xc3\xa9 Solo.Q19Preset") } },
        { "#war", { "Bass/Warm Sub.Q19Preset", "eclat.Q19Preset" } },
        { "war", { "Bass/Warm Sub.Q19Preset", "eclat.Q19Preset", "Warlord.Q19Preset" } },
        { "bass #warm", { "Bass/Warm Sub.Q19Preset" } },
        { "#warm bass", { "Bass/Warm Sub.Q19Preset" } },
        { "\xc3\x89" "CLAT", { "eclat.Q19Preset" } },
        { "strasse", { utf8 ("Leads/Stra\xc3\x9f" "e.Q19Preset") } },
        { "it's", { utf8 ("Leads/Stra\xc3\x9f" "e.Q19Preset") } },
        { "CAFE airy smooth", { utf8 ("Leads/Caf\xc3\xa9 Solo.Q19Preset") } },
        { "bright", { "Bass/Plain.Q19Preset" } },
        { "#round", {} },
        { "bass missing", {} },
    };

    for (const auto& [query, expected] : cases)
        EXPECT_EQ (search (utf8 (query)), expected) << query;
}

TEST_F (BankSearch, PresetsAndFoldersThePluginJustChangedAreLeftOutUntilTheNextSnapshot)
{
    exclusions.excludePath (inBank ("Bass/Plain.Q19Preset").getFullPathName());
    EXPECT_EQ (search ("bass"), juce::StringArray ({ "Bass/Warm Sub.Q19Preset", "Bass Two/Other.Q19Preset" }));

    // Excluding Bass hides what lies in that folder but not Bass Two, whose name merely begins the
    // same way.
    exclusions.excludeFolder (inBank ("Bass").getFullPathName());
    EXPECT_EQ (search ("bass"), juce::StringArray ({ "Bass Two/Other.Q19Preset" }));

    // The spelling differs from the real path in case, so nothing more is hidden. Favourites, by
    // contrast, are compared ignoring case.
    exclusions.excludePath (inBank ("bass two/other.Q19Preset").getFullPathName());
    EXPECT_EQ (search ("bass"), juce::StringArray ({ "Bass Two/Other.Q19Preset" })) << "paths are excluded exactly";
}

TEST_F (BankSearch, WithTheStarLitOnlyFavouritesAreFoundTheirBankPathsComparedIgnoringCase)
{
    // The second favourite has no preset in the snapshot and so adds no row.
    const juce::StringArray favourites { "bass/warm sub.q19preset", "Leads/Nowhere.Q19Preset" };
    EXPECT_EQ (search ("bass", &favourites), juce::StringArray ({ "Bass/Warm Sub.Q19Preset" }));

    // An empty list is not the same as no list: a null pointer turns the filter off, while an
    // empty list lets nothing through.
    const juce::StringArray none;
    EXPECT_TRUE (search ("bass", &none).isEmpty());
}

TEST (SearchLimits, AllMatchesAreCountedButAtMostFiveHundredAreListedAndNoSnapshotFindsNothing)
{
    BankIndex index;

    for (int i = 0; i < 900; ++i)
    {
        BankIndex::Entry entry;
        entry.path = "/bank/P" + juce::String (i) + ".Q19Preset";
        // Entries 0 to 811 match, which is 812 of 900 and more than can be listed. The text is
        // stored in folded form, since no scan prepares it here.
        entry.searchText = i < 812 ? "match" : "other";
        index.entries.push_back (entry);
    }

    const q19p::BankExclusions none;
    const auto result = q19p::searchBank (&index, { "match" }, none, nullptr);
    // Counting goes on after the list is full, so the user can be told the real number of matches.
    EXPECT_EQ (result.matchCount, 812);
    ASSERT_EQ (result.rows.size(), q19p::maxSearchRows);
    // The rows are the first matches in index order. As the matching entries stand at the front,
    // the last of the 500 rows is P499.
    EXPECT_EQ (result.rows[499], "/bank/P499.Q19Preset");

    // Before the first snapshot there is no index, and a null pointer gives an empty result.
    const auto nothing = q19p::searchBank (nullptr, { "match" }, none, nullptr);
    EXPECT_EQ (nothing.matchCount, 0);
    EXPECT_TRUE (nothing.rows.isEmpty());
}
} // namespace
