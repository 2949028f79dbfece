#include "editor/GuiPalette.h"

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

juce::String hex (juce::uint32 argb)
{
    return "0x" + juce::String::toHexString ((juce::int64) argb).paddedLeft ('0', 8);
}

// An opaque colour unique to each word index.
juce::Colour markerWord (int index)
{
    return juce::Colour (0xff000000u | (juce::uint32) index);
}

/** Tests that write into the shared record put its words back afterwards. */
class SharedGuiPalette : public ::testing::Test
{
protected:
    void TearDown() override { GuiPalette::get() = saved; }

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
    std::atomic<bool> go { false };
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

    for (auto& thread : threads)
        thread.join();

    for (const auto* record : seen)
        EXPECT_EQ (record, &GuiPalette::get());
}

TEST_F (SharedGuiPalette, WordWrittenIntoTheRecordIsSeenThroughAnEarlierReference)
{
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

    GuiPalette::get() = replacement;

    for (int i = 0; i < GuiPalette::numWords; ++i)
        EXPECT_EQ (hex (earlier[i].getARGB()), hex (markerWord (i).getARGB())) << "word " << i;
}
