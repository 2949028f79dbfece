/*
 * Draws the preset bar and turns mouse presses into callbacks. paint and mouseDown both take the
 * arrow squares from arrowArea, so the drawn arrows and the places that react to a press stay
 * together at any size. A press changes nothing in the bar itself: it goes out through onStep or
 * onToggleBrowser, and the name and mark come in through the setters.
 */
#include "presetbank/QVBankBar.h"

#include "editor/GuiPalette.h"

QVBankBar::QVBankBar (PluginProcessor& p, QVBankBrowser& b) : processor (p), browser (b)
{
    juce::ignoreUnused (processor, browser);
}

void QVBankBar::setPresetName (const juce::String& name)
{
    if (name != presetName)
    {
        presetName = name;
        repaint();
    }
}

void QVBankBar::setModifiedMark (bool modified)
{
    modifiedMark = modified;
}

juce::Rectangle<int> QVBankBar::arrowArea (bool forward) const
{
    // A square as wide as the bar is high: in a 300 by 30 bar, back covers x 0 to 30 and forward x
    // 270 to 300.
    const auto width = getHeight();
    return forward ? getLocalBounds().removeFromRight (width) : getLocalBounds().removeFromLeft (width);
}

void QVBankBar::paint (juce::Graphics& g)
{
    const auto& palette = GuiPalette::get();
    const auto bounds = getLocalBounds().toFloat();
    const auto corner = bounds.getHeight() * 0.18f;

    g.setColour (palette[8]);
    g.fillRoundedRectangle (bounds, corner);
    g.setColour (palette[13]);
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);

    g.setColour (palette[73]);
    for (const auto forward : { false, true })
    {
        // The inset applies to each side: at height 50 it is 16, which leaves a triangle 18 wide
        // and high.
        const auto area = arrowArea (forward).toFloat().reduced (bounds.getHeight() * 0.32f);
        juce::Path arrow;
        arrow.addTriangle (forward ? area.getTopLeft() : area.getTopRight(),
                           forward ? area.getBottomLeft() : area.getBottomRight(),
                           { forward ? area.getRight() : area.getX(), area.getCentreY() });
        g.fillPath (arrow);
    }

    g.setColour (palette[28]);
    g.setFont (juce::Font (bounds.getHeight() * 0.5f));
    const auto text = modifiedMark ? presetName + " *" : presetName;
    g.drawFittedText (text, getLocalBounds().reduced (getHeight(), 0), juce::Justification::centred, 1);
}

void QVBankBar::mouseDown (const juce::MouseEvent& event)
{
    if (arrowArea (false).contains (event.getPosition()))
    {
        // Calling an empty std::function throws, hence the test; without a handler the press ends
        // here and does not open the browser.
        if (onStep)
            onStep (-1);
    }
    else if (arrowArea (true).contains (event.getPosition()))
    {
        if (onStep)
            onStep (1);
    }
    else if (onToggleBrowser)
    {
        onToggleBrowser();
    }
}
