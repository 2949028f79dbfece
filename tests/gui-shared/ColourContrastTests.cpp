#include "gui-shared/ColourContrast.h"

#include <gtest/gtest.h>

TEST (ColourContrast, RatiosRunFromOneForTheSameColourToTwentyOneForBlackOnWhite)
{
    EXPECT_NEAR (ColourContrast::ratio (juce::Colours::black, juce::Colours::white), 21.0f, 0.01f);
    EXPECT_NEAR (ColourContrast::ratio (juce::Colours::white, juce::Colours::black), 21.0f, 0.01f);
    EXPECT_NEAR (ColourContrast::ratio (juce::Colour (0xff6c808e), juce::Colour (0xff6c808e)), 1.0f, 1.0e-6f);
    // Mid grey on white, a known value of the WCAG formula.
    EXPECT_NEAR (ColourContrast::ratio (juce::Colour (0xff777777), juce::Colours::white), 4.48f, 0.01f);
}

TEST (ColourContrast, AFillIsDarkenedOnlyAsFarAsItsTextNeeds)
{
    const juce::Colour ice (0xffe2e8ec), frost (0xff9bbdd1);
    ASSERT_LT (ColourContrast::ratio (frost, ice), ColourContrast::readable);

    const auto fill = ColourContrast::darkenedUnder (frost, ice);
    EXPECT_GE (ColourContrast::ratio (fill, ice), ColourContrast::readable);
    EXPECT_LT (ColourContrast::ratio (fill.brighter (0.06f), ice), ColourContrast::readable) << "no darker than it takes";
    EXPECT_EQ (ColourContrast::darkenedUnder (juce::Colours::black, ice), juce::Colours::black) << "dark enough already";
}
