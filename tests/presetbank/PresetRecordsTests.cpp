#include "presetbank/PresetRecords.h"

#include <gtest/gtest.h>

TEST (PresetRecords, presetPathsSortNaturallyByComponentAndStem)
{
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

TEST (PresetRecords, limiterReleaseOfOlderDataFollowsTheNewLaw)
{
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
