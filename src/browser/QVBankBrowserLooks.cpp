/*
 * Draws the browser's controls in colours taken from the shared palette. One look-and-feel copies
 * palette entries into JUCE colour ids and sizes fonts and tick boxes from the button height; the
 * two others draw an outlined button background and a star in place of button text. These two read
 * their colours through the button's findColour, so they follow whatever colours apply to that
 * button. The colour helpers at the top derive the hover, pressed and scroll-bar shades.
 */
#include "browser/QVBankBrowser.h"

#include "gui-shared/GuiPalette.h"

namespace
{
// Each channel moved towards white by the factor, as the browser's scroll-bar thumb is lightened.
juce::Colour lightened (juce::Colour colour, float amount)
{
    // The distance to 255 is divided by 1 + amount: channel 100 with 0.15 becomes 255 - 155 /
    // 1.15, about 120. White stays white, an amount of 0 changes nothing, and alpha is passed
    // through.
    const auto channel = [amount] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) c) / (1.0f + amount)); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
}

// Each channel divided by 1 + amount.
juce::Colour darkened (juce::Colour colour, float amount)
{
    // Channel 100 with 0.25 becomes 80, and black stays black. Alpha is passed through here too.
    const auto channel = [amount] (juce::uint8 c) { return (juce::uint8) juce::roundToInt ((float) c / (1.0f + amount)); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()), colour.getAlpha());
}
} // namespace

//==============================================================================
QVBankBrowser::BrowserLAF::BrowserLAF()
{
    applyPalette();
}

// setColour stores the colour values themselves, so this has to run again after the palette
// changes, or the controls keep the old colours.
void QVBankBrowser::BrowserLAF::applyPalette()
{
    const auto& palette = GuiPalette::get();

    // Each pair maps a JUCE colour id to an index into the palette. Several ids share one index on
    // purpose of a common look, so changing an index here affects only that id, while changing the
    // palette entry affects them all.
    const std::pair<int, int> words[] = {
        { juce::TextButton::buttonColourId, 13 },
        { juce::TextButton::buttonOnColourId, 14 },
        { juce::TextButton::textColourOffId, 28 },
        { juce::TextButton::textColourOnId, 28 },
        { juce::ComboBox::outlineColourId, 69 },
        { juce::ToggleButton::textColourId, 23 },
        { juce::ToggleButton::tickColourId, 50 },
        { juce::ToggleButton::tickDisabledColourId, 69 },
        { juce::TextEditor::backgroundColourId, 5 },
        { juce::TextEditor::textColourId, 23 },
        { juce::TextEditor::highlightedTextColourId, 23 },
        { juce::TextEditor::outlineColourId, 69 },
        { juce::TextEditor::focusedOutlineColourId, 48 },
        { juce::CaretComponent::caretColourId, 50 },
        { juce::ListBox::backgroundColourId, 5 },
        { juce::ListBox::outlineColourId, 69 },
    };

    for (const auto& [id, word] : words)
        setColour (id, palette[word]);

    // Alpha 0x66 is 102 of 255, or 40 percent, so the selected text remains visible through the
    // highlight.
    setColour (juce::TextEditor::highlightColourId, palette[48].withAlpha ((juce::uint8) 0x66));
    setColour (juce::ScrollBar::thumbColourId, lightened (palette[69], 0.15f));
    setColour (juce::ScrollBar::trackColourId, darkened (palette[5], 0.25f));
}

juce::Font QVBankBrowser::BrowserLAF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font follows the button: a height of 30 gives a font height of 18.
    return juce::Font ((float) buttonHeight * 0.6f);
}

void QVBankBrowser::BrowserLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    // All sizes come from the button height. At 24 the font is 18 high and the tick box 19.8 wide,
    // placed 2.1 from the top so that it is centred.
    const auto fontHeight = (float) button.getHeight() * 0.75f;
    const auto tickWidth = fontHeight * 1.1f;

    if (! button.isEnabled())
        g.setOpacity (0.5f);

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), highlighted, down);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontHeight);

    // The box starts at x = 4, so adding 10 to its width leaves about 6 pixels before the text: at
    // a height of 24 the box ends near 24 and the text starts at 30.
    const auto textX = juce::roundToInt (tickWidth) + 10;
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (textX).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

//==============================================================================
void QVBankBrowser::EdgeButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                          bool highlighted, bool down)
{
    const auto base = button.findColour (juce::TextButton::buttonColourId);
    const auto ring = button.findColour (juce::TextButton::textColourOffId);
    // Inset by half a pixel so the outline falls on pixel centres and is not clipped at the
    // button's edge. The lower limit of 0 keeps a button without size from giving a negative
    // rectangle.
    const juce::Rectangle<float> box (0.5f, 0.5f, juce::jmax ((float) button.getWidth() - 1.0f, 0.0f),
                                      juce::jmax ((float) button.getHeight() - 1.0f, 0.0f));
    constexpr auto corner = 3.0f;

    // An accent button is filled in every state. The others show only their outline at rest, a
    // quarter-strength fill under the mouse (0x40 is 64 of 255) and the full colour while pressed.
    if (accent)
    {
        g.setColour (down ? darkened (base, 0.25f) : (highlighted ? lightened (base, 0.12f) : base));
        g.fillRoundedRectangle (box, corner);
    }
    else if (down || highlighted)
    {
        g.setColour (down ? base : base.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (box, corner);
    }

    g.setColour (base);
    g.drawRoundedRectangle (box, corner, down ? 1.6f : 1.2f);

    if (button.hasKeyboardFocus (false))
    {
        const auto h = box.getHeight();
        const auto inset = juce::jmax (2.0f, h / 8.0f);
        g.setColour (ring);
        // The focus ring scales with the box: a height of 32 gives an inset of 4 and a line of 2.
        // Limiting the inset to half of each side keeps the reduced rectangle from turning
        // negative on very small buttons.
        g.drawRoundedRectangle (box.reduced (juce::jmin (inset, box.getWidth() / 2.0f), juce::jmin (inset, h / 2.0f)),
                                2.0f, juce::jmax (1.0f, h / 16.0f));
    }
}

//==============================================================================
void QVBankBrowser::GlyphFitLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    // The shorter side sets the size, so the star keeps its shape in a wide button: 30 by 20 gives
    // an outer radius of 7.2 and an inner one of about 3.
    const auto outer = 0.36f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto inner = 0.42f * outer;
    const auto centre = bounds.getCentre();

    juce::Path shape;

    // Ten points, 36 degrees apart, alternate between the outer and inner radius to form five
    // tips. The offset of -0.5 puts the first at -90 degrees, which is straight up because y grows
    // downwards.
    for (int k = 0; k < 10; ++k)
    {
        const auto angle = ((float) k / 5.0f - 0.5f) * juce::MathConstants<float>::pi;
        const auto radius = k % 2 == 0 ? outer : inner;
        const juce::Point<float> point (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));

        if (k == 0)
            shape.startNewSubPath (point);
        else
            shape.lineTo (point);
    }

    shape.closeSubPath();
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.fillPath (shape);
}
