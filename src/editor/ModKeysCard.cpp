/*
 * Turns a table of gestures into measured pieces, finds the largest font at which table, legend
 * and footer fit an area, and draws them. gesturePieces() and legendEntries() supply the pieces
 * both to layoutAt(), which measures them, and to paint(), which draws them, so the two agree.
 * layoutAt() leaves its result in members that paint() reads, and the last call wins. Call
 * setRows() before preferredSize(), since the fit depends on the table.
 */
#include "editor/ModKeysCard.h"

#include "gui-shared/GuiPalette.h"

#include <cmath>

namespace
{
// Titles keep this height while the row font shrinks to fit.
constexpr float titleFontHeight = 12.0f;
const juce::String timesTwo = juce::String::charToString (0x00d7) + "2";

float widthOf (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

// The offset of a text's baseline from the top of a box of the given height.
float baselineIn (float boxHeight, const juce::Font& font)
{
    // Centres the font's height in the box, then goes down by the ascent's share of it: a 14.4
    // font in a box of 21 leaves 3.3 above, and an ascent of 80% puts the baseline at 3.3 + 11.52
    // = 14.82.
    const auto fh = font.getHeight();
    return (boxHeight - fh) / 2.0f + fh * font.getAscent() / (font.getAscent() + font.getDescent());
}

// Lays pieces out from left to right: x is where the next one starts and, at the end, the total
// advance. It only refers to the font, which must outlive it.
struct PieceWriter
{
    const juce::Font& font;
    std::vector<ModKeysCard::Piece> pieces;
    float x = 0.0f;

    void text (const juce::String& t)
    {
        const auto w = widthOf (font, t);
        pieces.push_back ({ t, false, x, w });
        x += w;
    }

    // The letter, a gap of 0.15 font heights, then the pointer in a square of 0.95 font heights.
    void clickGlyph (const juce::String& letter)
    {
        const auto fh = font.getHeight();
        const auto w = widthOf (font, letter) + 0.15f * fh + 0.95f * fh;
        pieces.push_back ({ letter, true, x, w });
        x += w;
    }

    void space() { x += widthOf (font, " "); }
};
} // namespace

// The legend and the card's size are worked out from these rows. The last one, command and alt
// with held, reads "Ctrl Alt held over a filter, AIR, MIX, SAT".
ModKeysCard::Rows buildModKeysRows()
{
    using C = ModKeysCard;
    const juce::String driveAndOut ("on DRIVE, MAIN OUT");

    return { { { "Knobs and switches",
                 { { C::shift, C::drag, driveAndOut, "The other counters" },
                   { C::shift | C::alt, C::drag, driveAndOut, "Both move one way" },
                   { C::ctrl, C::drag, {}, "Fine adjust" },
                   { 0, C::rightClick, "and drag", "Fine adjust" },
                   { 0, C::doubleClick, {}, "Back to the default" },
                   { 0, C::doubleClick, "on a limiter value", "Type it" },
                   { C::command | C::alt, C::held, "over a filter, AIR, MIX, SAT", "Hear the sound without it" } } } },
             {} };
}

ModKeysCard::ModKeysCard()
{
    setVisible (false);
    // The backdrop is a member, so the captured this lives as long as the callback.
    backdrop.onClick = [this] { close(); };
}

void ModKeysCard::setRows (Rows rows)
{
    sections = std::move (rows.sections);
    footer = std::move (rows.footer);
    // Without cells paint() sees a mismatch with the sections and lays out again, at the current
    // font height; the component's bounds stay as they are.
    cells.clear();
    repaint();
}

void ModKeysCard::close()
{
    // Read before hiding, as both are invisible afterwards. A second close() therefore does not
    // call onClose again.
    const auto wasShowing = isVisible() || backdrop.isVisible();
    setVisible (false);
    backdrop.setVisible (false);

    if (wasShowing && onClose)
        onClose();
}

void ModKeysCard::mouseDown (const juce::MouseEvent&)
{
    close();
}

//==============================================================================
std::vector<ModKeysCard::Piece> ModKeysCard::gesturePieces (const Row& row, const juce::Font& font, float& advance)
{
    PieceWriter writer { font, {} };

    // This order is the order on the card. command and ctrl are separate bits with the same label,
    // so a row with both would read "Ctrl" twice.
    const std::pair<int, const char*> names[] { { shift, "Shift" }, { command, "Ctrl" }, { alt, "Alt" }, { ctrl, "Ctrl" } };
    for (const auto& [bit, name] : names)
    {
        if ((row.modifiers & bit) != 0)
        {
            writer.text (name);
            writer.space();
        }
    }

    switch (row.gesture)
    {
        case drag: writer.text ("Drag"); break;
        case held: writer.text ("held"); break;
        case leftClick:
        case doubleClick: writer.clickGlyph ("L"); break;
        case rightClick: writer.clickGlyph ("R"); break;
        default: break;
    }

    // A double click shares the L glyph with the left click; the "twice" sign after it tells them
    // apart.
    if (row.gesture == doubleClick)
    {
        writer.space();
        writer.text (timesTwo);
    }

    if (row.where.isNotEmpty())
    {
        writer.space();
        writer.text (row.where);
    }

    advance = writer.x;
    return writer.pieces;
}

std::vector<std::vector<ModKeysCard::Piece>> ModKeysCard::legendEntries (const juce::Font& font) const
{
    // Only glyphs the table uses are explained; drag and held are written as words and need no
    // entry.
    auto uses = [this] (std::initializer_list<int> gestures)
    {
        for (const auto& section : sections)
            for (const auto& row : section.rows)
                if (std::find (gestures.begin(), gestures.end(), row.gesture) != gestures.end())
                    return true;
        return false;
    };

    std::vector<std::vector<Piece>> entries;
    auto add = [&] (const juce::String& glyph, bool isClickGlyph, const juce::String& text)
    {
        PieceWriter writer { font, {} };
        if (isClickGlyph)
            writer.clickGlyph (glyph);
        else
            writer.text (glyph);
        writer.space();
        writer.text (text);
        entries.push_back (std::move (writer.pieces));
    };

    // The double click counts here too because it is drawn with the L glyph. A table with double
    // and right clicks but no left click still gets all three entries.
    if (uses ({ leftClick, doubleClick }))
        add ("L", true, "Left click");
    if (uses ({ rightClick }))
        add ("R", true, "Right click");
    if (uses ({ doubleClick }))
        add (timesTwo, false, "Twice");

    return entries;
}

float ModKeysCard::legendLineWidth (const std::vector<std::vector<Piece>>& entries, size_t from, size_t to) const
{
    // An entry ends where its last piece ends, so each must have at least one piece. The gap of
    // 1.2 font heights goes between entries only, and an empty range gives 0.
    auto width = 0.0f;
    for (auto i = from; i < to; ++i)
        width += entries[i].back().x + entries[i].back().width + (i > from ? 1.2f * fontHeight : 0.0f);
    return width;
}

int ModKeysCard::maxRows() const
{
    // The longest section sets the height for all, as they stand side by side and the legend goes
    // below them.
    size_t most = 0;
    for (const auto& section : sections)
        most = std::max (most, section.rows.size());
    return (int) most;
}

//==============================================================================
ModKeysCard::Size ModKeysCard::layoutAt (float fh)
{
    // Rounded up so that rows fall on whole units: a font of 14.4 gives 20.16, so 21.
    fontHeight = fh;
    rowHeight = (int) std::ceil (1.4f * fh);
    titleHeight = (int) std::ceil (1.6f * titleFontHeight);

    const juce::Font font (fh), titleFont (titleFontHeight);

    std::vector<float> widths;
    gestureWidth.clear();
    textWidth.clear();
    for (const auto& section : sections)
    {
        auto widestGesture = 0.0f, widestText = 0.0f;
        for (const auto& row : section.rows)
        {
            auto advance = 0.0f;
            gesturePieces (row, font, advance);
            widestGesture = std::max (widestGesture, advance);
            widestText = std::max (widestText, widthOf (font, row.what));
        }
        gestureWidth.push_back (widestGesture);
        textWidth.push_back (widestText);
        // A section is as wide as its title or its two columns, whichever is wider; all its texts
        // start after the widest gesture.
        widths.push_back (std::max (widthOf (titleFont, section.title), widestGesture + (float) columnGap + widestText));
    }

    auto tableWidth = 0.0f;
    for (size_t i = 0; i < widths.size(); ++i)
        tableWidth += widths[i] + (i > 0 ? (float) sectionGap : 0.0f);

    const auto entries = legendEntries (font);
    auto legendWidth = legendLineWidth (entries, 0, entries.size());
    legendSplit = 0;
    // At least two entries are needed: with one, the loop would not run and best would stay at the
    // float maximum.
    if (legendWidth > wrapWidth && entries.size() >= 2)
    {
        auto best = std::numeric_limits<float>::max();
        for (size_t k = 1; k < entries.size(); ++k)
        {
            // Tries every cut and keeps the one whose wider line is shortest. With entries of 80,
            // 90 and 40 and gaps of 15, cutting after the first gives 145 and after the second
            // 185, so the split is 1.
            const auto twoLines = std::max (legendLineWidth (entries, 0, k), legendLineWidth (entries, k, entries.size()));
            if (twoLines < best)
            {
                best = twoLines;
                legendSplit = k;
            }
        }
        legendWidth = best;
    }

    const auto footerWidth = footer.isEmpty() ? 0.0f : widthOf (font, footer);
    contentWidth = std::max ({ legendWidth, tableWidth, footerWidth });

    Size size;
    size.width = (int) std::ceil (contentWidth) + 2 * margin;
    // paint() steps down by the same amounts, so change both together. Seven rows at font 14.4
    // take 147 + 20 + 28 = 195; a legend on one line adds 10 + 21, which makes 226.
    size.height = maxRows() * rowHeight + titleHeight + 2 * margin;
    if (! entries.empty() || footer.isNotEmpty())
        size.height += rowHeight / 2;
    if (! entries.empty())
        size.height += legendSplit > 0 ? 2 * rowHeight : rowHeight;
    if (footer.isNotEmpty())
        size.height += rowHeight;

    sectionX.clear();
    cells.clear();
    // Centres the table when the legend or footer is wider than it.
    auto x = (contentWidth - tableWidth) / 2.0f + (float) margin;
    for (size_t s = 0; s < sections.size(); ++s)
    {
        sectionX.push_back (x);
        std::vector<Cell> sectionCells;
        for (size_t j = 0; j < sections[s].rows.size(); ++j)
            sectionCells.push_back ({ x, x + gestureWidth[s] + (float) columnGap, margin + titleHeight + (int) j * rowHeight });
        cells.push_back (std::move (sectionCells));
        x += widths[s] + (float) sectionGap;
    }

    return size;
}

juce::Point<int> ModKeysCard::preferredSize (juce::Rectangle<int> area)
{
    // Keeps 8 units free on each side; an area too small for that counts as 0.
    const auto aw = area.getWidth() < 17 ? 0 : area.getWidth() - 16;
    const auto ah = area.getHeight() < 17 ? 0 : area.getHeight() - 16;

    // The first pass keeps the legend on one line at every size from 14.4 down to 12; only when
    // none fits may it break in two. A smaller font is thus preferred to a broken legend.
    for (const auto wrap : { 1.0e9f, (float) (aw - 2 * margin) })
    {
        wrapWidth = wrap;
        for (int tenths = 144; tenths >= 120; --tenths)
            if (const auto size = layoutAt ((float) tenths / 10.0f); size.width <= aw && size.height <= ah)
                return { size.width, size.height };
    }

    // Nothing fitted: the smallest layout is returned even though it is larger than the area.
    const auto size = layoutAt (12.0f);
    return { size.width, size.height };
}

//==============================================================================
void ModKeysCard::drawPointer (juce::Graphics& g, juce::Rectangle<float> square, float stroke)
{
    // Inset by half the stroke; at() maps 0 to 1 across what is left.
    const auto inner = square.reduced (stroke / 2.0f);
    const auto a = std::max (square.getWidth() - stroke, 0.0f), b = std::max (square.getHeight() - stroke, 0.0f);
    auto at = [&] (float u, float v) { return juce::Point<float> (inner.getX() + u * a, inner.getY() + v * b); };

    juce::Path arrow;
    const juce::Point<float> outline[] { at (0.36f, 0.26f), at (0.36f, 0.98f), at (0.52f, 0.82f), at (0.64f, 1.0f),
                                         at (0.75f, 0.95f), at (0.63f, 0.77f), at (0.86f, 0.75f) };
    arrow.startNewSubPath (outline[0]);
    for (size_t i = 1; i < std::size (outline); ++i)
        arrow.lineTo (outline[i]);
    arrow.closeSubPath();
    g.fillPath (arrow);

    const auto tip = at (0.36f, 0.26f);
    juce::Path arcs;
    // Two arcs around the arrow's tip, from about -85 to -5 degrees clockwise from the top, so
    // they lie to its upper left.
    for (const auto radius : { 0.19f, 0.34f })
        arcs.addCentredArc (tip.x, tip.y, radius * a, radius * b, 0.0f, -1.4765f, -0.0942f, true);
    g.strokePath (arcs, juce::PathStrokeType (0.9f * stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ModKeysCard::drawPieces (juce::Graphics& g, const std::vector<Piece>& pieces, float x, float baseline) const
{
    const juce::Font font (fontHeight);
    g.setFont (font);

    for (const auto& piece : pieces)
    {
        const auto left = x + piece.x;
        g.drawSingleLineText (piece.text, juce::roundToInt (left), juce::roundToInt (baseline));

        if (piece.clickGlyph)
        {
            const auto side = 0.95f * fontHeight;
            // The gap and side must match PieceWriter::clickGlyph(), or the pointer would run into
            // the next piece.
            const auto glyphX = left + widthOf (font, piece.text) + 0.15f * fontHeight;
            drawPointer (g, { glyphX, baseline - side, side, side }, std::max (1.0f, 0.085f * fontHeight));
        }
    }
}

void ModKeysCard::paint (juce::Graphics& g)
{
    // Everything below indexes cells and sectionX by section, so they must match the table first.
    if (cells.size() != sections.size())
        layoutAt (fontHeight);

    const auto& palette = GuiPalette::get();
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (palette[6]);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (palette[69]);
    // Inset by half its thickness of 1.4, so the border is not cut off at the edge.
    g.drawRoundedRectangle (0.7f, 0.7f, w - 1.4f, h - 1.4f, 6.0f, 1.4f);

    const juce::Font font (fontHeight), titleFont (titleFontHeight);
    const auto rowBaseline = baselineIn ((float) rowHeight, font);

    for (size_t s = 0; s < sections.size(); ++s)
    {
        g.setColour (palette[24]);
        g.setFont (titleFont);
        g.drawSingleLineText (sections[s].title, juce::roundToInt (sectionX[s]),
                              juce::roundToInt ((float) margin + baselineIn ((float) titleHeight, titleFont)));

        g.setColour (palette[23]);
        for (size_t j = 0; j < sections[s].rows.size(); ++j)
        {
            const auto& row = sections[s].rows[j];
            const auto& cell = cells[s][j];
            const auto baseline = (float) cell.y + rowBaseline;
            auto advance = 0.0f;
            // Also sets the row font, which the next line relies on after the title font above.
            drawPieces (g, gesturePieces (row, font, advance), cell.gestureX, baseline);
            g.drawSingleLineText (row.what, juce::roundToInt (cell.textX), juce::roundToInt (baseline));
        }

        if (s + 1 < sections.size())
        {
            // The middle of the gap, less half the line's own width: a next section at 200 puts
            // the line at 187.5.
            const auto lineX = sectionX[s + 1] - (float) sectionGap / 2.0f - 0.5f;
            g.setColour (palette[70]);
            g.fillRect (lineX, (float) margin, 1.0f, (float) (titleHeight + (int) sections[s].rows.size() * rowHeight));
        }
    }

    g.setColour (palette[24]);
    auto top = margin + titleHeight + maxRows() * rowHeight + rowHeight / 2;
    const auto entries = legendEntries (font);

    if (! entries.empty())
    {
        // A split of 0 means one line: the first range takes all entries and the second is empty
        // and skipped.
        const auto split = legendSplit > 0 ? legendSplit : entries.size();
        for (const auto& [from, to] : { std::pair<size_t, size_t> { 0, split }, std::pair<size_t, size_t> { split, entries.size() } })
        {
            const auto lineWidth = legendLineWidth (entries, from, to);
            if (from >= to || lineWidth <= 0.0f)
                continue;

            auto x = (w - lineWidth) / 2.0f;
            for (auto i = from; i < to; ++i)
            {
                drawPieces (g, entries[i], x, (float) top + rowBaseline);
                x += entries[i].back().x + entries[i].back().width + 1.2f * fontHeight;
            }
            top += rowHeight;
        }
    }

    if (footer.isNotEmpty())
    {
        // Set again because without a legend the title font may still be selected.
        g.setFont (font);
        g.drawText (footer, juce::Rectangle<float> (0.0f, (float) top, w, (float) rowHeight), juce::Justification::centred, false);
    }
}
