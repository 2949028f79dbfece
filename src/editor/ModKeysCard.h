#pragma once

#include "gui-shared/ClosingBackdrop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The card that lists the mouse gestures and modifier keys the controls understand: a table of
    gesture and effect, a legend of the click glyphs and a footer line. It sits in the middle of
    the window over a blurred picture of it, and any click closes it: on the card, or outside it
    through its backdrop.

    Laid out in the window's 580 x 559 logical space; the window gives the card and its backdrop
    a scale transform. Message thread only.
*/
class ModKeysCard : public juce::Component
{
public:
    enum Modifier { shift = 1, command = 2, alt = 4, ctrl = 8 };
    enum Gesture { drag = 0, held = 1, leftClick = 2, doubleClick = 3, rightClick = 4 };

    struct Row
    {
        int modifiers = 0; // bit set of Modifier
        int gesture = drag;
        juce::String where; // drawn after the gesture; may be empty
        juce::String what;
    };

    struct Section
    {
        juce::String title;
        std::vector<Row> rows;
    };

    struct Rows
    {
        std::vector<Section> sections;
        juce::String footer;
    };

    /** One piece of a drawn gesture or legend entry: a text, or a click glyph (its letter, then
        the pointer), at an offset from the start.
    */
    struct Piece
    {
        juce::String text;
        bool clickGlyph = false;
        float x = 0.0f;
        float width = 0.0f;
    };

    using Backdrop = ClosingBackdrop;

    ModKeysCard();

    /** Takes the table and the footer; the layout is made again at the next paint. */
    void setRows (Rows rows);
    /** Fits the card into the area at the largest font that fits, and returns its size. */
    juce::Point<int> preferredSize (juce::Rectangle<int> area);
    /** Hides the card and its backdrop; when either was showing, calls onClose. */
    void close();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    Backdrop& getBackdrop() noexcept { return backdrop; }
    const Backdrop& getBackdrop() const noexcept { return backdrop; }
    float getFontHeight() const noexcept { return fontHeight; }
    int getRowHeight() const noexcept { return rowHeight; }
    int getLegendSplit() const noexcept { return (int) legendSplit; }

    /** The pieces a row's gesture is drawn from, in order, and their total advance. */
    static std::vector<Piece> gesturePieces (const Row&, const juce::Font&, float& advance);
    /** The legend's entries (glyph, then text) for the table. */
    std::vector<std::vector<Piece>> legendEntries (const juce::Font&) const;

    std::function<void()> onClose;

private:
    struct Cell
    {
        float gestureX = 0.0f, textX = 0.0f;
        int y = 0;
    };

    struct Size
    {
        int width = 0, height = 0;
    };

    Size layoutAt (float fh);
    float legendLineWidth (const std::vector<std::vector<Piece>>& entries, size_t from, size_t to) const;
    int maxRows() const;
    void drawPieces (juce::Graphics&, const std::vector<Piece>&, float x, float baseline) const;
    static void drawPointer (juce::Graphics&, juce::Rectangle<float> square, float stroke);

    Backdrop backdrop;
    std::vector<Section> sections;
    juce::String footer;
    float fontHeight = 14.4f;
    int rowHeight = 20;
    int titleHeight = 18;
    int margin = 14;
    int columnGap = 12;
    int sectionGap = 24;
    float wrapWidth = 1.0e9f;
    size_t legendSplit = 0;
    std::vector<float> sectionX, gestureWidth, textWidth;
    std::vector<std::vector<Cell>> cells;
    float contentWidth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModKeysCard)
};

/** The card's table: the gestures of the knobs and switches. */
ModKeysCard::Rows buildModKeysRows();
