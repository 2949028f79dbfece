#include "editor/ButtonLAF.h"

#include "editor/EditorFonts.h"
#include "editor/EmbeddedPictures.h"
#include "editor/GuiPalette.h"

namespace LAFs
{
namespace
{
constexpr int vectorStyles[] { 1, 2, 6, 24, 25, 26, 35, 38 };
const juce::Colour selectedBlue (0xff2477b2);

juce::Colour withBrightness (juce::Colour colour, float brightness)
{
    return juce::Colour (colour.getHue(), colour.getSaturation(), brightness, (juce::uint8) 255);
}

// The fill of a vector button for its state; pressed wins over the mouse being over it.
juce::Colour fillColour (bool enabled, bool on, bool highlighted, bool down)
{
    const auto base = GuiPalette::get()[13];

    if (! enabled)
        return juce::Colour (base.getHue(), 0.06f, 0.52f, (juce::uint8) 255);

    if (on)
        return down ? withBrightness (selectedBlue, 0.62f) : highlighted ? withBrightness (selectedBlue, 0.78f) : selectedBlue;

    return withBrightness (base, down ? 0.64f : highlighted ? 0.8f : 0.72f);
}

juce::Colour borderFor (juce::Colour fill)
{
    return juce::Colour ((juce::uint8) (fill.getRed() * 2 / 3), (juce::uint8) (fill.getGreen() * 2 / 3),
                         (juce::uint8) (fill.getBlue() * 2 / 3), fill.getAlpha());
}

juce::Font boldFont (float height)
{
    return EditorFonts::heavy (height);
}
} // namespace

ButtonLAF::ButtonLAF (int s, bool shouldBlink, bool isMomentary)
    : style (s), blinks (shouldBlink), momentary (isMomentary)
{
    if (const auto strip = Pictures::load (Pictures::buttonStrip (style)); strip.isValid())
    {
        frames = Pictures::cutFrames (strip, frameCount);
        offImage = frames[0];
        onImage = frames[1];
    }
}

ButtonLAF::~ButtonLAF()
{
    detach();
}

void ButtonLAF::attach (juce::Button&) {}
void ButtonLAF::detach() {}
void ButtonLAF::setGlowLevel (float) {}
void ButtonLAF::startMomentaryFallback (juce::Button&) {}
juce::Rectangle<float> ButtonLAF::getGlowBox() const { return {}; }
void ButtonLAF::mouseUp (const juce::MouseEvent&) {}
void ButtonLAF::timerCallback (int) {}
void ButtonLAF::blinkStep() {}
void ButtonLAF::drawGlow (juce::Graphics&) const {}

bool ButtonLAF::isVectorStyle() const noexcept
{
    return std::find (std::begin (vectorStyles), std::end (vectorStyles), style) != std::end (vectorStyles);
}

void ButtonLAF::setGeometry (float width, float height, float drawWidth, float drawHeight, float centreX, float centreY)
{
    drawCentre = { centreX > 0 ? centreX : width / 2, centreY > 0 ? centreY : height / 2 };
    drawSize = drawWidth > 0 ? juce::Rectangle<float> (drawWidth, drawHeight) : juce::Rectangle<float> (width, height);
}

void ButtonLAF::setState (int value)
{
    if (style == 25)
        copyFromA = value != 0;
    else if (style == 38)
        ecoState = value;
}

void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool highlighted, bool down)
{
    if (isVectorStyle())
    {
        drawVectorLook (g, toggle, highlighted, down);
        return;
    }

    const auto& image = toggle.getToggleState() ? onImage : offImage;
    if (! image.isValid())
        return;

    const auto size = drawSize.isEmpty() ? toggle.getLocalBounds().toFloat() : drawSize;
    const auto centre = drawSize.isEmpty() ? toggle.getLocalBounds().toFloat().getCentre() : drawCentre;
    g.drawImage (image, size.withCentre (centre), juce::RectanglePlacement::stretchToFit);
}

void ButtonLAF::drawVectorLook (juce::Graphics& g, juce::ToggleButton& toggle, bool highlighted, bool down) const
{
    const auto W = (float) toggle.getWidth(), H = (float) toggle.getHeight();
    const auto i = 0.07f * H;
    const auto w = std::max (W - 0.14f * H, 0.0f), k = std::max (0.86f * H, 0.0f);
    const juce::Rectangle<float> box (i, i, w, k);
    const auto cx = i + w / 2, cy = i + k / 2, r = 0.19f * k;

    const auto enabled = toggle.isEnabled(); // false when a parent is disabled too
    const auto on = style != 24 && toggle.getToggleState();
    const auto fill = fillColour (enabled, on, highlighted, down);
    const auto border = borderFor (fill);

    g.setColour (fill);
    g.fillRoundedRectangle (box, r);

    if (style == 24)
    {
        drawABSwitch (g, toggle, box, fill, border, enabled);
        return;
    }

    g.setColour (border);
    g.drawRoundedRectangle (box, r, 0.057f * k);

    auto symbol = on ? juce::Colours::white : GuiPalette::get()[29];
    if (! enabled)
        symbol = symbol.withAlpha ((juce::uint8) 0xb2);
    g.setColour (symbol);

    const juce::PathStrokeType stroke (0.075f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path path;

    switch (style)
    {
        case 1:
            path.addCentredArc (cx, cy + 0.03f * k, 0.27f * k, 0.27f * k, 0.0f, 0.5655f, 5.7177f, true);
            path.startNewSubPath (cx, cy - 0.31f * k);
            path.lineTo (cx, cy - 0.02f * k);
            g.strokePath (path, stroke);
            break;
        case 2:
            path.addEllipse (cx - 0.25f * k, cy - 0.25f * k, 0.5f * k, 0.5f * k);
            path.startNewSubPath (cx - 0.3125f * k, cy + 0.3125f * k);
            path.lineTo (cx + 0.3125f * k, cy - 0.3125f * k);
            g.strokePath (path, stroke);
            break;
        case 6:
            for (const auto offset : { -0.23f, 0.23f })
                path.addEllipse (cx + offset * k - 0.2f * k, cy - 0.2f * k, 0.4f * k, 0.4f * k);
            g.strokePath (path, stroke);
            break;
        case 25:
            path.startNewSubPath (cx - 0.42f * k, cy);
            path.lineTo (cx, cy);
            path.startNewSubPath (cx - 0.15f * k, cy - 0.15f * k);
            path.lineTo (cx, cy);
            path.lineTo (cx - 0.15f * k, cy + 0.15f * k);
            g.strokePath (path, stroke);
            g.setFont (boldFont (0.62f * k));
            g.drawText (copyFromA ? "A" : "B", juce::Rectangle<float> (cx + 0.06f * k, i, 0.5f * k, k),
                        juce::Justification::centred, false);
            break;
        case 26:
            for (const auto p : { 0.32f, 0.5f, 0.68f })
                g.fillRoundedRectangle (cx - 0.25f * w, i + p * k - 0.045f * k, 0.5f * w, 0.09f * k, 0.036f * k);
            break;
        case 35:
            g.setFont (boldFont (0.56f * k));
            g.drawText ("LMTR", box, juce::Justification::centred, false);
            break;
        case 38:
            g.setFont (boldFont (0.56f * k));
            g.drawText (ecoState == 2 ? "OFF" : ecoState == 1 ? "ECO" : "HD", box, juce::Justification::centred, false);
            break;
        default:
            break;
    }
}

void ButtonLAF::drawABSwitch (juce::Graphics& g, juce::ToggleButton& toggle, juce::Rectangle<float> box,
                              juce::Colour fill, juce::Colour border, bool enabled) const
{
    const auto k = box.getHeight(), r = 0.19f * k, cx = box.getCentreX();
    const auto bSelected = toggle.getToggleState();
    const auto left = box.withWidth (box.getWidth() / 2), right = left.withX (cx);

    g.setColour (enabled ? selectedBlue : fill);
    g.fillRoundedRectangle ((bSelected ? right : left).reduced (0.08f * k), 0.8f * r);

    g.setColour (border);
    g.drawLine (cx, box.getY() + 0.2f * k, cx, box.getY() + 0.8f * k, 0.04f * k);

    const auto unselected = GuiPalette::get()[29];
    const auto dimmed = unselected.withAlpha ((juce::uint8) 0xb2);
    g.setFont (boldFont (0.72f * k));
    g.setColour (! enabled ? dimmed : bSelected ? unselected : juce::Colours::white);
    g.drawText ("A", left, juce::Justification::centred, false);
    g.setColour (! enabled ? dimmed : bSelected ? juce::Colours::white : unselected);
    g.drawText ("B", right, juce::Justification::centred, false);
}
} // namespace LAFs
