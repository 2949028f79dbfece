/*
 * Draws the bar from three rectangles that resized works out and mouseDown tests against, so the
 * drawn areas and the clickable ones stay the same. The name and the modified mark are pushed in
 * through setters, while the deleted mark is found by polling the processor's preset path. The
 * setters and the poll repaint only when their value really changes, which keeps the timer from
 * redrawing an unchanged bar.
 */
#include "browser/QVBankBar.h"

#include "gui-shared/EditorFonts.h"
#include "gui-shared/GuiPalette.h"
#include "presetbank/FileOperations.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr int pollMs = 1000;
const juce::String deletedSuffix = " (deleted)";
const juce::String ellipsis = "...";

// Units of the bar's height: the design height of 21 units.
float unitOf (int height) noexcept
{
    return (float) height / 21.0f;
}

// A file that is gone, or a folder standing where it was, counts as deleted; so does a path that
// cannot be examined.
bool isMissing (const juce::File& file)
{
    const auto entry = q19p::inspect (file);
    return ! entry.exists || entry.isFolder;
}
} // namespace

QVBankBar::QVBankBar (PluginProcessor& p, QVBankBrowser& b) : processor (p), browser (b)
{
    juce::ignoreUnused (browser);
    startTimer (pollMs);
    // The first timer tick comes a full interval later; this call makes the mark right from the
    // start.
    checkDeleted();
}

//==============================================================================
void QVBankBar::setPresetName (const juce::String& name)
{
    if (name != presetName)
    {
        presetName = name;
        repaint();
    }
}

void QVBankBar::setModified (bool modified)
{
    if (modified != modifiedMark)
    {
        modifiedMark = modified;
        repaint();
    }
}

void QVBankBar::timerCallback()
{
    checkDeleted();
}

void QVBankBar::checkDeleted()
{
    const auto current = processor.getCurrentPresetPath();
    auto deleted = false;

    // The processor's missing path is asked for only when there is no current path. With neither,
    // the mark stays off, so a preset without a file is not shown as deleted.
    if (current != juce::File())
        deleted = isMissing (current);
    else if (const auto missing = processor.getMissingPresetPath(); missing != juce::File())
        deleted = isMissing (missing);

    if (deleted != deletedMark)
    {
        deletedMark = deleted;
        repaint();
    }
}

//==============================================================================
void QVBankBar::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // Everything scales from the height: 42 pixels give arrows 40 wide and an inset of 4, so a bar
    // 300 wide has its name box at x 44 with a width of 212.
    const auto arrowWidth = (int) std::nearbyint ((float) height / 21.0f * 20.0f);
    // In a bar too narrow for both arrows the left one is served first: with a width of 50 and
    // arrows of 40, the left gets 40 and the right 10.
    const auto left = juce::jmin (width, arrowWidth);
    const auto right = juce::jmin (arrowWidth, width - left);
    const auto inset = (int) std::nearbyint ((float) height / 21.0f * 2.0f);

    leftArrow = { 0, 0, left, height };
    rightArrow = { width - right, 0, right, height };
    nameBox = { left + inset, 0, juce::jmax (width - left - right - 2 * inset, 0), juce::jmax (height, 0) };
}

void QVBankBar::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    // A right press on the name is ignored here, but one on an arrow goes on and steps like a left
    // press.
    if (event.mods.isRightButtonDown() && nameBox.contains (position))
        return;

    if (leftArrow.contains (position) || rightArrow.contains (position))
    {
        if (onStep)
            onStep (leftArrow.contains (position) ? -1 : 1);
    }
    else if (nameBox.contains (position) && onToggleBrowser)
    {
        onToggleBrowser();
    }
}

//==============================================================================
juce::String QVBankBar::textToDraw (const juce::String& name, bool deleted, const juce::Font& font, float width)
{
    // A name whose file exists is returned whole, even when too wide; paint lets drawText shorten
    // it.
    if (! deleted)
        return name;

    if (font.getStringWidthFloat (name + deletedSuffix) <= width)
        return name + deletedSuffix;

    // juce::String counts whole characters, so dropping one never splits a UTF-8 sequence.
    auto shortened = name;

    // The loop ends at an empty name at the latest. The result is then the ellipsis and the suffix
    // alone, which may still be wider than the box.
    while (shortened.isNotEmpty() && font.getStringWidthFloat (shortened + ellipsis + deletedSuffix) > width)
        shortened = shortened.dropLastCharacters (1);

    return shortened + ellipsis + deletedSuffix;
}

juce::Font QVBankBar::nameFont() const
{
    // The lower limit keeps the font height above zero while the bar has no height yet.
    return EditorFonts::heavy (juce::jlimit (0.1f, 10000.0f, 0.68f * (float) getHeight()));
}

void QVBankBar::paintArrow (juce::Graphics& g, juce::Rectangle<int> area, bool forward) const
{
    const auto& palette = GuiPalette::get();
    const auto u = unitOf (getHeight());
    // Pulled in by one unit because the outline is one unit wide and centred on this edge, so half
    // of it lies outside the box.
    const auto box = area.toFloat().reduced (u);

    g.setColour (palette[13]);
    g.fillRoundedRectangle (box, 3.0f * u);
    g.setColour (palette[73]);
    g.drawRoundedRectangle (box, 3.0f * u, u);

    const auto centre = area.toFloat().getCentre();
    // The sign turns the triangle: forward puts the base three units left of the centre and the
    // tip three units right of it; back mirrors that.
    const auto back = forward ? -3.0f * u : 3.0f * u;
    juce::Path glyph;
    glyph.addTriangle (centre.x + back, centre.y - 4.5f * u, centre.x + back, centre.y + 4.5f * u, centre.x - back, centre.y);
    g.setColour (palette[28]);
    g.fillPath (glyph);
}

void QVBankBar::paint (juce::Graphics& g)
{
    const auto& palette = GuiPalette::get();
    const auto u = unitOf (getHeight());

    for (const auto& [area, forward] : { std::pair { leftArrow, false }, std::pair { rightArrow, true } })
        if (! area.isEmpty())
            paintArrow (g, area, forward);

    const auto box = nameBox.toFloat();
    g.setColour (palette[8]);
    g.fillRoundedRectangle (box, 3.0f * u);
    g.setColour (palette[69]);
    g.drawRoundedRectangle (box, 3.0f * u, u);

    // Leaves room for the modified dot: at a height of 21 the inset is 16, and the dot runs from
    // 7.5 to 13.5 inside the box.
    const auto inset = (int) std::nearbyint (0.76f * (float) getHeight());
    const juce::Rectangle<int> textArea (nameBox.getX() + inset, nameBox.getY(), juce::jmax (nameBox.getWidth() - 2 * inset, 0),
                                         juce::jmax (nameBox.getHeight(), 0));
    const auto font = nameFont();
    const auto text = textToDraw (presetName, deletedMark, font, (float) textArea.getWidth());

    {
        // Restores the graphics state at the end of this block, so the slant does not reach the
        // dot drawn below.
        juce::Graphics::ScopedSaveState saved (g);
        auto colour = palette[27];

        if (deletedMark)
        {
            // The typeface has no italic face: the bold one is slanted about the text's middle.
            const auto middle = (float) textArea.getCentreY();
            // The translation cancels the shear at the middle line. With a middle of 10, a point
            // at y 0 moves 2 to the right and one at y 20 moves 2 to the left.
            g.addTransform (juce::AffineTransform::shear (-0.2f, 0.0f).translated (0.2f * middle, 0.0f));
            colour = colour.withAlpha ((juce::uint8) 0xc7);
        }

        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, textArea, juce::Justification::centred, true);
    }

    if (modifiedMark)
    {
        const auto mark = palette[27];
        const auto brighter = juce::Colour::fromHSV (mark.getHue(), mark.getSaturation(),
                                                     juce::jmin (1.0f, mark.getBrightness() * 1.1f), mark.getFloatAlpha());
        const auto diameter = 6.0f * u;
        g.setColour (brighter);
        g.fillEllipse (box.getX() + (box.getHeight() - diameter) / 2.0f, box.getY() + box.getHeight() / 2.0f - 3.0f * u, diameter, diameter);
    }
}
