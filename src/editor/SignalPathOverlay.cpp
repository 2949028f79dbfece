/*
 * Dims what lies behind it and shows one picture, centred and with a shadow. Showing or resizing
 * the overlay gives the picture its bounds, and new frames trigger a repaint. A click or a plain
 * Escape hides it, which releases the picture.
 */
#include "editor/SignalPathOverlay.h"

#include "editor/EmbeddedPictures.h"
#include "gui-shared/GuiPalette.h"

SignalPathOverlay::SignalPathOverlay()
{
    setWantsKeyboardFocus (true);
    setVisible (false);
    picture.onNewFrames = [this] { repaint(); };
}

// The picture is large: it is made at its drawn size when the overlay shows, and let go when it hides.
void SignalPathOverlay::visibilityChanged()
{
    if (isVisible())
        picture.setArea (getPictureBounds());
    else
        picture.release();
}

void SignalPathOverlay::resized()
{
    // While hidden nothing is made; visibilityChanged takes the current bounds on showing.
    if (isVisible())
        picture.setArea (getPictureBounds());
}

void SignalPathOverlay::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

bool SignalPathOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Escape with Shift, Ctrl or Alt is left unhandled for others.
    if (key.getKeyCode() != juce::KeyPress::escapeKey
        || modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    setVisible (false);
    return true;
}

juce::Rectangle<float> SignalPathOverlay::getPictureBounds() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The width sets the margin on all sides: 1000 by 600 leaves a box of 960 by 560.
    const auto inset = 0.02f * w;
    const juce::Rectangle<float> box (inset, inset, std::max (0.0f, w - 2.0f * inset), std::max (0.0f, h - 2.0f * inset));

    const auto size = picture.getSourceFrameSize();
    if (size.x <= 0 || size.y <= 0)
        return box;

    return juce::RectanglePlacement (juce::RectanglePlacement::centred)
        .appliedTo (juce::Rectangle<int> (size.x, size.y).toFloat(), box);
}

void SignalPathOverlay::paint (juce::Graphics& g)
{
    const auto& palette = GuiPalette::get();
    const auto picked = getPictureBounds();

    g.fillAll (palette[15].withAlpha ((juce::uint8) 115));

    // The shadow grows with the picture, 30 for a width of 900, but never below 6.
    const juce::DropShadow shadow (palette[15].withAlpha ((juce::uint8) 217),
                                   std::max (6, (int) picked.getWidth() / 30), {});
    shadow.drawForRectangle (g, picked.toNearestInt());

    g.setOpacity (1.0f);
    picture.draw (g, 0);
}
