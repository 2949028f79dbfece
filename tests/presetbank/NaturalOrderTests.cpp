/*
 * Holds the order given by NaturalKey against JUCE's compareNatural with case ignored, which is
 * asked afresh for each pair, so no expected order is written down. Fixed examples pick out single
 * cases, and random pairs from a seeded generator mix them, also under other locales. Whole texts
 * go through compare, names without their extension through comparePrefixes. The last test counts
 * allocations instead of checking an order.
 */
#include "presetbank/NaturalOrder.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>

namespace
{
// Two comparisons may agree on the order and still return different numbers, so only signs are
// compared: 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
int sign (int value)
{
    return (value > 0) - (value < 0);
}

int naturalOrder (const juce::String& a, const juce::String& b)
{
    return sign (NaturalKey (a.toRawUTF8()).compare (NaturalKey (b.toRawUTF8())));
}

// Letters of both cases, digits with and without a leading 0, white space of two kinds and
// punctuation; with beyondAscii also characters beyond ASCII, among them a byte that is not text.
juce::String randomText (std::mt19937& random, bool beyondAscii)
{
    static const juce::juce_wchar alphabet[] = { ' ', ' ', '\t', 'a', 'b', 'B', 'i', 'Z', '0', '1', '2', '9', '9',
                                                 '-', '_', '.', '(', 0xe9, 0xdf, 0xa0, 0x130, 0xdce9, 0x1c };
    // Both bounds are inclusive. Index 16 is '(', the last entry before those kept for
    // beyondAscii, so an entry added ahead of it must raise that number. A length of 0 makes empty
    // texts part of the test.
    std::uniform_int_distribution<int> length (0, 9), pick (0, beyondAscii ? (int) std::size (alphabet) - 1 : 16);
    juce::String text;

    for (int i = length (random); --i >= 0;)
        text += alphabet[pick (random)];

    return text;
}

void expectTheOrderOfJuceForRandomPairs (int pairs)
{
    // The fixed seed gives the same pairs on each run, so a failure can be repeated.
    std::mt19937 random (19);

    for (int i = 0; i < pairs; ++i)
    {
        // For i = 0, 4, 8 both texts draw from the whole alphabet, for i = 2, 6 only a does, and
        // for odd i neither, so plain, mixed and non-ASCII pairs all occur.
        const auto a = randomText (random, i % 2 == 0), b = randomText (random, i % 4 == 0);
        ASSERT_EQ (naturalOrder (a, b), sign (a.compareNatural (b, false)))
            << "\"" << a.toRawUTF8() << "\" | \"" << b.toRawUTF8() << "\"";

        // The same texts as the first parts of two file names.
        const auto nameA = (a + ".Q19Preset").toStdString(), nameB = (b + ".Q19Preset").toStdString();
        // ".Q19Preset" is 10 bytes long, so size() - 10 is the length of the part before it, which
        // is 0 for an empty text.
        ASSERT_EQ (sign (NaturalKey (nameA, nameA.size() - 10).comparePrefixes (NaturalKey (nameB, nameB.size() - 10))),
                   sign (a.compareNatural (b, false)))
            << "\"" << nameA << "\" | \"" << nameB << "\"";
    }
}
} // namespace

TEST (NaturalOrder, ordersEveryPairAsJuceNaturalComparisonIgnoringCase)
{
    // The literal before "b" in one pair is split because b is a hex digit and would otherwise be
    // read as part of the \xb7 escape.
    const std::pair<const char*, const char*> examples[] = {
        { "Lead 2", "Lead 10" }, { "a", "B" }, { "B", "B C" }, { "Preset 19", "Preset 123" }, { "x 105", "x 1005" },
        { "a b", "ab" }, { "a", "a " }, { "a ", "a b" }, { "  b", "a" }, { "a-b", "a b" }, { "a1", "aB" },
        { "a_", "aa" }, { "File 007", "File 7" }, { "v1.10", "v1.9" }, { "", "" }, { "", " " }, { "Z", "z" },
        { "Pr\xc3\xa9set 2 \xc3\xbc", "Pr\xc3\xa9set 10 \xc3\xbc" }, { "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89" },
        { "Z", "\xc3\x89" }, { "caf\xc3\xa9", "cafe" }, { "a\xc2\xb7" "b", "a-b" }, { "\xe2\x80\x83" "x", "x" },
    };

    for (const auto& [a, b] : examples)
    {
        const auto x = juce::String::fromUTF8 (a), y = juce::String::fromUTF8 (b);
        EXPECT_EQ (naturalOrder (x, y), sign (x.compareNatural (y, false))) << a << " | " << b;
    }

    expectTheOrderOfJuceForRandomPairs (50000);
}

TEST (NaturalOrder, comparesTheFirstPartsOfTwoNamesAsTextsOfTheirOwn)
{
    // A name without its extension: the end of the part is where its comparison ends.
    const std::pair<const char*, const char*> examples[] = {
        { "B.Q19Preset", "B C.Q19Preset" }, { "Lead 2.Q19Preset", "Lead 10.Q19Preset" }, { "a .Q19Preset", "a.Q19Preset" },
        { "x1.Q19Preset", "x1a.Q19Preset" }, { "  .Q19Preset", "a.Q19Preset" }, { "caf\xc3\xa9.Q19Preset", "cafe.Q19Preset" },
    };

    for (const auto& [a, b] : examples)
    {
        const std::string_view x (a), y (b);
        const auto stemOfX = x.size() - 10, stemOfY = y.size() - 10;
        // JUCE gets the stems as separate texts, so "B" meets "B C" with no '.' after the B. The
        // lengths are in bytes, as fromUTF8 expects: the accented "caf\xc3\xa9" counts 5, not 4.
        const auto expected = juce::String::fromUTF8 (a, (int) stemOfX).compareNatural (juce::String::fromUTF8 (b, (int) stemOfY), false);
        EXPECT_EQ (sign (NaturalKey (x, stemOfX).comparePrefixes (NaturalKey (y, stemOfY))), sign (expected)) << a << " | " << b;
    }
}

TEST (NaturalOrder, followsTheLocaleThatUpperCasesLetters)
{
    // A Turkish locale upper-cases i beyond ASCII; the order must still be JUCE's.
    const juce::String saved (std::setlocale (LC_CTYPE, nullptr));

    for (const auto* locale : { "C.UTF-8", "tr_TR.UTF-8" })
    {
        // A null result means the locale is not installed; the current one then stays set, and the
        // round is skipped.
        if (std::setlocale (LC_CTYPE, locale) == nullptr)
            continue;

        SCOPED_TRACE (locale);
        expectTheOrderOfJuceForRandomPairs (20000);
    }

    // The locale belongs to the whole process, so later tests would run in the last one tried
    // without this. A failed ASSERT in the helper leaves only the helper, so this line is still
    // reached.
    std::setlocale (LC_CTYPE, saved.toRawUTF8());
}

TEST (NaturalOrder, namesBeyondAsciiCompareByTheirKeysWithoutMakingTexts)
{
    // Each comparison that made two texts cost a folder of 20,000 such names twice the sorting time of
    // plain ones.
    const std::pair<const char*, const char*> examples[] = {
        { "Pr\xc3\xa9set 2 \xc3\xbc.Q19Preset", "Pr\xc3\xa9set 10 \xc3\xbc.Q19Preset" },
        { "\xc3\xa9t\xc3\xa9.Q19Preset", "\xc3\x89T\xc3\x89.Q19Preset" },
        { "Na\xc3\xafve \xe2\x80\x94 Bass.Q19Preset", "Na\xc3\xafve Bass.Q19Preset" },
    };

    for (const auto& [a, b] : examples)
    {
        // The keys are built before the counting starts, so only the comparisons are measured.
        const NaturalKey x (a, std::string_view (a).size() - 10), y (b, std::string_view (b).size() - 10);
        const AudioThreadGuard counting;
        x.compare (y);
        x.comparePrefixes (y);
        EXPECT_EQ (counting.allocations(), 0u) << a << " | " << b;
    }
}
