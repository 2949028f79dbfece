/*
 * Drives an InlineMenu with simulated keys and mouse events in a window without a screen, and
 * checks its highlight, page, hints, bounds and the id it hands to its opener. The fixture's
 * open() shows a two-page menu and wires its callbacks to lists that the tests read after the
 * input. Keys enter through the window's peer, so they reach the menu only while it has the
 * keyboard focus; row positions are computed from where the menu currently stands. Choosing a row
 * hides the menu and then calls the opener, a link only changes the page, and escape or a click on
 * the backdrop closes without a call.
 */
#include "gui-shared/InlineMenu.h"

#include "support/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Item = InlineMenu::Item;

// Page 0: a choice, a heading, a separator, a disabled choice, a choice, a link to page 1.
// Page 1: a link back and one choice. Rows are 22 high (heading 18, separator 7) from y = 4.
InlineMenu::Pages twoPages()
{
    // The arguments of Item are id, text, enabled, ticked and hint. The negative ids are links:
    // -100 leads to page 0 and -101 to page 1, and neither is passed to the opener.
    return { { Item (1, "First", true, false, "hint one"), Item::makeHeading ("Group"), Item::makeSeparator(),
               Item (3, "Disabled", false, false, "hint three"), Item (2, "Second", true, true, "hint two"),
               Item (-101, "More", true, false, "hint more") },
             { Item (-100, "<  Back", true, false, "hint back"), Item (5, "Fifth", true, false, "hint five") } };
}

// Row tops on page 0: 4, 26, 44, 51, 73, 95.
constexpr int rowTop[] { 4, 26, 44, 51, 73, 95 };

/** A menu opened in a screenless window whose whole area it may use, recording results and hints. */
class InlineMenuWindow : public ::testing::Test
{
protected:
    // The current modifiers are static state in JUCE, so whatever simulated input left there would
    // carry over into the next test.
    void TearDown() override { juce::ModifierKeys::currentModifiers = {}; }

    void open (InlineMenu::Pages pages = twoPages(), juce::Point<int> anchor = { 20, 20 })
    {
        // Set before show, so that a hint reported while the menu opens is recorded too.
        menu.onHint = [this] (const juce::String& hint) { hints.add (hint); };
        menu.show (window, anchor, area, std::move (pages), [this] (int id)
        {
            results.push_back (id);
            // Has to be read inside the callback: the menu must already be hidden when the opener
            // hears of the choice, which lets the opener show it again at once.
            hiddenWhenCalled = ! menu.isVisible();
        });
    }

    // A key as the window system delivers it: to the component with the keyboard focus.
    bool press (int keyCode, juce::ModifierKeys mods = {})
    {
        // The result tells whether the key was used; false means that it was left to others.
        return window.getPeer()->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
    }

    // Five pixels down is inside even the lowest row, the separator: 44 + 5 = 49, and the next row
    // starts at 51. The menu's position is read at each call, so the point stays right after the
    // menu has been opened elsewhere.
    juce::Point<int> rowPoint (int row) const { return menu.getPosition() + juce::Point<int> (30, rowTop[row] + 5); }

    // Larger than the area below, which leaves a strip at the right and bottom that is in the
    // window but outside the backdrop. As it is declared before the menu, it is destroyed after
    // it.
    HeadlessWindow window { { 0, 0, 700, 600 } };
    const juce::Rectangle<int> area { 0, 0, 580, 530 };
    InlineMenu menu;
    std::vector<int> results;
    juce::StringArray hints;
    bool hiddenWhenCalled = false;
};
} // namespace

TEST_F (InlineMenuWindow, KeysMoveTheHighlightFollowLinksAndChoose)
{
    const auto up = juce::KeyPress::upKey, down = juce::KeyPress::downKey, home = juce::KeyPress::homeKey,
               end = juce::KeyPress::endKey, left = juce::KeyPress::leftKey, right = juce::KeyPress::rightKey,
               enter = juce::KeyPress::returnKey;

    const struct
    {
        std::vector<int> keys;
        // A selected row of -1 means no highlight. Both values are compared only when no result is
        // expected, since the menu is hidden otherwise.
        int page, selected;          // afterwards, while open
        std::optional<int> result;   // what the opener received, when the menu closed with one
        const char* why;
    } cases[] {
        { { up }, 0, -1, {}, "up with no highlight does nothing" },
        { { down }, 0, 0, {}, "down highlights the first selectable row" },
        { { down, down }, 0, 4, {}, "heading, separator and disabled rows are skipped" },
        { { down, down, down, down }, 0, 5, {}, "the highlight never wraps" },
        { { end }, 0, 5, {}, "end goes to the last selectable row" },
        { { end, home }, 0, 0, {}, "home goes to the first selectable row" },
        { { down, enter }, 0, -1, 1, "return chooses" },
        { { down, down, enter }, 0, -1, 2, "return chooses a ticked row" },
        { { end, right }, 1, -1, {}, "right follows a link, with no highlight" },
        { { end, enter }, 1, -1, {}, "return follows a link" },
        { { end, enter, down, down, enter }, 0, -1, 5, "a row of the second page is chosen" },
        { { end, enter, down, enter }, 0, -1, {}, "the back link shows the first page" },
        { { end, enter, down, down, left }, 0, -1, {}, "left goes to the first page" },
    };

    // Each case starts from a newly opened menu. For the keys end, enter, down, down, enter: end
    // highlights row 5, the link to page 1; return follows it and clears the highlight; two downs
    // pass the back link and reach "Fifth"; return then reports 5.
    for (const auto& c : cases)
    {
        results.clear();
        open();
        for (const auto key : c.keys)
            press (key);

        if (c.result.has_value())
        {
            EXPECT_FALSE (menu.isVisible()) << c.why;
            // An assertion that ends the test, because the next line reads the first element.
            ASSERT_EQ (results.size(), 1u) << c.why;
            EXPECT_EQ (results[0], *c.result) << c.why;
            EXPECT_TRUE (hiddenWhenCalled) << c.why;
        }
        else
        {
            EXPECT_TRUE (menu.isVisible()) << c.why;
            EXPECT_TRUE (results.empty()) << c.why;
            EXPECT_EQ (menu.getPageIndex(), c.page) << c.why;
            EXPECT_EQ (menu.getSelectedRow(), c.selected) << c.why;
        }
        // Cases without a result leave the menu open, and the next one must not inherit its page
        // or highlight.
        menu.close();
    }
}

TEST_F (InlineMenuWindow, KeysThatTheMenuLeavesToOthers)
{
    open();
    EXPECT_FALSE (press (juce::KeyPress::returnKey)) << "nothing highlighted";
    EXPECT_FALSE (press (juce::KeyPress::rightKey)) << "nothing highlighted";
    EXPECT_FALSE (press (juce::KeyPress::leftKey)) << "already on the first page";
    // Highlights row 0, a plain choice, so that right has a row to act on but no link to follow.
    press (juce::KeyPress::downKey);
    EXPECT_FALSE (press (juce::KeyPress::rightKey)) << "right on a choice";
    EXPECT_FALSE (press ('x'));
    EXPECT_TRUE (menu.isVisible());

    for (const auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        // Asks the menu directly instead of going through the peer, so the answer is the menu's
        // own and not that of another key handler.
        EXPECT_FALSE (menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, mods, 0)));
        EXPECT_TRUE (menu.isVisible()) << "escape with a modifier keeps the menu open";
    }

    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_FALSE (menu.isVisible());
    EXPECT_FALSE (menu.getBackdrop().isVisible());
    EXPECT_TRUE (results.empty()) << "escape closes without a result";
}

TEST_F (InlineMenuWindow, APageWithoutSelectableRowsTakesNoHighlight)
{
    // The heading covers y = 4 to 22, the separator 22 to 29 and the disabled row 29 to 51.
    open ({ { Item::makeHeading ("Only"), Item::makeSeparator(), Item (7, "Off", false, false, "h") } });

    for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::endKey, juce::KeyPress::homeKey })
    {
        // The movement keys count as used even when there is no row to move to, unlike return and
        // right below.
        EXPECT_TRUE (press (key));
        EXPECT_EQ (menu.getSelectedRow(), -1);
    }
    EXPECT_FALSE (press (juce::KeyPress::returnKey));
    EXPECT_FALSE (press (juce::KeyPress::rightKey));

    // One click on each row: 6 is in the heading, 23 in the separator and 30 in the disabled row.
    for (const auto y : { 6, 23, 30 })
        window.click (menu.getPosition() + juce::Point<int> (30, y));
    EXPECT_TRUE (menu.isVisible());
    EXPECT_TRUE (results.empty());
}

TEST_F (InlineMenuWindow, TheMouseHighlightsSelectableRowsAndReportsTheirHintsAndThoseOfGreyedRows)
{
    open();
    // Drops what opening reported, so that the hints read below come from the mouse moves.
    hints.clear();

    const struct
    {
        // The moves run in order without reopening the menu, so a row that takes no highlight must
        // also clear the one left by the move before. The last point, 1 below the menu's top, lies
        // above the first row, which starts at 4.
        juce::Point<int> at;
        int selected;
        const char* hint; // the last hint reported
    } moves[] {
        { rowPoint (0), 0, "hint one" },
        { rowPoint (1), -1, "" },
        { rowPoint (4), 4, "hint two" },
        { rowPoint (3), -1, "hint three" }, // greyed: not highlighted, but it says why it is grey
        { rowPoint (2), -1, "" },
        { rowPoint (5), 5, "hint more" },
        { menu.getPosition() + juce::Point<int> (30, 1), -1, "" },
    };

    for (const auto& move : moves)
    {
        window.moveMouse (move.at);
        EXPECT_EQ (menu.getSelectedRow(), move.selected) << move.at.toString();
        EXPECT_EQ (hints[hints.size() - 1], move.hint) << move.at.toString();
    }

    // The last move left no highlight and an empty hint, so a row is highlighted again first to
    // give the exit something to clear.
    window.moveMouse (rowPoint (0));
    window.moveMouse ({ 650, 560 }); // outside the menu and its backdrop
    EXPECT_EQ (menu.getSelectedRow(), -1);
    EXPECT_EQ (hints[hints.size() - 1], "");
}

TEST_F (InlineMenuWindow, ReleaseChoosesTheRowUnderItOrFollowsALink)
{
    open();
    window.click (rowPoint (5));
    EXPECT_EQ (menu.getPageIndex(), 1);
    EXPECT_EQ (menu.getSelectedRow(), -1);
    EXPECT_EQ (hints[hints.size() - 1], "") << "a new page reports an empty hint";
    EXPECT_TRUE (results.empty());

    // The same point works on page 1, because its first row starts at y = 4 as well.
    window.click (rowPoint (0));
    EXPECT_EQ (menu.getPageIndex(), 0) << "the back link";

    // Pressed on "First" and released on "Second": the result must be 2 and not 1.
    window.press (rowPoint (0));
    window.release (rowPoint (4));
    ASSERT_EQ (results, std::vector<int> { 2 }) << "the row under the release";
    EXPECT_TRUE (hiddenWhenCalled);
}

TEST_F (InlineMenuWindow, TheBackdropClosesWithoutAResultAndClicksBeyondTheAreaKeepItOpen)
{
    open();
    window.click ({ 650, 560 });
    EXPECT_TRUE (menu.isVisible()) << "outside the area";

    // Inside the area but clear of the menu, which starts at (20, 20) and is 95 + 22 + 4 = 121
    // high, so it ends at y = 141.
    window.click ({ 400, 400 });
    EXPECT_FALSE (menu.isVisible());
    EXPECT_FALSE (menu.getBackdrop().isVisible());
    EXPECT_TRUE (results.empty());
    EXPECT_EQ (menu.getBackdrop().getBounds(), area);
}

TEST_F (InlineMenuWindow, EmptyPagesLeaveTheMenuAsItWas)
{
    open();
    auto called = false;
    // With no pages the whole call must be ignored: the old position, pages and callback all stay
    // in force.
    menu.show (window, { 300, 300 }, area, {}, [&] (int) { called = true; });
    EXPECT_TRUE (menu.isVisible());
    EXPECT_EQ (menu.getPosition(), juce::Point<int> (20, 20));

    // Down highlights row 0 and return chooses it, so the id 1 shows which of the two callbacks is
    // still installed.
    press (juce::KeyPress::downKey);
    press (juce::KeyPress::returnKey);
    EXPECT_FALSE (called);
    EXPECT_EQ (results, std::vector<int> { 1 }) << "the first callback stayed";
}

TEST_F (InlineMenuWindow, TheResultCallbackMayOpenTheMenuAgain)
{
    // The inner show runs while the first callback is still being executed, so the menu must cope
    // with receiving a new callback at that moment, and must not hide itself once the first one
    // returns.
    menu.show (window, { 20, 20 }, area, twoPages(), [this] (int id)
    {
        results.push_back (id);
        menu.show (window, { 40, 40 }, area, twoPages(), [this] (int again) { results.push_back (again); });
    });
    window.click (rowPoint (0));
    EXPECT_TRUE (menu.isVisible());
    // The point now follows the second menu at (40, 40), where row 4 has the id 2.
    window.click (rowPoint (4));
    EXPECT_EQ (results, (std::vector<int> { 1, 2 }));
    EXPECT_FALSE (menu.isVisible());
}

TEST_F (InlineMenuWindow, PlacementKeepsTheMenuInsideItsArea)
{
    // Short texts make the menu 150 wide; rows are 22 high, plus 8.
    const auto rows = [] (int count)
    {
        InlineMenu::Page page;
        for (int i = 0; i < count; ++i)
            page.push_back (Item (i + 1, "Row", true, false, {}));
        return InlineMenu::Pages { page };
    };

    // With 2 rows the menu is 52 high, with 6 rows 140. At (500, 10) it would end at 650, so it
    // moves to 580 - 4 - 150 = 426. At (10, 500) it opens upwards from 500 - 52 = 448. In an area
    // 200 high, 6 rows fit neither below nor above y = 100, so the top becomes 200 - 4 - 140 = 56
    // and the menu stands 4 beside the anchor. In an area 100 high that sum is negative, and the
    // top stays at 4.
    const struct
    {
        juce::Rectangle<int> area;
        juce::Point<int> anchor;
        int rowCount;
        juce::Rectangle<int> expected;
        const char* why;
    } cases[] {
        { { 0, 0, 580, 530 }, { 10, 10 }, 2, { 10, 10, 150, 52 }, "below and right of the anchor" },
        { { 0, 0, 580, 530 }, { 500, 10 }, 2, { 426, 10, 150, 52 }, "ends 4 inside the right edge" },
        { { 0, 0, 580, 530 }, { 10, 500 }, 2, { 10, 448, 150, 52 }, "opens above the anchor" },
        { { 0, 0, 580, 200 }, { 100, 100 }, 6, { 104, 56, 150, 140 }, "neither fits: 4 above the bottom, right of the anchor" },
        { { 0, 0, 580, 200 }, { 500, 100 }, 6, { 346, 56, 150, 140 }, "neither fits: left of the anchor" },
        { { 0, 0, 580, 100 }, { 10, 10 }, 6, { 14, 4, 150, 140 }, "taller than the area: 4 below its top" },
    };

    for (const auto& c : cases)
    {
        menu.show (window, c.anchor, c.area, rows (c.rowCount), {});
        EXPECT_EQ (menu.getBounds(), c.expected) << c.why;
        menu.close();
    }
}

TEST_F (InlineMenuWindow, LongTextsWidenTheMenuUpToItsLimits)
{
    const auto longText = juce::String::repeatedString ("Wide ", 60);
    const InlineMenu::Pages pages { { Item (1, longText, true, false, {}) } };

    menu.show (window, { 0, 0 }, { 0, 0, 580, 530 }, pages, {});
    EXPECT_EQ (menu.getWidth(), 380);
    // Shown again without closing: the width must be worked out anew for the new area.
    menu.show (window, { 0, 0 }, { 0, 0, 300, 530 }, pages, {});
    EXPECT_EQ (menu.getWidth(), 292) << "the area width less 8";

    const InlineMenu::Pages medium { { Item (1, "A medium length menu entry here", true, false, {}) } };
    menu.show (window, { 0, 0 }, { 0, 0, 580, 530 }, medium, {});
    // Measured here instead of written as a number, because the width depends on the font that the
    // machine supplies. The expected value leaves out the upper limit of 380, so the text must
    // measure no more than 342.
    const auto textWidth = juce::Font (14.4f).getStringWidthFloat ("A medium length menu entry here");
    EXPECT_EQ (menu.getWidth(), std::max (150, (int) std::ceil (textWidth) + 38));
}
