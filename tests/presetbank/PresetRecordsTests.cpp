/*
 * Pins the order in which preset paths sort and the small conversions that go with preset records.
 * Single pairs first fix what comparePresetPaths decides; random folders then hold
 * sortPathsOfOneFolder to that same comparison, so the two can't drift apart. The remaining tests
 * check fixed inputs against fixed results and share no state.
 */
#include "presetbank/PresetRecords.h"

#include <gtest/gtest.h>

#include <random>

TEST (PresetRecords, presetPathsSortNaturallyByComponentAndStem)
{
    // Each pair has the smaller path first. A plain comparison of characters fails on several: in
    // "B" and "B C" the space (0x20) would come before the dot of the extension (0x2E), and in
    // "A/Z" and "A B" before the slash (0x2F), so stems and folders have to be compared as whole
    // parts. Digit by digit, 10 would also come before 2.
    const std::pair<const char*, const char*> ascending[] = {
        { "/b/Pads/B.Q19Preset", "/b/Pads/B C.Q19Preset" },
        { "/b/Pads/Lead 2.Q19Preset", "/b/Pads/Lead 10.Q19Preset" },
        { "/b/a.Q19Preset", "/b/B.Q19Preset" },
        { "/b/Pads", "/b/Pads/X.Q19Preset" },
        { "/b/A/Z.Q19Preset", "/b/A B.Q19Preset" },
        { "C:\\b\\A\\Z.Q19Preset", "C:\\b\\A B.Q19Preset" },
        { "C:\\b\\Pads\\B.Q19Preset", "C:\\b\\Pads\\B C.Q19Preset" },
    };

    for (const auto& [a, b] : ascending)
    {
        EXPECT_LT (comparePresetPaths (a, b), 0) << a << " < " << b;
        EXPECT_GT (comparePresetPaths (b, a), 0) << b << " > " << a;
    }

    EXPECT_EQ (comparePresetPaths ("/b/Pads/X.Q19Preset", "/b/Pads/X.Q19Preset"), 0);
    EXPECT_EQ (comparePresetPaths ("", ""), 0);
}

TEST (PresetRecords, theFilesOfOneFolderSortAsTheirPathsCompare)
{
    // Names of presets and other files that differ in case, numbers, spaces, punctuation and
    // characters beyond ASCII, in one folder.
    static const char* const pieces[] = { "Lead", "lead", " ", "  ", "2", "10", "007", "B", "b C", "-", "_", ".",
                                          "Caf\xc3\xa9", "Stra\xc3\x9f" "e", "\xed\xb3\xa9", "x" };
    static const char* const endings[] = { ".Q19Preset", ".Q19Preset", ".q19preset", ".txt", "" };
    // The fixed seed repeats the same folders on each run, so a failure can be reproduced.
    std::mt19937 random (7);
    std::uniform_int_distribution<int> count (1, 4), piece (0, (int) std::size (pieces) - 1), ending (0, (int) std::size (endings) - 1);

    for (int round = 0; round < 50; ++round)
    {
        juce::StringArray paths;

        for (int i = 0; i < 60; ++i)
        {
            juce::String name;

            for (int k = count (random); --k >= 0;)
                name += juce::String::fromUTF8 (pieces[piece (random)]);

            paths.add ("/bank/Pads/" + name + endings[ending (random)]);
        }

        auto expected = paths;
        std::stable_sort (expected.begin(), expected.end(), [] (const juce::String& a, const juce::String& b) { return comparePresetPaths (a, b) < 0; });
        sortPathsOfOneFolder (paths);

        // Paths that compare equal may come in either order.
        ASSERT_EQ (paths.size(), expected.size());

        for (int i = 0; i < paths.size(); ++i)
            ASSERT_EQ (comparePresetPaths (paths[i], expected[i]), 0) << paths[i] << " | " << expected[i];
    }
}

TEST (PresetRecords, limiterReleaseOfOlderDataFollowsTheNewLaw)
{
    // The fields are on, has, old and the expected release. With on false the result is 30
    // although 100 is stored; with has false it is 1; with both true, 5000 ends at 300 and -10 at
    // 1.
    const std::tuple<bool, bool, double, float> cases[] = {
        { false, true, 100.0, 30.0f }, { true, false, 0.0, 1.0f }, { true, true, 100.0, 31.8f },
        { true, true, 1.0, 1.0f }, { true, true, 5000.0, 300.0f }, { true, true, -10.0, 1.0f },
    };

    for (const auto& [on, has, old, expected] : cases)
        EXPECT_FLOAT_EQ (migrateLimiterRelease (on, has, old), expected) << on << has << old;
}

TEST (PresetRecords, vocabulary)
{
    EXPECT_EQ (roleName (1), "MID");
    EXPECT_EQ (roleName (4), "R");
    EXPECT_EQ (roleName (0), "NONE");
    EXPECT_EQ (capitalizeFirstLetter ("warm pads"), "Warm pads");
    EXPECT_EQ (capitalizeFirstLetter ("2 bands"), "2 bands");
    EXPECT_EQ (capitalizeFirstLetter (""), "");
    ASSERT_EQ (knownExtraKeys().size(), 1u);
    EXPECT_EQ (knownExtraKeys()[0].key, "qv_q19_versioncode");
}
