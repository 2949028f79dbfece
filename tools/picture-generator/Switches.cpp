/*
 * Paints the film strips of the buttons, the stepped selector and the limiter displays. button
 * picks a painter by style number, and the painters go through twoFrames, which takes the strip's
 * size from Controls, renders an off and an on frame and stacks them. Round controls are layered:
 * a bezel first, then the cap, lens or ring that sits in its opening. steppedSelector and
 * limiterDisplay run their own frame loops, because there the index is a position and not a state.
 */
#include "Canvas.h"
#include "Controls.h"
#include "Strips.h"

namespace Strips
{
namespace
{
constexpr int factor = 4;
const juce::Colour amberLight { 0xffffa53a };
const juce::Colour redLight { 0xffff4a2a };

juce::Path circle (juce::Point<float> c, float r)
{
    juce::Path p;
    p.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    return p;
}

// A chrome bezel ring around a lens or a button.
void drawBezel (juce::Graphics& g, juce::Point<float> c, float inner, float outer)
{
    Canvas::shadow (g, circle (c, outer), juce::Colours::black.withAlpha (0.7f), outer * 0.35f, { outer * 0.08f, outer * 0.14f });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd9e0e4), c.x - outer, c.y - outer,
                                             juce::Colour (0xff2c3135), c.x + outer * 0.7f, c.y + outer * 0.7f, false));
    g.fillPath (circle (c, outer));
    // Reverses the gradient above, dark at the upper left, so the ring looks raised and its
    // opening sunk. The disc is 0.9 wider than inner, which leaves a thin rim around a part of
    // radius inner drawn on top.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2e31), c.x - inner, c.y - inner,
                                             juce::Colour (0xffaab3b9), c.x + inner, c.y + inner, false));
    g.fillPath (circle (c, inner + 0.9f));
}

// A push button's metal cap inside its bezel; pressed caps sit lower and darker.
void drawPushCap (juce::Graphics& g, juce::Point<float> c, float r, bool pressed)
{
    // Only the cap moves when pressed. The dark well below stays at c, so the gap around the cap
    // shifts and shows the travel.
    const auto centre = pressed ? c.translated (0.0f, 0.6f) : c;
    g.setColour (juce::Colour (0xff0c0d0e));
    g.fillPath (circle (c, r + 1.0f));
    // A pressed cap lies closer to the panel, hence the fainter, tighter and nearer shadow.
    Canvas::shadow (g, circle (centre, r), juce::Colours::black.withAlpha (pressed ? 0.5f : 0.8f),
                    pressed ? 1.5f : 3.0f, { 0.6f, pressed ? 0.8f : 1.8f });
    const auto top = pressed ? juce::Colour (0xffa9b2b8) : juce::Colour (0xffd0d7dc);
    const auto bottom = pressed ? juce::Colour (0xff4f575c) : juce::Colour (0xff687177);
    g.setGradientFill (juce::ColourGradient (top, centre.x - r * 0.7f, centre.y - r,
                                             bottom, centre.x + r * 0.5f, centre.y + r, false));
    g.fillPath (circle (centre, r));
    // Dished face: a soft inner ring.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8b949a), centre.x - r, centre.y - r,
                                             juce::Colour (0xffc3cbd0), centre.x + r, centre.y + r, false));
    // Runs dark to light, against the cap's own light to dark, which makes the face look hollow.
    g.fillPath (circle (centre, r * 0.82f));
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.strokePath (circle (centre, r - 0.4f), juce::PathStrokeType (0.6f));
}

// A square key of the small MS and Delta switches, with its lamp.
void drawSmallKey (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour light, bool on)
{
    // The key looks the same in both states; only the lamp's level changes.
    const auto key = area.reduced (4.0f);
    Canvas::raisedKey (g, key, 3.0f, juce::Colour (0xff4d555a), juce::Colour (0xff1b1e20), 1.8f);
    drawLens (g, key.getCentre(), key.getWidth() * 0.2f, light, on ? 1.0f : 0.0f);
}

// Frame 0 is off and frame 1 is on, the order Preview::compose counts on. draw gets the size of
// one frame, not of the strip, and paints that frame completely. The size and frame count come
// from Controls, so the style needs an entry there.
juce::Image twoFrames (int style, const std::function<void (juce::Graphics&, float w, float h, bool on)>& draw)
{
    const auto strip = Controls::buttonStrip (style);
    const int frameHeight = strip.height / strip.frames;
    std::vector<juce::Image> frames;
    for (int i = 0; i < strip.frames; ++i)
        frames.push_back (Canvas::render (strip.width, frameHeight, true, factor, [&] (juce::Graphics& g)
                                          { draw (g, (float) strip.width, (float) frameHeight, i == 1); }));
    return Canvas::stack (frames);
}

// centre and lamp are in frame coordinates. The lamp overlaps the cap and so has to be drawn after
// it: for style 8 it sits about 7.7 from the centre of a cap of radius 21. It stays in place when
// the cap sinks.
juce::Image pushButton (int style, juce::Point<float> centre, float radius, juce::Point<float> lamp, float lampRadius,
                        juce::Colour light)
{
    return twoFrames (style, [=] (juce::Graphics& g, float, float, bool on)
    {
        drawBezel (g, centre, radius, radius + 3.5f);
        // The cap is 1 smaller than radius, and its dark well fills that 1.
        drawPushCap (g, centre, radius - 1.0f, on);
        drawBezel (g, lamp, lampRadius, lampRadius + 1.4f);
        drawLens (g, lamp, lampRadius, light, on ? 1.0f : 0.0f);
    });
}

// A lamp button: the ring around the cap lights when the button is on.
juce::Image ringButton (int style)
{
    return twoFrames (style, [] (juce::Graphics& g, float w, float h, bool on)
    {
        const juce::Point<float> c (w * 0.5f, h * 0.5f);
        // The parts nest around r: the cap's well reaches 16, the ring is stroked from 15.3 to
        // 17.9, and the bezel's rim starts at 18.9. The cap is drawn last, so the ring shows from
        // 16 outwards.
        const float r = 15.0f;
        if (on)
        {
            // Goes under everything else, so the glow is seen only outside the bezel, from 22 to
            // 31.
            g.setGradientFill (juce::ColourGradient (amberLight.withAlpha (0.5f), c.x, c.y, amberLight.withAlpha (0.0f),
                                                     c.x + r + 16.0f, c.y, true));
            g.fillPath (circle (c, r + 16.0f));
        }
        drawBezel (g, c, r + 3.0f, r + 7.0f);
        g.setColour (on ? amberLight : juce::Colour (0xff2b1a0c));
        g.strokePath (circle (c, r + 1.6f), juce::PathStrokeType (2.6f));
        if (on)
        {
            g.setColour (juce::Colour (0xfffff1d6).withAlpha (0.8f));
            g.strokePath (circle (c, r + 1.6f), juce::PathStrokeType (0.9f));
        }
        drawPushCap (g, c, r, on);
    });
}

juce::Image slideSwitch (int style)
{
    return twoFrames (style, [] (juce::Graphics& g, float w, float, bool on)
    {
        const juce::Rectangle<float> track (w * 0.5f - 32.0f, 16.0f, 64.0f, 16.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRoundedRectangle (track.expanded (1.0f).translated (0.0f, 0.8f), 9.0f);
        g.setColour (juce::Colour (0xff080909));
        g.fillRoundedRectangle (track, 8.0f);
        // The cap is 30 wide and rests 3 from either end of the 64 wide track: off starts at 3, on
        // at 31, a travel of 28. The 33 is the cap's width plus that margin, so change them
        // together.
        const float x = on ? track.getRight() - 33.0f : track.getX() + 3.0f;
        drawFaderCap (g, { x, track.getY() - 4.0f, 30.0f, track.getHeight() + 8.0f });
    });
}

juce::Image segmentSwitch (int style)
{
    return twoFrames (style, [] (juce::Graphics& g, float w, float h, bool on)
    {
        const auto track = juce::Rectangle<float> (w, h).reduced (3.0f, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRoundedRectangle (track.expanded (0.8f).translated (0.0f, 0.8f), 6.0f);
        g.setColour (juce::Colour (0xff0b0c0d));
        g.fillRoundedRectangle (track, 5.5f);

        const char* names[] = { "SHELF", "BELL" };
        for (int i = 0; i < 2; ++i)
        {
            // Takes the left half first, then moves it right by its own width for i = 1. The 5.0
            // is the 2.5 inset on both sides, so the halves meet exactly in the middle.
            auto segment = track.reduced (2.5f).withWidth ((track.getWidth() - 5.0f) * 0.5f);
            segment = segment.withX (segment.getX() + (float) i * segment.getWidth());
            // Off selects SHELF and on selects BELL: with on false, i = 0 compares false with
            // false and is selected.
            const bool selected = (i == 1) == on;
            if (selected)
            {
                Canvas::raisedKey (g, segment.reduced (1.0f, 0.0f), 4.0f, juce::Colour (0xff5c6b74), juce::Colour (0xff2d3439), 1.2f);
            }
            // Counted from the half's left edge, the lens and its black rim reach 12 + 3.2 + 1 =
            // 16.2, which is why the name's area starts at 18.
            const auto lamp = juce::Point<float> (segment.getX() + 12.0f, segment.getCentreY());
            drawLens (g, lamp, 3.2f, amberLight, selected ? 1.0f : 0.0f);
            // Six pixels of capital height at the default width; the unselected name stays light
            // enough to read on the dark track.
            g.setFont (Canvas::legend (20.0f));
            g.setColour (selected ? Canvas::Colours::iceWhite : Canvas::Colours::steelLight);
            g.drawText (names[i], segment.withTrimmedLeft (18.0f), juce::Justification::centred, false);
        }
    });
}

// The key is named on the faceplate above it: at the window's default size a name inside it would
// be a few pixels high.
juce::Image classAKey (int style)
{
    return twoFrames (style, [] (juce::Graphics& g, float w, float, bool on)
    {
        const auto full = juce::Rectangle<float> (4.0f, 5.0f, w - 8.0f, 28.0f);
        Canvas::raisedKey (g, full, 4.0f, juce::Colour (on ? 0xff464d52 : 0xff4f575c), juce::Colour (0xff1a1d1f), on ? 1.2f : 2.0f);

        // The lamp stripe across the middle of the key.
        const auto stripe = juce::Rectangle<float> (full.getWidth() - 16.0f, 5.0f).withCentre (full.getCentre());
        if (on)
        {
            // Goes under the stripe, which is only 5 high, so this light with its radius of 10
            // shows above and below it.
            g.setGradientFill (juce::ColourGradient (amberLight.withAlpha (0.45f), stripe.getCentreX(), stripe.getCentreY(),
                                                     amberLight.withAlpha (0.0f), stripe.getCentreX(), stripe.getCentreY() + 10.0f, true));
            g.fillRect (stripe.expanded (6.0f, 6.0f));
        }
        g.setColour (on ? amberLight : juce::Colour (0xff2b1a0c));
        g.fillRoundedRectangle (stripe, 2.5f);
        g.setColour (on ? juce::Colour (0xfffff0d0) : juce::Colours::white.withAlpha (0.1f));
        g.fillRoundedRectangle (stripe.reduced (1.5f, 1.6f), 1.0f);
    });
}
} // namespace

// level runs from 0, dark, to 1, fully lit, and callers must keep to that range. The halo reaches
// 3.2 r, so a lens of radius 8 paints out to 25.6 and needs that much room in its frame to fade
// out fully.
void drawLens (juce::Graphics& g, juce::Point<float> c, float r, juce::Colour light, float level)
{
    if (level > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (light.withAlpha (0.55f * level), c.x, c.y,
                                                 light.withAlpha (0.0f), c.x + r * 3.2f, c.y, true));
        g.fillPath (circle (c, r * 3.2f));
    }
    g.setColour (juce::Colour (0xff050505));
    g.fillPath (circle (c, r + 1.0f));
    // Derived from the lamp's own colour, so an unlit red lamp is still a dull red.
    const auto dark = light.withMultipliedBrightness (0.16f).withMultipliedSaturation (0.8f);
    // The second argument is the share of dark: level 1 leaves light unchanged and level 0 gives
    // dark alone.
    const auto lit = light.interpolatedWith (dark, 1.0f - level);
    g.setGradientFill (juce::ColourGradient (lit.brighter (0.6f * level + 0.1f), c.x - r * 0.3f, c.y - r * 0.3f,
                                             lit.darker (0.5f), c.x + r, c.y + r, true));
    g.fillPath (circle (c, r));
    if (level > 0.0f)
    {
        g.setColour (juce::Colour (0xfffff4e0).withAlpha (0.8f * level));
        g.fillPath (circle (c, r * 0.45f));
    }
    // The reflection belongs to the glass and not to the lamp, so it is drawn at every level and
    // over the bright core.
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillEllipse (c.x - r * 0.55f, c.y - r * 0.7f, r * 0.55f, r * 0.38f);
}

// An unlisted style gives an invalid image, so check isValid() before using the result. A new
// style needs a case here and a strip in Controls.
juce::Image button (int style)
{
    switch (style)
    {
        case 17: case 18:
            return twoFrames (style, [] (juce::Graphics& g, float w, float h, bool on)
            {
                const juce::Point<float> c (w * 0.5f, h * 0.5f);
                // The lens of radius 8 has a black rim of 1, which together fill the 9 given here
                // as the inner radius.
                drawBezel (g, c, 9.0f, 12.5f);
                drawLens (g, c, 8.0f, amberLight, on ? 1.0f : 0.0f);
            });
        case 8:
            // The GCC lamp sits where the glow is painted over the picture: (36, 43.6).
            return pushButton (style, { 35.0f, 36.0f }, 22.0f, { 36.0f, 43.6f }, 3.1f, redLight);
        case 4:
            return pushButton (style, { 30.0f, 38.0f }, 18.0f, { 30.0f, 24.0f }, 3.0f, amberLight);
        case 10: case 11: case 12:
            return ringButton (style);
        case 15:
            return twoFrames (style, [] (juce::Graphics& g, float w, float h, bool on)
                              { drawSmallKey (g, { w, h }, amberLight, on); });
        case 3:
            return twoFrames (style, [] (juce::Graphics& g, float w, float h, bool on)
                              { drawSmallKey (g, { w, h }, redLight, on); });
        case 16:
            return slideSwitch (style);
        case 20: case 21:
            return segmentSwitch (style);
        case 36:
            return classAKey (style);
        default:
            return {};
    }
}

// Frame i lights lamp i and leaves the others dark. The frame count is also the number of lamps,
// so a position added in Controls adds both.
juce::Image steppedSelector (int style)
{
    const auto strip = Controls::sliderStrip (style);
    const int frameHeight = strip.height / strip.frames;
    std::vector<juce::Image> frames;
    for (int i = 0; i < strip.frames; ++i)
        frames.push_back (Canvas::render (strip.width, frameHeight, true, factor, [&] (juce::Graphics& g)
        {
            const auto box = juce::Rectangle<float> ((float) strip.width, (float) frameHeight).reduced (3.0f);
            g.setColour (juce::Colour (0xff0b0c0d));
            g.fillRoundedRectangle (box, 5.0f);
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.drawRoundedRectangle (box.translated (0.0f, 0.6f), 5.0f, 0.7f);
            // Lamps sit in the middle of equal cells, hence the k + 0.5 below: cells 20 wide would
            // put them at 10, 30, 50 and so on.
            const float step = box.getWidth() / (float) strip.frames;
            for (int k = 0; k < strip.frames; ++k)
                drawLens (g, { box.getX() + step * ((float) k + 0.5f), box.getCentreY() }, 3.0f, amberLight, k == i ? 1.0f : 0.0f);
        }));
    return Canvas::stack (frames);
}

juce::Image limiterDisplay (int style)
{
    const auto strip = Controls::sliderStrip (style);
    const int frameHeight = strip.height / strip.frames;
    // Every style other than 22 gets REL.
    const juce::String label = style == 22 ? "THR" : "REL";
    std::vector<juce::Image> frames;
    for (int i = 0; i < strip.frames; ++i)
        frames.push_back (Canvas::render (strip.width, frameHeight, true, factor, [&] (juce::Graphics& g)
        {
            const auto box = juce::Rectangle<float> ((float) strip.width, (float) frameHeight).reduced (1.0f);
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.fillRoundedRectangle (box.translated (0.0f, 0.7f), 4.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff050606), 0.0f, box.getY(),
                                                     juce::Colour (0xff111416), 0.0f, box.getBottom(), false));
            g.fillRoundedRectangle (box, 4.0f);

            // 18 strip pixels are 20 units of the window: six pixels of capital height at the default width.
            g.setFont (Canvas::bold (18.0f));
            g.setColour (Canvas::Colours::steelBlue);
            // Stops 5 short of the box's bottom, so the label is centred a little higher than the
            // box, above the level of the track.
            g.drawText (label, juce::Rectangle<float> (box.getX() + 1.0f, box.getY(), 36.0f, box.getHeight() - 5.0f),
                        juce::Justification::centred, false);

            const juce::Rectangle<float> track (box.getX() + 39.0f, box.getBottom() - 5.5f, box.getWidth() - 44.0f, 2.4f);
            g.setColour (juce::Colour (0xff23292d));
            g.fillRoundedRectangle (track, 1.2f);
            // Runs from 0 in the first frame to the full track in the last. The divisor needs a
            // strip of at least two frames.
            const float fill = track.getWidth() * (float) i / (float) (strip.frames - 1);
            if (fill > 0.0f)
            {
                g.setColour (Canvas::Colours::steelBlue);
                // A fill narrower than the track's height would lose its round ends, so 2.4 is the
                // least. On a track 58 wide with 101 frames, frame 1 would be 0.58 and is raised
                // to 2.4, while frame 5, at 2.9, is the first drawn at its true width.
                g.fillRoundedRectangle (track.withWidth (juce::jmax (2.4f, fill)), 1.2f);
            }
        }));
    return Canvas::stack (frames);
}
} // namespace Strips
