/*
 * Checks three things: the words a default palette starts with, the sharing of the one record
 * behind GuiPalette::get(), and the words that makeEditorPalette and deriveFrom produce. Expected
 * colours stand in tables of index and ARGB pairs, which the tests walk and compare as hex text,
 * so that a failure prints readable colours. The shared record outlives a test, so the tests that
 * write to it use a fixture that copies it first and assigns the copy back at the end.
 */
#include "gui-shared/GuiPalette.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct WarmWord
{
    int index;
    juce::uint32 argb;
};

// Expected words written out by hand; the computed ones check JUCE's rounding and truncation.
const WarmWord warmWords[] = {
    { 0, 0xff1b1b1d },
    { 9, 0x9e000000 },  // black, alpha 0.62
    { 20, 0x0dffffff }, // white, alpha 0.05 rounds up
    { 23, 0xffe4dccf },
    { 25, 0x8ca2968a }, // word 24, alpha 0.55
    { 35, 0xffffffff }, // word 31
    { 41, 0xa6ffffff }, // white, alpha 0.65
    { 48, 0xffa05a14 },
    { 54, 0x4ca05a14 }, // word 48, alpha 0.3: 76.5 rounds to even
    { 55, 0xff443a32 }, // word 5 brighter (0.03), truncated
    { 56, 0x38a05a14 }, // word 53
    { 63, 0x59ffa500 }, // word 52, alpha 0.35
    { 71, 0xff7e6f62 }, // word 69 brighter (0.15), truncated
    { 72, 0xff322a23 }, // word 5 darker (0.25), truncated
    { 78, 0x29ffffff }, // white, alpha 0.16
    { 81, 0xffff0000 },
};

// The cool palette every window installs, all 82 words as the design table gives them.
const WarmWord editorWords[] = {
    { 0, 0xff232323u }, { 1, 0xff6c808eu }, { 2, 0xff4c5a62u }, { 3, 0xff4c5a62u }, { 4, 0xff3f494fu }, { 5, 0xff373e42u },
    { 6, 0xff4c5a62u }, { 7, 0xff6c808eu }, { 8, 0xff232323u }, { 9, 0x9e000000u }, { 10, 0x0fe2e8ecu }, { 11, 0xff6c808eu },
    { 12, 0xff4c5a62u }, { 13, 0xff6c808eu }, { 14, 0xff7f909cu }, { 15, 0xff000000u }, { 16, 0x14e2e8ecu }, { 17, 0x1ce2e8ecu },
    { 18, 0x2be2e8ecu }, { 19, 0x3de2e8ecu }, { 20, 0x0de2e8ecu }, { 21, 0xffc9c9c9u }, { 22, 0xff797979u }, { 23, 0xffe2e8ecu },
    { 24, 0xffbec7ccu }, { 25, 0x8cbec7ccu }, { 26, 0xccbec7ccu }, { 27, 0xff9bbdd1u }, { 28, 0xffe2e8ecu }, { 29, 0xff232323u },
    { 30, 0xff9aa6adu }, { 31, 0xffe2e8ecu }, { 32, 0xbfe2e8ecu }, { 33, 0x8ce2e8ecu }, { 34, 0xffe2e8ecu }, { 35, 0xffe2e8ecu },
    { 36, 0xffe2e8ecu }, { 37, 0xffe2e8ecu }, { 38, 0x66e2e8ecu }, { 39, 0xffffffffu }, { 40, 0xbfffffffu }, { 41, 0xa6ffffffu },
    { 42, 0xffffffffu }, { 43, 0xffff5050u }, { 44, 0xffadff2fu }, { 45, 0xff232323u }, { 46, 0xff000000u }, { 47, 0xffffffffu },
    { 48, 0xff718794u }, { 49, 0xffff9418u }, { 50, 0xff9bbdd1u }, { 51, 0xff9bbdd1u }, { 52, 0xffffa500u }, { 53, 0x38718794u },
    { 54, 0x4c718794u }, { 55, 0xff3c4347u }, { 56, 0x38718794u }, { 57, 0x66718794u }, { 58, 0xff555555u }, { 59, 0x33000000u },
    { 60, 0x33000000u }, { 61, 0x8c000000u }, { 62, 0x4ce2e8ecu }, { 63, 0x59ffa500u }, { 64, 0xffff0000u }, { 65, 0xff49a75bu },
    { 66, 0xffadff2fu }, { 67, 0xff006400u }, { 68, 0xff8b0000u }, { 69, 0xff9aa6adu }, { 70, 0x739aa6adu }, { 71, 0xffa7b1b7u },
    { 72, 0xff2c3134u }, { 73, 0xff9aa6adu }, { 74, 0xff798b98u }, { 75, 0x40e2e8ecu }, { 76, 0x8ce2e8ecu }, { 77, 0x66e2e8ecu },
    { 78, 0x29e2e8ecu }, { 79, 0x73e2e8ecu }, { 80, 0xff000000u }, { 81, 0xffff0000u },
};

// Words that no primary or secondary colour may change.
const int plainConstantWords[] = { 21, 22, 39, 40, 41, 42, 43, 44, 46, 47, 52, 64, 65, 66, 67, 68, 80, 81 };

juce::String hex (juce::uint32 argb)
{
    // toHexString drops leading zeros, so 0x0dffffff would print as dffffff; the padding restores
    // the eighth digit. Widening to 64 bits keeps a value with its top bit set positive.
    return "0x" + juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8);
}

// An opaque colour unique to each word index.
juce::Colour markerWord (int index)
{
    // The index goes into the low bits under full alpha: word 23 becomes 0xff000017.
    return juce::Colour (0xff000000u | (juce::uint32) index);
}

/** Tests that write into the shared record put its words back afterwards. */
class SharedGuiPalette : public ::testing::Test
{
protected:
    // Assigns into the existing record, so references taken earlier stay valid.
    void TearDown() override { GuiPalette::get() = saved; }

    // Member initialisation runs before the test body, and GoogleTest builds a new fixture for
    // each test, so this copy holds the words as they stood before the test wrote to them.
    const GuiPalette saved = GuiPalette::get();
};
} // namespace

TEST (GuiPaletteDefaults, ConstructorFillsTheWarmPaletteWords)
{
    const GuiPalette palette;

    for (const auto& expected : warmWords)
        EXPECT_EQ (hex (palette[expected.index].getARGB()), hex (expected.argb)) << "word " << expected.index;
}

TEST (GuiPaletteSharedRecord, ConcurrentCallsAllReturnTheSameRecord)
{
    constexpr int numThreads = 8;
    // Holds the threads back until all have been started, so that their calls to get() can
    // overlap. Without it an early thread could finish before the next one exists.
    std::atomic<bool> go { false };
    // Sized before the first thread starts and not resized later, with one slot for each thread,
    // so the writes need no lock.
    std::vector<const GuiPalette*> seen (numThreads, nullptr);
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&go, &seen, i]
        {
            while (! go.load())
                std::this_thread::yield();

            seen[(size_t) i] = &GuiPalette::get();
        });

    go = true;

    // The joins make the writes to seen visible to this thread. They must also come before go and
    // seen leave scope, since the threads hold references to both.
    for (auto& thread : threads)
        thread.join();

    for (const auto* record : seen)
        EXPECT_EQ (record, &GuiPalette::get());
}

TEST_F (SharedGuiPalette, WordWrittenIntoTheRecordIsSeenThroughAnEarlierReference)
{
    // Taken before the write, so the check fails if a later get() leads to a different record.
    auto& earlier = GuiPalette::get();

    GuiPalette::get()[23] = juce::Colour (0xff123456);

    EXPECT_EQ (hex (earlier[23].getARGB()), hex (0xff123456));
}

TEST_F (SharedGuiPalette, InstallingAWholeRecordReplacesAllWordsSeenThroughAnEarlierReference)
{
    auto& earlier = GuiPalette::get();

    GuiPalette replacement;
    for (int i = 0; i < GuiPalette::numWords; ++i)
        replacement[i] = markerWord (i);

    // Copies the words into the record that earlier refers to, so its address stays the same.
    GuiPalette::get() = replacement;

    for (int i = 0; i < GuiPalette::numWords; ++i)
        EXPECT_EQ (hex (earlier[i].getARGB()), hex (markerWord (i).getARGB())) << "word " << i;
}

TEST (GuiPaletteEditor, EditorPaletteHasEveryWordOfTheCoolDesign)
{
    const auto palette = GuiPalette::makeEditorPalette();

    // A row too few or too many stops the build, so the loop cannot pass on a shortened table.
    static_assert (std::size (editorWords) == GuiPalette::numWords);
    for (const auto& expected : editorWords)
        EXPECT_EQ (hex (palette[expected.index].getARGB()), hex (expected.argb)) << "word " << expected.index;
}

TEST (GuiPaletteEditor, DerivingFromOtherColoursLeavesThePlainConstantsAlone)
{
    // Starting from markers instead of real colours makes a rewrite visible even where deriveFrom
    // would write the word's usual value.
    GuiPalette palette;
    for (int i = 0; i < GuiPalette::numWords; ++i)
        palette[i] = markerWord (i);

    palette.deriveFrom (juce::Colour (0xff102030), juce::Colour (0xff405060));

    for (const int index : plainConstantWords)
        EXPECT_EQ (hex (palette[index].getARGB()), hex (markerWord (index).getARGB())) << "word " << index;
    // The given colour keeps its RGB and changes only its alpha byte: 0xff102030 becomes
    // 0x0f102030.
    EXPECT_EQ (hex (palette[10].getARGB()), hex (0x0f102030)) << "primary with alpha 15";
    EXPECT_EQ (hex (palette[38].getARGB()), hex (0x66405060)) << "secondary with alpha 102";
    // Word 45 held its own marker, 0xff00002d, until the call and must now equal that of word 0,
    // 0xff000000.
    EXPECT_EQ (hex (palette[45].getARGB()), hex (markerWord (0).getARGB())) << "word 0";
}
