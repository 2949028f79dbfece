/*
 * Checks the contrast ratio between two colours and the two helpers that shift one colour until it
 * is readable against a fixed one. The helpers are tested from both sides: the result reaches
 * ColourContrast::readable, and a small step back falls below it.
 */
#include "gui-shared/ColourContrast.h"

#include <gtest/gtest.h>

TEST (ColourContrast, RatiosRunFromOneForTheSameColourToTwentyOneForBlackOnWhite)
{
    // By the WCAG formula white over black is (1 + 0.05) / (0 + 0.05) = 21, and swapping the
    // arguments changes nothing.
    EXPECT_NEAR (ColourContrast::ratio (juce::Colours::black, juce::Colours::white), 21.0f, 0.01f);
    EXPECT_NEAR (ColourContrast::ratio (juce::Colours::white, juce::Colours::black), 21.0f, 0.01f);
    EXPECT_NEAR (ColourContrast::ratio (juce::Colour (0xff6c808e), juce::Colour (0xff6c808e)), 1.0f, 1.0e-6f);
    // Mid grey on white, a known value of the WCAG formula.
    EXPECT_NEAR (ColourContrast::ratio (juce::Colour (0xff777777), juce::Colours::white), 4.48f, 0.01f);
}

TEST (ColourContrast, AFillIsDarkenedOrATextBrightenedOnlyAsFarAsReadingNeeds)
{
    const juce::Colour ice (0xffe2e8ec), frost (0xff9bbdd1), accent (0xff718794), panel (0xff373e42);
    const struct
    {
        const char* what;
        juce::Colour moving, fixed, moved, oneStepBack;
    } cases[] {
        { "fill", frost, ice, ColourContrast::darkenedUnder (frost, ice),
          ColourContrast::darkenedUnder (frost, ice).brighter (0.06f) },
        { "text", accent, panel, ColourContrast::brightenedOver (accent, panel),
          ColourContrast::brightenedOver (accent, panel).darker (0.06f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The starting pair has to be unreadable, or an unchanged colour would pass the next
        // check.
        ASSERT_LT (ColourContrast::ratio (c.moving, c.fixed), ColourContrast::readable);
        EXPECT_GE (ColourContrast::ratio (c.moved, c.fixed), ColourContrast::readable);
        EXPECT_LT (ColourContrast::ratio (c.oneStepBack, c.fixed), ColourContrast::readable) << "no further than it takes";
    }
    // A colour that already reads well comes back unchanged.
    EXPECT_EQ (ColourContrast::darkenedUnder (juce::Colours::black, ice), juce::Colours::black) << "dark enough already";
    EXPECT_EQ (ColourContrast::brightenedOver (juce::Colours::white, panel), juce::Colours::white) << "bright enough already";
}
