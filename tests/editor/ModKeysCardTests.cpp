/*
 * Drives the gesture card without a screen and checks the text pieces it lays out, the size it
 * asks for and how it closes. The fixture fills the card with the real table, then measures and
 * centres it over its backdrop. Measuring changes the card: preferredSize also settles the font
 * height, row height and legend split, so tests read those getters only after the call they belong
 * to. Tests that need other rows replace them with setRows and measure again.
 */
#include "editor/ModKeysCard.h"

#include "support/HeadlessWindow.h"

#include <gtest/gtest.h>

namespace
{
using Card = ModKeysCard;

// Built from the code point so that the source stays ASCII; kept as a string because its width is
// measured too.
const juce::String timesTwo = juce::String::charToString (0x00d7) + "2";

// The texts a gesture is drawn from, a click glyph written as its letter in brackets.
juce::StringArray piecesOf (const Card::Row& row, float& advance)
{
    juce::StringArray texts;
    for (const auto& piece : Card::gesturePieces (row, juce::Font (14.4f), advance))
        texts.add (piece.clickGlyph ? "[" + piece.text + "]" : piece.text);
    return texts;
}

/** A card and its backdrop inside a screenless window, counting its closings. */
class KeyAndClickCard : public ::testing::Test
{
protected:
    // Both children are added hidden, the backdrop first so that the card lies above it. Rows must
    // be set before preferredSize, which measures them.
    KeyAndClickCard()
    {
        window.addChildComponent (card.getBackdrop());
        window.addChildComponent (card);
        card.setRows (buildModKeysRows());
        card.getBackdrop().setBounds (0, 0, 580, 559);
        const auto size = card.preferredSize ({ 0, 0, 580, 559 });
        card.setBounds (290 - size.x / 2, 279 - size.y / 2, size.x, size.y);
        card.onClose = [this] { ++closings; };
    }

    // The modifier state is static, so it is cleared here to keep keys from leaking into the next
    // test.
    ~KeyAndClickCard() override { juce::ModifierKeys::currentModifiers = {}; }

    void showCard()
    {
        card.getBackdrop().setVisible (true);
        card.setVisible (true);
    }

    // Declared before the card, so it is destroyed after it and the card can still detach from its
    // parent.
    HeadlessWindow window { { 0, 0, 700, 600 } };
    Card card;
    int closings = 0;
};
} // namespace

TEST_F (KeyAndClickCard, EveryGestureReadsAsTheTableGivesIt)
{
    const auto rows = buildModKeysRows();
    ASSERT_EQ (rows.sections.size(), 1u);
    EXPECT_EQ (rows.sections[0].title, "Knobs and switches");
    EXPECT_EQ (rows.footer, "") << "the window has no MIDI menu to send anyone to";

    // Pieces are joined with a bar: modifiers, then the click or drag, then the place. The literal
    // is split before the 2 because a hex escape would otherwise take that digit in.
    const struct
    {
        const char* gesture;
        const char* what;
    } expected[] {
        { "Shift|Drag|on DRIVE, MAIN OUT", "The other counters" },
        { "Shift|Alt|Drag|on DRIVE, MAIN OUT", "Both move one way" },
        { "Ctrl|Drag", "Fine adjust" },
        { "[R]|and drag", "Fine adjust" },
        { "[L]|\xc3\x97" "2", "Back to the default" },
        { "[L]|\xc3\x97" "2|on a limiter value", "Type it" },
        { "Ctrl|Alt|held|over a filter, AIR, MIX, SAT", "Hear the sound without it" },
    }; // no clicks on the transformer: it is no control

    const auto& table = rows.sections[0].rows;
    // Stops the test on a mismatch, since the loop indexes both tables by the same number.
    ASSERT_EQ (table.size(), std::size (expected));
    for (size_t i = 0; i < table.size(); ++i)
    {
        auto advance = 0.0f;
        EXPECT_EQ (piecesOf (table[i], advance).joinIntoString ("|"), juce::String::fromUTF8 (expected[i].gesture)) << i;
        EXPECT_EQ (table[i].what, expected[i].what) << i;
    }
}

TEST_F (KeyAndClickCard, PiecesAreSeparatedByOneSpaceAndBothControlBitsReadCtrl)
{
    const juce::Font font (14.4f);
    const auto space = font.getStringWidthFloat (" ");

    for (const auto modifiers : { (int) Card::command, (int) Card::ctrl })
    {
        auto advance = 0.0f;
        EXPECT_EQ (piecesOf ({ modifiers, Card::drag, {}, "x" }, advance).joinIntoString ("|"), "Ctrl|Drag");
    }

    auto advance = 0.0f;
    const auto pieces = Card::gesturePieces ({ 0, Card::doubleClick, "on a limiter value", "Type it" }, font, advance);
    ASSERT_EQ (pieces.size(), 3u);
    // The glyph takes the width of its letter plus 1.1 font heights, 15.84 at 14.4.
    const auto glyphWidth = font.getStringWidthFloat ("L") + 0.15f * 14.4f + 0.95f * 14.4f;
    EXPECT_FLOAT_EQ (pieces[0].width, glyphWidth);
    EXPECT_FLOAT_EQ (pieces[1].x, glyphWidth + space);
    EXPECT_FLOAT_EQ (pieces[2].x, pieces[1].x + font.getStringWidthFloat (timesTwo) + space);
    EXPECT_FLOAT_EQ (advance, pieces[2].x + font.getStringWidthFloat ("on a limiter value"));
}

TEST_F (KeyAndClickCard, LegendNamesTheGlyphsTheTableUses)
{
    juce::StringArray texts;
    // The last piece of an entry is its label; the glyph it explains comes before it.
    for (const auto& entry : card.legendEntries (juce::Font (14.4f)))
        texts.add (entry.back().text);
    EXPECT_EQ (texts, juce::StringArray ({ "Left click", "Right click", "Twice" }));

    card.setRows ({ { { "Only drags", { { Card::shift, Card::drag, {}, "x" } } } }, {} });
    EXPECT_TRUE (card.legendEntries (juce::Font (14.4f)).empty());
}

TEST_F (KeyAndClickCard, FitsTheWindowAtTheLargestFontAndShrinksOrWrapsInSmallerAreas)
{
    // At 14.4: rows of ceil(1.4 x 14.4) = 21; seven rows, a title of 20, margins of 14, half a row
    // and one legend row.
    const auto full = card.preferredSize ({ 0, 0, 580, 559 });
    EXPECT_FLOAT_EQ (card.getFontHeight(), 14.4f);
    // 147 + 20 + 28 + 10 + 21 = 226; half a row is 10 because 21 is halved as an integer.
    EXPECT_EQ (full.y, 7 * 21 + 20 + 28 + 10 + 21);
    EXPECT_LE (full.x, 564);
    EXPECT_EQ (card.getLegendSplit(), 0);

    // With 16 kept free, this leaves 6 less than the card needs at 14.4.
    const auto narrower = card.preferredSize ({ 0, 0, full.x + 10, 559 });
    EXPECT_LT (card.getFontHeight(), 14.4f) << "a smaller font fits first";
    EXPECT_LE (narrower.x, full.x - 6);

    const auto tiny = card.preferredSize ({ 0, 0, 100, 100 });
    EXPECT_FLOAT_EQ (card.getFontHeight(), 12.0f) << "nothing fits: the 12.0 size";
    EXPECT_GT (tiny.x, 100);
}

TEST_F (KeyAndClickCard, AWideLegendSplitsIntoTwoLinesAndTheCardGrowsByARow)
{
    const auto longGesture = juce::String::repeatedString ("w", 3);
    // A double click and a right click bring in all three legend entries, while the short texts
    // keep the rows narrower than the legend.
    card.setRows ({ { { "T", { { 0, Card::doubleClick, {}, longGesture }, { 0, Card::rightClick, {}, longGesture } } } }, {} });
    const auto oneLine = card.preferredSize ({ 0, 0, 4000, 4000 });
    ASSERT_EQ (card.getLegendSplit(), 0);
    const auto rowHeight = card.getRowHeight();

    // Too narrow for the legend in one line even at the smallest font: 16 of the area and the
    // margins of 14 on each side stay free.
    auto legendAt12 = 2 * 1.2f * 12.0f;
    // The start value holds the two gaps between three entries, 28.8 in all; each entry adds the
    // right edge of its last piece.
    for (const auto& entry : card.legendEntries (juce::Font (12.0f)))
        legendAt12 += entry.back().x + entry.back().width;
    // One pixel short of what the single line needs at 12.0, so shrinking the font cannot avoid
    // the split.
    const auto legendOnly = card.preferredSize ({ 0, 0, (int) std::ceil (legendAt12) + 28 + 16 - 1, 4000 });
    EXPECT_FLOAT_EQ (card.getFontHeight(), 14.4f) << "two lines fit at the largest font";
    EXPECT_GT (card.getLegendSplit(), 0);
    EXPECT_EQ (legendOnly.y, oneLine.y + rowHeight);
}

TEST_F (KeyAndClickCard, AnyMouseDownClosesItOnce)
{
    // Each pass shows the card again, as the click hides it. The point (5, 5) hits only the
    // backdrop: a card at most 564 wide starts at x = 8 or later.
    for (const auto onCard : { true, false })
    {
        closings = 0;
        showCard();
        window.click (onCard ? card.getBounds().getCentre() : juce::Point<int> (5, 5));
        EXPECT_FALSE (card.isVisible());
        EXPECT_FALSE (card.getBackdrop().isVisible());
        EXPECT_EQ (closings, 1) << (onCard ? "on the card" : "on the backdrop");
    }

    card.close();
    EXPECT_EQ (closings, 1) << "closing a hidden card tells nobody";
}
