/*
 * Checks the arithmetic that sizes and places the plug-in window, using tables of inputs and
 * expected results. The design is 580 x 559, and widths and heights are derived from each other in
 * that aspect. The cases run from clamping a stored width and setting resize limits to refitting a
 * window, measuring its room to grow and moving it back into the work area. Several expected
 * values hinge on whether a function rounds or truncates, so a change of one pixel there matters.
 */
#include "gui-shared/WindowFit.h"

#include <gtest/gtest.h>

namespace
{
struct ClampCase
{
    int stored;
    juce::Rectangle<int> workArea;
    int expected;
    const char* why;
};

// The upper bound is the smallest of 1160, 90 % of the work width, and 90 % of the work height
// turned into a width. For 1920 x 1080 that is 972 x 580 / 559 = 1008.5, rounded to 1009. The
// minimum of 290 is applied before the display's share: at 300 x 200 the height allows only 180 x
// 580 / 559 = 187, and that wins.
const ClampCase clampCases[] {
    { 580, { 0, 0, 644, 621 }, 580, "the smallest work area that still fits 580 x 559" },
    { 580, { 0, 0, 1920, 1080 }, 580, "a usual display" },
    { 580, { 0, 0, 1280, 600 }, 560, "round(0.9 x 600 x 580 / 559) = 560" },
    { 5000, { 0, 0, 2560, 1440 }, 1160, "never above the design width" },
    { 5000, { 0, 0, 1920, 1080 }, 1009, "never above 90 % of the work height in the aspect" },
    { 5000, { 0, 0, 900, 2000 }, 810, "never above 90 % of the work width" },
    { 100, { 0, 0, 1920, 1080 }, 290, "never below half the base width" },
    { 100, { 0, 0, 300, 200 }, 187, "a display too small for 290 wins over the minimum" },
    { 0, { 0, 0, 1920, 1080 }, 290, "no width at all" },
};

struct LimitsCase
{
    juce::Rectangle<int> workArea;
    int base;
    WindowFit::Limits expected;
};

// The values are minimum width and height, then maximum width and height. The base changes only
// the widths: half of 720 is 360, while the minimum height stays 279, half of 559 truncated. On
// 400 x 300 the maximum height is 270, and the minimum is lowered to it so that the two do not
// cross.
const LimitsCase limitsCases[] {
    { { 0, 0, 1600, 1000 }, 580, { 290, 279, 1160, 900 } },
    { { 0, 0, 1600, 1000 }, 720, { 360, 279, 1440, 900 } },
    { { 0, 0, 2560, 1440 }, 580, { 290, 279, 1160, 1118 } },
    { { 0, 0, 400, 300 }, 580, { 290, 270, 360, 270 } },
};

struct FitCase
{
    juce::Point<int> size;
    int base;
    // Empty means that the window keeps its size.
    std::optional<juce::Point<int>> expected;
    const char* why;
};
} // namespace

TEST (WindowFit, StoredWidthIsClampedToWhatTheDisplayAllows)
{
    for (const auto& c : clampCases)
        EXPECT_EQ (WindowFit::clampWidthToDisplay (c.stored, c.workArea), c.expected) << c.why;
}

TEST (WindowFit, ResizeLimitsFollowTheWorkAreaAndTheBaseWidth)
{
    for (const auto& c : limitsCases)
    {
        const auto limits = WindowFit::resizeLimits (c.workArea, c.base);
        EXPECT_EQ (limits.minWidth, c.expected.minWidth) << c.workArea.toString() << " base " << c.base;
        EXPECT_EQ (limits.minHeight, c.expected.minHeight) << c.workArea.toString() << " base " << c.base;
        EXPECT_EQ (limits.maxWidth, c.expected.maxWidth) << c.workArea.toString() << " base " << c.base;
        EXPECT_EQ (limits.maxHeight, c.expected.maxHeight) << c.workArea.toString() << " base " << c.base;
    }
}

// A Standalone's window adds a title bar, a notice and borders (8 x 64 here) around the plug-in
// window: 90 % of the work area holds the whole of it.
TEST (WindowFit, TheHoldersSurroundComesOutOfTheShareOfTheWorkArea)
{
    const juce::Rectangle<int> laptop { 0, 0, 1280, 800 };
    const juce::Point<int> surround { 8, 64 };

    // Without a surround the full 90 % counts: 720 x 580 / 559 = 747.
    EXPECT_EQ (WindowFit::clampWidthToDisplay (1160, laptop), 747);
    EXPECT_EQ (WindowFit::clampWidthToDisplay (1160, laptop, surround), 681) << "(720 - 64) x 580 / 559";

    // The surround is taken off after the 90 %: 720 - 64 = 656 high and 1152 - 8 = 1144 wide. The
    // minimum height is not reduced by it.
    const auto limits = WindowFit::resizeLimits (laptop, 580, surround);
    EXPECT_EQ (limits.maxHeight, 656);
    EXPECT_EQ (limits.maxWidth, 1144);
    EXPECT_EQ (limits.minHeight, 279);

    // 90 % of 60 is 54, and less the 64 of the surround that would be -10.
    const auto tiny = WindowFit::resizeLimits ({ 0, 0, 300, 60 }, 580, surround);
    EXPECT_EQ (tiny.maxHeight, 0) << "no room left is no room, never a negative size";
}

TEST (WindowFit, WindowTooLargeForNewLimitsShrinksInItsAspect)
{
    // For 1160 x 1118 both limits are exceeded and the tighter one decides: 630 x 580 / 559 =
    // 653.67, truncated to 653.
    const auto limits = WindowFit::resizeLimits ({ 0, 0, 1000, 700 }, 580); // max 900 wide, 630 high
    const FitCase cases[] {
        { { 580, 559 }, 580, std::nullopt, "fits: nothing to do" },
        { { 0, 0 }, 580, std::nullopt, "no size yet" },
        { { 1160, 1118 }, 580, juce::Point<int> { 653, 630 }, "too high: the height limit decides" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowFit::sizeForLimits (c.size, limits, c.base), c.expected) << c.why;

    // The height comes from the design aspect, not from the window's own: 720 x 559 / 580 = 693.9
    // gives 693, whereas scaling 964 by 0.72 would give 694.
    const auto wideDisplay = WindowFit::resizeLimits ({ 0, 0, 800, 2000 }, 580); // max 720 wide, 1118 high
    EXPECT_EQ (WindowFit::sizeForLimits ({ 1000, 964 }, wideDisplay, 580), (juce::Point<int> { 720, 693 }))
        << "too wide: the width limit decides";
}

TEST (WindowFit, DesignWidthAndChildBoundsFollowTheHeight)
{
    EXPECT_EQ (WindowFit::designWidthFor (559), 580);
    EXPECT_EQ (WindowFit::designWidthFor (1118), 1160);
    EXPECT_EQ (WindowFit::designWidthFor (560), 581);
    // One less than the minimum width of 290, because 279 is already truncated from 279.5: width
    // to height and back need not return the same number.
    EXPECT_EQ (WindowFit::designWidthFor (279), 289);

    // Coordinates times k = 559 / 1118 = 0.5, truncated each on its own.
    EXPECT_EQ (WindowFit::designToPixels ({ 1098, 7, 61, 39 }, 0.5f), (juce::Rectangle<int> { 549, 3, 30, 19 }));
    EXPECT_EQ (WindowFit::heightForWidth (580), 559);
    EXPECT_EQ (WindowFit::heightForWidth (1160), 1118);
    EXPECT_EQ (WindowFit::heightForWidth (800), 771);
}

TEST (WindowFit, SizeNearTheLastSetOneIsWithinAPixelOfRoundingEitherWay)
{
    const juce::Point<int> last { 580, 559 };
    EXPECT_TRUE (WindowFit::isNearSize ({ 580, 559 }, last));
    // 3 wider and 2 higher still passes, even together; the two lines below show that 4 wider or 3
    // higher does not.
    EXPECT_TRUE (WindowFit::isNearSize ({ 583, 561 }, last));
    EXPECT_FALSE (WindowFit::isNearSize ({ 584, 559 }, last));
    EXPECT_FALSE (WindowFit::isNearSize ({ 580, 562 }, last));
    EXPECT_TRUE (WindowFit::isNearSize ({ 1, 1 }, { 0, 0 })) << "an unset size counts as 1 high";
}

TEST (WindowFit, StoredWidthTextIsReadAsItsLeadingInteger)
{
    // Parsing starts at the first character, so a leading space gives 0, as does a number too
    // large for an int. clampWidthToDisplay then turns 0 into the minimum width.
    const std::pair<const char*, int> cases[] {
        { "812", 812 }, { "812px", 812 }, { "", 0 }, { "wide", 0 }, { " 812", 0 }, { "-5", -5 }, { "99999999999", 0 },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (WindowFit::leadingInteger (text), expected) << '"' << text << '"';
}

TEST (WindowFit, GrowingSizeStopsAtTheRoomInTheWindowsAspectButNeverBelowTheMinimum)
{
    const struct
    {
        juce::Point<int> size, room, expected;
        const char* why;
    } cases[] {
        { { 580, 559 }, { 1000, 1000 }, { 580, 559 }, "room enough: unchanged" },
        { { 1121, 1080 }, { 1251, 844 }, { 876, 844 }, "the display's bottom decides" },
        { { 1121, 1080 }, { 700, 1000 }, { 700, 675 }, "the display's right edge decides" },
        { { 1121, 1080 }, { 100, 100 }, { 290, 280 }, "a window near the corner keeps its minimum size" },
        { { 1000, 900 }, { 2000, 700 }, { 726, 700 }, "the window's aspect decides the height, not the size asked" },
    };

    // The results are rounded here: 844 x 580 / 559 = 875.7 gives 876. When the minimum width of
    // 290 applies, the height follows from the aspect, 279.5 rounded to 280, and not from the 279
    // passed in.
    for (const auto& c : cases)
        EXPECT_EQ (WindowFit::sizeWithinRoom (c.size, c.room, { 290, 279 }, WindowFit::normalAspect), c.expected) << c.why;
}

// A plug-in window of 580 x 559 at (673, 352) inside a Standalone window that adds 4 pixels at the
// sides and the bottom and 60 above (border, title bar and notice): the outer window is (669, 292)
// 588 x 623.
TEST (WindowFit, RoomForGrowthIsWhatLiesBetweenTheFixedEdgesAndTheWorkAreaLessTheOuterWindow)
{
    const juce::Rectangle<int> window { 673, 352, 580, 559 }, outer { 669, 292, 588, 623 };
    const struct
    {
        juce::Rectangle<int> area;
        // The edge opposite the growing one stays fixed. Growing left, the room runs from the
        // window's right edge, 673 + 580 = 1253, to the left of the area; growing up, it runs from
        // the bottom edge, 352 + 559 = 911, to the top.
        bool growsLeft, growsTop;
        juce::Point<int> expected;
        const char* why;
    } cases[] {
        { { 0, 0, 1920, 1200 }, false, false, { 1243, 844 }, "to the right and down: 1920 - 4 - 673, 1200 - 4 - 352" },
        { { 0, 0, 1920, 1200 }, true, true, { 1249, 851 }, "to the left and up: 1253 - 4, 911 - 60" },
        { { 0, 0, 1920, 1200 }, true, false, { 1249, 844 }, "to the left and down" },
        { { 0, 40, 1280, 760 }, false, false, { 603, 444 }, "a work area below a panel: 1280 - 4 - 673, 800 - 4 - 352" },
        { { 0, 40, 1280, 760 }, true, true, { 1249, 811 }, "up to the panel: 911 - 40 - 60" },
        { { 0, 0, 900, 700 }, false, false, { 223, 344 }, "a window near the edge has little room" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowFit::roomForGrowth (window, outer, c.area, c.growsLeft, c.growsTop), c.expected) << c.why;
}

TEST (WindowFit, AWindowPastTheWorkAreasEdgeMovesBackNoFurtherThanNeeded)
{
    const juce::Rectangle<int> laptop { 0, 0, 1280, 800 };
    // Only the position changes, not the size. 92 + 720 = 812 passes the bottom at 800 by 12, so
    // the top moves from 92 to 80. A window 900 high would need a top of -100; the top-left corner
    // takes precedence, so it stays at 0 and the bottom hangs over.
    const struct
    {
        juce::Rectangle<int> outer, area;
        juce::Point<int> expected;
        const char* why;
    } cases[] {
        { { 349, 92, 689, 720 }, laptop, { 349, 80 }, "past the bottom: up by 12" },
        { { 349, 86, 689, 720 }, laptop, { 349, 80 }, "opened past the bottom: up by 6" },
        { { 700, 40, 845, 720 }, laptop, { 435, 40 }, "past the right edge: left" },
        { { 100, 40, 689, 720 }, laptop, { 100, 40 }, "inside: stays" },
        { { -20, -10, 689, 720 }, laptop, { 0, 0 }, "past the top-left corner: down and right" },
        { { 349, 92, 689, 720 }, { 0, 40, 1280, 760 }, { 349, 80 }, "a work area below a panel" },
        { { 349, 92, 689, 900 }, laptop, { 349, 0 }, "larger than the area: its top-left corner" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowFit::positionWithinArea (c.outer, c.area), c.expected) << c.why;
}
