/*
 * Paints toggle buttons in one of two ways: the styles in vectorStyles are drawn from shapes and
 * text, the others from a picture strip. One button at a time is attached, and its mouse releases
 * start the timers that switch a momentary button off or alternate the picture of a blinking one.
 * The setters store geometry, glow and state for the next paint, which combines them with the
 * toggle's own state. Blinking and the glow affect the picture styles only.
 */
#include "editor/ButtonLAF.h"

#include "editor/EmbeddedPictures.h"
#include "gui-shared/EditorFonts.h"
#include "gui-shared/GuiPalette.h"

namespace LAFs
{
namespace
{
// A style listed here skips the strip, so it also needs its symbol in drawVectorLook, or it shows
// as an empty box.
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

    // Tested first, so a disabled button looks the same whether it is on, pressed or under the
    // mouse.
    if (! enabled)
        return juce::Colour (base.getHue(), 0.06f, 0.52f, (juce::uint8) 255);

    if (on)
        return down ? withBrightness (selectedBlue, 0.62f) : highlighted ? withBrightness (selectedBlue, 0.78f) : selectedBlue;

    return withBrightness (base, down ? 0.64f : highlighted ? 0.8f : 0.72f);
}

juce::Colour borderFor (juce::Colour fill)
{
    // Two thirds of each channel gives a darker shade of the same hue: 36, 119, 178 becomes 24,
    // 79, 118.
    return juce::Colour ((juce::uint8) (fill.getRed() * 2 / 3), (juce::uint8) (fill.getGreen() * 2 / 3),
                         (juce::uint8) (fill.getBlue() * 2 / 3), fill.getAlpha());
}

// An alpha as the byte round(255 a), limited to 0..255.
juce::uint8 alphaByte (float alpha)
{
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (255.0f * alpha));
}

juce::Font boldFont (float height)
{
    return EditorFonts::heavy (height);
}
} // namespace

ButtonLAF::ButtonLAF (int s, bool shouldBlink, bool isMomentary)
    : style (s), blinks (shouldBlink), momentary (isMomentary),
      strip ({ Pictures::buttonStrip (s) }, frameCount)
{
    // The check is needed because this may run while no button is attached.
    strip.onNewFrames = [this] { if (button != nullptr) button->repaint(); };
}

ButtonLAF::~ButtonLAF()
{
    // Takes the listener off the button, so the button must still exist here unless detach was
    // called earlier.
    detach();
}

void ButtonLAF::attach (juce::Button& newButton)
{
    // Attaching the same button again leaves its running timers alone.
    if (button == &newButton)
        return;

    detach();
    button = &newButton;
    button->addMouseListener (this, true);
}

void ButtonLAF::detach()
{
    for (const auto id : { momentaryTimer, blinkTimer })
        stopTimer (id);

    if (button != nullptr)
        button->removeMouseListener (this);

    button = nullptr;
}

// Gives a toggle the timed release without listening to its mouse. Another button is let go first,
// which also stops its timers; a repeated call for the same toggle starts the delay afresh.
void ButtonLAF::startMomentaryFallback (juce::Button& toggle)
{
    if (button != &toggle)
    {
        detach();
        button = &toggle;
    }

    startTimer (momentaryTimer, momentaryDelay);
}

void ButtonLAF::mouseUp (const juce::MouseEvent&)
{
    if (momentary)
        startTimer (momentaryTimer, momentaryDelay);

    if (blinks)
    {
        // With the phase reset, blinkStep shows frame 1 at once and the first timer tick shows
        // frame 0, so each release starts the same rhythm.
        blinkPhase = false;
        blinkStep();
        startTimer (blinkTimer, blinkInterval);
    }
}

void ButtonLAF::timerCallback (int timerId)
{
    if (timerId == blinkTimer)
    {
        blinkStep();
        return;
    }

    if (timerId == momentaryTimer)
    {
        // No notification is sent, so the timed release doesn't reach the button's listeners as
        // another click.
        if (button != nullptr && style != 0)
            button->setToggleState (false, juce::dontSendNotification);

        // Timers repeat until stopped, and the release should happen once.
        stopTimer (momentaryTimer);
    }
}

// Alternates the picture drawn while on between the "off" and the "on" frame.
void ButtonLAF::blinkStep()
{
    // Seen only while the toggle is on; when off it draws frame 0 whatever the phase.
    onFrame = blinkPhase ? 0 : 1;
    blinkPhase = ! blinkPhase;

    if (button != nullptr && style != 0)
        button->repaint();
}

//==============================================================================
juce::Rectangle<float> ButtonLAF::pictureBox (juce::Rectangle<float> bounds) const
{
    // Before any geometry, the picture fills the button.
    return drawSize.isEmpty() ? bounds : drawSize.withCentre (drawCentre);
}

juce::Rectangle<float> ButtonLAF::glowBoxIn (juce::Rectangle<float> picture) const
{
    const auto source = strip.getSourceFrameSize();
    const auto pw = (float) source.x, ph = (float) source.y;
    // Without a source size there is no scale to place the LED by; drawGlow treats the empty box
    // as nothing to draw.
    if (pw <= 0 || ph <= 0)
        return {};

    // The LED sits at (36, 43.6) of the picture.
    const auto sx = picture.getWidth() / pw, sy = picture.getHeight() / ph;
    // The smaller scale keeps the LED round when the picture is stretched unevenly.
    const auto d = 6.16f * std::min (sx, sy);
    // The offset is measured from the picture's centre: in a source 100 wide, the LED lies 14
    // source pixels left of it, times sx.
    const juce::Point<float> ledCentre (picture.getCentreX() + (36.0f - pw / 2) * sx,
                                        picture.getCentreY() + (43.6f - ph / 2) * sy);
    return juce::Rectangle<float> (d, d).withCentre (ledCentre);
}

juce::Rectangle<float> ButtonLAF::getGlowBox() const
{
    return glowBoxIn (pictureBox (button != nullptr ? button->getLocalBounds().toFloat() : juce::Rectangle<float>()));
}

void ButtonLAF::setGlowLevel (float level)
{
    // Limited before the comparison, so a level that stays above 1 doesn't repaint on each call.
    level = juce::jlimit (0.0f, 1.0f, level);
    if (level == glowLevel)
        return;

    glowLevel = level;

    if (button != nullptr && style != 0)
    {
        const auto box = getGlowBox();
        // The halo reaches 0.3 of the width beyond the box, as in drawGlow, and the extra pixel
        // covers its soft edge. A smaller area would leave stale halo pixels behind.
        button->repaint (box.expanded (0.3f * box.getWidth()).getSmallestIntegerContainer().expanded (1));
    }
}

void ButtonLAF::drawGlow (juce::Graphics& g, juce::Rectangle<float> box) const
{
    if (box.isEmpty())
        return;

    // The square makes the halo weak at low levels: at level 0.5, e is 0.25 and the centre alpha
    // about 0.21.
    const auto s = glowLevel, e = s * s, d = box.getWidth();
    const auto c = box.getCentre();
    const auto red = [] (juce::uint32 rgb, float alpha) { return juce::Colour (0xff000000 | rgb).withAlpha (alphaByte (alpha)); };

    const auto halo = box.expanded (0.3f * d);
    // The gradient's radius of 0.8 d matches the halo's, half the box plus 0.3 d, so it reaches
    // its outer colour right at the edge.
    juce::ColourGradient haloFill (red (0xff3a24, 0.85f * e), c, red (0xff3a24, 0.3f * e), c.translated (0.8f * d, 0), true);
    haloFill.addColour (0.62, red (0xff3a24, 0.85f * e));
    g.setGradientFill (haloFill);
    g.fillEllipse (halo);

    // Painted over the halo and under the lamp, leaving a dark ring around it that thins from
    // opaque to an alpha of 0.2 as the level rises.
    g.setColour (red (0x140504, 1.0f - 0.8f * e));
    g.fillEllipse (box.expanded (0.12f * d));

    // Starts a quarter of the way to bright red, so the lamp has some colour even at the faintest
    // glow.
    const auto rim = juce::Colour (0xff4a0d08).interpolatedWith (juce::Colour (0xffff2a1f), juce::jlimit (0.0f, 1.0f, 0.25f + 0.75f * s));
    const auto middle = rim.interpolatedWith (juce::Colour (0xffffa080), 0.6f * e);
    g.setGradientFill (juce::ColourGradient (middle, c, rim, c.translated (d / 2, 0), true));
    g.fillEllipse (box);

    g.setColour (juce::Colours::white.withAlpha (alphaByte (juce::jlimit (0.0f, 1.0f, 0.25f + 0.35f * s))));
    g.fillEllipse (juce::Rectangle<float> (0.34f * d, 0.23f * d).withCentre (c.translated (-0.17f * d, -0.2f * d)));
}

bool ButtonLAF::isVectorStyle() const noexcept
{
    return std::find (std::begin (vectorStyles), std::end (vectorStyles), style) != std::end (vectorStyles);
}

void ButtonLAF::setGeometry (float width, float height, float drawWidth, float drawHeight, float centreX, float centreY)
{
    // A centre coordinate of 0 or less stands for the middle of the button on that axis.
    drawCentre = { centreX > 0 ? centreX : width / 2, centreY > 0 ? centreY : height / 2 };
    // drawWidth alone decides: when it is 0 or less, drawHeight is ignored too and the full size
    // is used.
    drawSize = drawWidth > 0 ? juce::Rectangle<float> (drawWidth, drawHeight) : juce::Rectangle<float> (width, height);
    strip.setArea (pictureBox ({}));
}

// What the value means depends on the style, and styles not named here ignore it. No repaint is
// requested, so the change shows at the next paint.
void ButtonLAF::setState (int value)
{
    if (style == 25)
        copyFromA = value != 0;
    else if (style == 38)
        ecoState = value;
    else if (style == 1)
        hostBypassing = value != 0;
}

void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool highlighted, bool down)
{
    if (isVectorStyle())
    {
        drawVectorLook (g, toggle, highlighted, down);
        return;
    }

    const auto picture = pictureBox (toggle.getLocalBounds().toFloat());
    // Set on each paint because without a geometry the picture follows the button's current
    // bounds.
    strip.setArea (picture);
    // Nothing is drawn until frames exist; onNewFrames then asks for a repaint.
    if (strip.getFrames() == nullptr)
        return;

    strip.draw (g, toggle.getToggleState() ? onFrame : 0);

    if (style == 8 && glowLevel > 0)
        drawGlow (g, glowBoxIn (picture));
}

void ButtonLAF::drawVectorLook (juce::Graphics& g, juce::ToggleButton& toggle, bool highlighted, bool down) const
{
    const auto W = (float) toggle.getWidth(), H = (float) toggle.getHeight();
    // A margin of 7 % of the height on each side: for a height of 100 the box starts at 7 and is
    // 86 high. It leaves room for the outer half of the border line.
    const auto i = 0.07f * H;
    const auto w = std::max (W - 0.14f * H, 0.0f), k = std::max (0.86f * H, 0.0f);
    const juce::Rectangle<float> box (i, i, w, k);
    const auto cx = i + w / 2, cy = i + k / 2, r = 0.19f * k;

    const auto enabled = toggle.isEnabled(); // false when a parent is disabled too
    const auto litByHost = style == 1 && hostBypassing && ! toggle.getToggleState();
    // Style 24 keeps the off fill, as its toggle state picks a side and drawABSwitch marks that
    // side itself.
    const auto on = style != 24 && (toggle.getToggleState() || litByHost);
    // Lit by the host alone: halfway between off and lit, so a click that lights it fully shows.
    const auto fill = litByHost ? fillColour (enabled, true, highlighted, down)
                                      .interpolatedWith (fillColour (enabled, false, highlighted, down), 0.5f)
                                : fillColour (enabled, on, highlighted, down);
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
            // Angles run clockwise from the top, so the arc leaves a gap of about 32 degrees on
            // either side of it, where the vertical line passes.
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
            // The centres lie 0.46 k apart with radii of 0.2 k, a gap of 0.06 k that the 0.075 k
            // stroke closes, so the two rings touch.
            for (const auto offset : { -0.23f, 0.23f })
                path.addEllipse (cx + offset * k - 0.2f * k, cy - 0.2f * k, 0.4f * k, 0.4f * k);
            g.strokePath (path, stroke);
            break;
        case 25:
            // The arrow ends at the centre, leaving the right half for the letter.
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
            // The bars are centred on these fractions of the height, evenly spaced around the
            // middle.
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

    // When disabled, the marker takes the box's own fill and vanishes into it, and both letters
    // are dimmed alike, so the selection isn't shown.
    g.setColour (enabled ? selectedBlue : fill);
    g.fillRoundedRectangle ((bSelected ? right : left).reduced (0.08f * k), 0.8f * r);

    // Drawn after the marker so the divider stays visible along its edge.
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
