#include "editor/SignalPathOverlay.h"

#include "editor/EmbeddedPictures.h"
#include "gui-shared/GuiPalette.h"

SignalPathOverlay::SignalPathOverlay()
    : picture (Pictures::load (Pictures::get (Pictures::Id::signalPath)))
{
    setWantsKeyboardFocus (true);
    setVisible (false);
}

SignalPathOverlay::~SignalPathOverlay()
{
    picture = {};
}

void SignalPathOverlay::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

bool SignalPathOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::escapeKey
        || modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    setVisible (false);
    return true;
}

juce::Rectangle<float> SignalPathOverlay::getPictureBounds() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto inset = 0.02f * w;
    const juce::Rectangle<float> box (inset, inset, std::max (0.0f, w - 2.0f * inset), std::max (0.0f, h - 2.0f * inset));

    if (! picture.isValid())
        return box;

    return juce::RectanglePlacement (juce::RectanglePlacement::centred)
        .appliedTo (picture.getBounds().toFloat(), box);
}

void SignalPathOverlay::paint (juce::Graphics& g)
{
    const auto& palette = GuiPalette::get();
    const auto picked = getPictureBounds();

    g.fillAll (palette[15].withAlpha ((juce::uint8) 115));

    const juce::DropShadow shadow (palette[15].withAlpha ((juce::uint8) 217),
                                   std::max (6, (int) picked.getWidth() / 30), {});
    shadow.drawForRectangle (g, picked.toNearestInt());

    if (picture.isValid())
    {
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (picture, picked);
    }
}
