/*
 * Runs a popup menu as an ordinary child component, with a backdrop behind it that catches outside
 * clicks. show() takes over the pages and the callback, opens page 0 and grabs the keyboard focus.
 * Mouse and keys move one highlight, and activate() either switches the page or ends in choose(),
 * which closes the menu and then reports the id. The row geometry is worked out separately in
 * updateBounds(), rowUnder() and paint(), which have to agree on the margin and the row heights.
 */
#include "gui-shared/InlineMenu.h"

#include "gui-shared/GuiPalette.h"

#include <cmath>

namespace
{
constexpr int edge = 4;      // inset from the area's edges, and the margin above and below the rows
constexpr int minWidth = 150;
constexpr int maxWidth = 380;
// Leaves a column on the left for the tick, which paint() draws from x 7 to 16.
constexpr int textLeft = 22;

// Used for measuring and for painting, so the width found in updateBounds() suits the text drawn.
juce::Font fontFor (const InlineMenu::Item& item)
{
    return juce::Font (item.heading ? InlineMenu::headingFontHeight : InlineMenu::itemFontHeight);
}
} // namespace

InlineMenu::Item InlineMenu::Item::makeHeading (juce::String headingText)
{
    Item item;
    item.text = std::move (headingText);
    // paint() tests separator before heading, so an item with both set would be drawn as a line
    // without its text.
    item.separator = false;
    item.heading = true;
    return item;
}

InlineMenu::InlineMenu()
{
    setWantsKeyboardFocus (true);
    setVisible (false);
    backdrop.onClick = [this] { close(); };
}

//==============================================================================
void InlineMenu::show (juce::Component& parent, juce::Point<int> anchorPoint, juce::Rectangle<int> allowedArea,
                       Pages newPages, std::function<void (int)> callback)
{
    // A call without pages changes nothing; a menu already open stays as it is.
    if (newPages.empty())
        return;

    pages = std::move (newPages);
    onResult = std::move (callback);
    anchor = anchorPoint;
    area = allowedArea;

    // The menu may be shown in a different parent each time. addChildComponent() moves the child
    // over without making it visible.
    for (auto* child : { static_cast<juce::Component*> (&backdrop), static_cast<juce::Component*> (this) })
        if (child->getParentComponent() != &parent)
            parent.addChildComponent (child);

    backdrop.setBounds (area);
    backdrop.setVisible (true);
    // The backdrop is raised first and the menu after it; the other way round the backdrop would
    // take the clicks meant for the rows.
    backdrop.toFront (false);
    toFront (true);

    // The page is laid out before the menu becomes visible, and the focus comes last because JUCE
    // gives it only to a component that is showing.
    showPage (0);
    setVisible (true);
    grabKeyboardFocus();
}

// Drops the callback without calling it, so closing by Escape or an outside click reports no
// result.
void InlineMenu::close()
{
    setVisible (false);
    backdrop.setVisible (false);
    pages.clear();
    onResult = nullptr;
    page = 0;
    selected = -1;
    hovered = -1;
}

void InlineMenu::choose (int id)
{
    // close() empties onResult, hence the copy. The callback runs after closing so that it can
    // call show() again without its new menu being wiped.
    const auto callback = onResult;
    close();

    if (callback)
        callback (id);
}

// The item may be a reference into pages, which choose() clears by way of close(). It must not be
// read after that call.
void InlineMenu::activate (const Item& item)
{
    if (item.isPageLink())
        showPage (item.linkedPage());
    else
        choose (item.id);
}

//==============================================================================
void InlineMenu::showPage (int index)
{
    if (index < 0 || index >= (int) pages.size())
        return;

    page = index;
    selected = -1;
    hovered = -1;
    // Clears the hint left by a row of the page before.
    if (onHint)
        onHint ({});

    updateBounds();
    repaint();
}

void InlineMenu::updateBounds()
{
    auto w = minWidth;
    auto h = 2 * edge;

    for (const auto& item : shownPage())
    {
        // 38 is the 22 before the text plus 16 after it, the same sum paint() takes off. A text
        // 100.2 wide needs 101 + 38 = 139, so the minimum of 150 wins.
        if (! item.separator)
            w = std::max (w, (int) std::ceil (fontFor (item).getStringWidthFloat (item.text)) + 38);
        h += item.height();
    }

    // The area has the last word, even below minWidth; paint() shortens text that no longer fits
    // with an ellipsis.
    w = std::min ({ w, maxWidth, area.getWidth() - 2 * edge });

    auto x = anchor.x, y = anchor.y;
    // With the area ending at 400, an anchor at 300 and a width of 150, the menu would reach 450,
    // so x becomes 400 - 150 - 4 = 246.
    if (area.getRight() - edge < anchor.x + w)
        x = area.getRight() - w - edge;

    if (area.getBottom() - edge < anchor.y + h)
    {
        // Opens upwards, its bottom at the anchor: an anchor at 250 and a height of 100 give y
        // 150.
        y = anchor.y - h;

        if (y < area.getY() + edge)
        {
            // Fits neither below nor above: along the bottom, beside the anchor.
            y = area.getBottom() - h - edge;

            if (area.getRight() - edge < anchor.x + w + edge)
            {
                // If there is no room on the left either, x keeps the value found above and the
                // menu may cover the anchor.
                if (const auto leftOfAnchor = anchor.x - w - edge; leftOfAnchor >= area.getX() + edge)
                    x = leftOfAnchor;
            }
            else
            {
                x = anchor.x + edge;
            }
        }
    }

    // The top-left corner is kept inside the area last, so a menu higher than the area starts at
    // its top and the first rows stay in view.
    setBounds (std::max (x, area.getX() + edge), std::max (y, area.getY() + edge), w, h);
}

// Finds any row, separators and headings included, or -1 in the margins and outside. The lower
// bound belongs to the next row, so no point matches two.
int InlineMenu::rowUnder (juce::Point<int> p) const
{
    if (pages.empty() || ! getLocalBounds().contains (p))
        return -1;

    auto top = edge;
    const auto& rows = shownPage();

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto bottom = top + rows[(size_t) i].height();
        if (p.y >= top && p.y < bottom)
            return i;
        top = bottom;
    }

    return -1;
}

int InlineMenu::rowAt (juce::Point<int> p) const
{
    const auto row = rowUnder (p);
    return row >= 0 && shownPage()[(size_t) row].isSelectable() ? row : -1;
}

void InlineMenu::moveSelection (int step)
{
    const auto& rows = shownPage();

    // Skips rows that cannot be selected and does not wrap round; when none is left in that
    // direction the highlight stays put. With nothing selected, a step of -1 starts at -2 and
    // finds nothing.
    for (auto i = selected + step; i >= 0 && i < (int) rows.size(); i += step)
    {
        if (rows[(size_t) i].isSelectable())
        {
            selected = i;
            reportHint();
            repaint();
            return;
        }
    }
}

// The highlighted row's hint; without a highlight, a greyed row under the mouse says why it is grey.
void InlineMenu::reportHint()
{
    if (! onHint)
        return;

    if (selected >= 0)
        onHint (shownPage()[(size_t) selected].hint);
    else if (hovered >= 0 && ! shownPage()[(size_t) hovered].separator && ! shownPage()[(size_t) hovered].heading)
        onHint (shownPage()[(size_t) hovered].hint);
    else
        onHint ({});
}

//==============================================================================
bool InlineMenu::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Comes before the test for empty pages, so a plain Escape is always consumed here. With
    // Shift, Ctrl or Alt it falls through.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        close();
        return true;
    }

    if (pages.empty())
        return false;

    const auto code = key.getKeyCode();
    const auto rowCount = (int) shownPage().size();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        moveSelection (code == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }

    if (code == juce::KeyPress::homeKey)
    {
        // Starting from -1, the search begins at row 0.
        selected = -1;
        moveSelection (1);
        return true;
    }

    if (code == juce::KeyPress::endKey)
    {
        const auto previous = selected;
        // One past the last row, so that the search starts at the last one: with 5 rows, selected
        // is 5 and row 4 is tried first. If nothing is found the old value must return, since
        // selected is used as an index elsewhere.
        selected = rowCount;
        moveSelection (-1);
        if (selected == rowCount)
            selected = previous;
        return true;
    }

    if (code == juce::KeyPress::leftKey)
    {
        // There is no page to go back to, so the key is left for others to handle.
        if (page == 0)
            return false;
        showPage (0);
        return true;
    }

    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::returnKey)
    {
        if (selected < 0)
            return false;

        // A copy, because activating the item can clear the pages it lives in.
        const auto item = shownPage()[(size_t) selected];
        // The right arrow only follows page links; choosing an ordinary item takes Return.
        if (! item.isPageLink() && code == juce::KeyPress::rightKey)
            return false;

        activate (item);
        return true;
    }

    return false;
}

void InlineMenu::mouseMove (const juce::MouseEvent& e)
{
    // Two rows are tracked: the one under the mouse, whatever its kind, and the selectable one
    // that gets the highlight. Moving onto a greyed row can thus change the hint, while a repaint
    // is needed only when the highlight moves.
    const auto under = rowUnder (e.getPosition());
    const auto row = rowAt (e.getPosition());
    if (row == selected && under == hovered)
        return;

    const auto highlightMoved = row != selected;
    selected = row;
    hovered = under;
    reportHint();
    if (highlightMoved)
        repaint();
}

void InlineMenu::mouseExit (const juce::MouseEvent&)
{
    if (selected < 0 && hovered < 0)
        return;

    const auto wasHighlighted = selected >= 0;
    selected = -1;
    hovered = -1;
    if (onHint)
        onHint ({});
    if (wasHighlighted)
        repaint();
}

void InlineMenu::mouseUp (const juce::MouseEvent& e)
{
    // The row is looked up where the button is released, so dragging off the menu before letting
    // go chooses nothing.
    if (const auto row = rowAt (e.getPosition()); row >= 0)
        activate (shownPage()[(size_t) row]);
}

//==============================================================================
void InlineMenu::paint (juce::Graphics& g)
{
    if (pages.empty())
        return;

    const auto& palette = GuiPalette::get();
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (palette[6]);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (palette[69]);
    // The 1.4 stroke is centred on its path, so an inset of 0.7 keeps it wholly inside the
    // component.
    g.drawRoundedRectangle (0.7f, 0.7f, std::max (w - 1.4f, 0.0f), std::max (h - 1.4f, 0.0f), 6.0f, 1.4f);

    auto y = edge;
    const auto& rows = shownPage();

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& item = rows[(size_t) i];
        const auto rowHeight = item.height();
        const auto cy = (float) y + (float) rowHeight / 2.0f;
        // Ends 16 before the right edge, which leaves the space where the chevron is drawn.
        const juce::Rectangle<int> textBox (textLeft, y, getWidth() - 38, rowHeight);

        if (item.separator)
        {
            g.setColour (palette[70]);
            g.fillRect (10, y + 3, getWidth() - 20, 1);
        }
        else if (item.heading)
        {
            g.setColour (palette[24]);
            g.setFont (fontFor (item));
            g.drawText (item.text, textBox, juce::Justification::centredLeft, true);
        }
        else
        {
            if (i == selected)
            {
                g.setColour (palette[56]);
                g.fillRect (2, y, getWidth() - 4, rowHeight);
            }

            g.setColour (palette[item.enabled ? 23 : 25]);
            g.setFont (fontFor (item));
            g.drawText (item.text, textBox, juce::Justification::centredLeft, true);

            if (item.ticked)
            {
                juce::Path tick;
                tick.startNewSubPath (7.0f, cy);
                tick.lineTo (10.5f, cy + 3.5f);
                tick.lineTo (16.0f, cy - 4.0f);
                g.setColour (palette[48]);
                g.strokePath (tick, juce::PathStrokeType (1.8f));
            }

            // Only links to a later page get the chevron; a link from page 1 back to page 0 has
            // none.
            if (item.isPageLink() && item.linkedPage() > page)
            {
                juce::Path chevron;
                chevron.startNewSubPath (w - 13.5f, cy - 4.0f);
                chevron.lineTo (w - 9.0f, cy);
                chevron.lineTo (w - 13.5f, cy + 4.0f);
                g.setColour (palette[24]);
                g.strokePath (chevron, juce::PathStrokeType (1.5f));
            }
        }

        y += rowHeight;
    }
}
