/*
 * Draws the film strips for the rotary knobs, the linear faders and the three-stop lever, one
 * frame per control position, joined in order into one picture. Each strip takes its size, frame
 * count and shape from Controls, and all are lit from the left or top left. A knob's body is
 * painted once at the enlarged scale, then copied for each frame so that only the pointer moves
 * and the light stays still. The faders and the lever share the same slot and cap painters and
 * redraw both in every frame. Nothing is kept between calls.
 */
#include "Canvas.h"
#include "Controls.h"
#include "Strips.h"

#include <cmath>

namespace Strips
{
namespace
{
// Frames are painted at four times their size in each direction and then reduced, so 16 painted
// pixels make up one final pixel. Coordinates stay in final units, and the scaling is applied by a
// transform or, in paintCapFace, by hand.
constexpr int factor = 4;
const float lightAngle = juce::degreesToRadians (-45.0f);   // top left, clockwise from 12 o'clock

// PixelARGB holds colour already multiplied by alpha, so each channel is scaled by it here. Grey
// 0.5 at alpha 0.5 with tints 0.975 and 1.025 gives alpha 128, red 62, green 64 and blue 65, a
// slightly cool grey.
juce::PixelARGB premultiplied (float grey, float tintR, float tintB, float alpha)
{
    const auto level = [] (float v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v * 255.0f)); };
    juce::PixelARGB p (level (alpha), level (grey * tintR * alpha), level (grey * alpha), level (grey * tintB * alpha));
    return p;
}

// The turned aluminium face: the fixed specular band that one light draws on concentric grooves.
void paintCapFace (juce::Image& canvas, juce::Point<float> centre, float radius)
{
    // Pixels are written directly as PixelARGB, so the canvas must be an ARGB image. Centre and
    // radius arrive in final units and are enlarged here, because no Graphics transform applies to
    // raw pixels.
    const juce::Image::BitmapData data (canvas, juce::Image::BitmapData::readWrite);
    const auto c = centre * (float) factor;
    const float r = radius * (float) factor;

    for (int y = (int) (c.y - r - 2); y <= (int) (c.y + r + 2); ++y)
    {
        for (int x = (int) (c.x - r - 2); x <= (int) (c.x + r + 2); ++x)
        {
            if (x < 0 || y < 0 || x >= canvas.getWidth() || y >= canvas.getHeight())
                continue;
            const float dx = (float) x + 0.5f - c.x, dy = (float) y + 0.5f - c.y;
            const float d = std::sqrt (dx * dx + dy * dy);
            // Softens the rim over one enlarged pixel: coverage is 1 up to r - 0.5, 0.5 exactly at
            // r, and 0 from r + 0.5 outwards. The loop's margin of two pixels leaves room for
            // this.
            const float coverage = juce::jlimit (0.0f, 1.0f, r - d + 0.5f);
            if (coverage <= 0.0f)
                continue;

            const float rn = d / r;
            // Swapping the arguments and negating dy gives an angle clockwise from 12 o'clock with
            // y pointing down, the same convention as lightAngle. A pixel straight to the right
            // gives 90 degrees.
            const float theta = std::atan2 (dx, -dy);
            const float facing = std::cos (theta - lightAngle);
            const float across = std::sin (theta - lightAngle);
            // The band stays below the pointer's ice white, so the pointer reads as one line on it.
            float grey = 0.55f - 0.10f * rn;
            // The absolute values make the band symmetrical, so it shines both towards the light
            // and directly opposite. At half radius the base is 0.50, which rises to 0.68 along
            // the light and drops to 0.40 at right angles to it. Higher powers make narrower
            // streaks.
            grey += 0.13f * std::pow (std::abs (facing), 10.0f) + 0.05f * std::pow (std::abs (facing), 2.0f);
            grey -= 0.10f * std::pow (std::abs (across), 8.0f);
            // The edge light grows from nothing at 0.93 of the radius to its full 0.22 at 0.98,
            // which avoids a hard ring. Here facing keeps its sign, unlike in the band above.
            if (rn > 0.93f)   // the chamfer catches the light on one side and falls dark on the other
                grey += 0.22f * facing * juce::jmin (1.0f, (rn - 0.93f) / 0.05f);

            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            auto face = premultiplied (grey, 0.975f, 1.025f, coverage);
            p->blend (face);
        }
    }
}

// Paints everything that doesn't turn, from the back to the front: shadow, skirt, ribs, optional
// ring, cap wall and cap face. The result is still enlarged by factor, and the caller has to
// reduce it.
juce::Image knobBody (const Controls::KnobShape& s, int width, int height)
{
    juce::Image body (juce::Image::ARGB, width * factor, height * factor, true, juce::SoftwareImageType());
    const juce::Point<float> c (width * 0.5f, height * 0.5f);
    {
        juce::Graphics g (body);
        g.addTransform (juce::AffineTransform::scale ((float) factor));
        const auto circle = [c] (float r) { juce::Path p; p.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r); return p; };
        // Shadows and line widths are tuned for a skirt radius of 44 and shrink or grow with it; a
        // skirt of 22 halves them.
        const float unit = s.skirt / 44.0f;

        Canvas::shadow (g, circle (s.skirt), juce::Colours::black.withAlpha (0.75f), 7.0f * unit, { 2.5f * unit, 4.0f * unit });

        // Dark skirt with a knurled edge.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3f43), c.x - s.skirt, c.y - s.skirt,
                                                 juce::Colour (0xff121415), c.x + s.skirt, c.y + s.skirt, false));
        g.fillPath (circle (s.skirt));
        // The ribs stand 3 degrees apart on the hero knob and 5 degrees apart on the others.
        const int ribs = s.hero ? 120 : 72;
        for (int i = 0; i < ribs; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * (float) i / (float) ribs;
            const auto from = c.getPointOnCircumference (s.cap + 3.0f * unit, a);
            const auto to = c.getPointOnCircumference (s.skirt - 0.6f, a);
            // Runs from 1 for a rib facing the light to 0 for the one opposite, so rib opacity
            // falls from 0.21 to 0.05 around the skirt.
            const float lit = 0.5f + 0.5f * std::cos (a - lightAngle);
            g.setColour (juce::Colours::white.withAlpha (0.05f + 0.16f * lit));
            g.drawLine ({ from, to }, 0.45f * unit);
        }
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), c.x - s.skirt, c.y - s.skirt,
                                                 juce::Colours::transparentWhite, c.x, c.y + s.skirt * 0.3f, false));
        g.strokePath (circle (s.skirt - 0.5f), juce::PathStrokeType (0.9f));

        if (s.hero)
        {
            // The anodised ring that marks the Saturation knob.
            const float r = s.cap + 9.0f;
            // The stroke is centred on r, so the ring covers cap + 6 to cap + 12, and the two dark
            // lines at 3.2 either side edge it. These sizes don't scale with unit.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5b9cc4), c.x - r, c.y - r,
                                                     juce::Colour (0xff173a52), c.x + r, c.y + r, false));
            g.strokePath (circle (r), juce::PathStrokeType (6.0f));
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.strokePath (circle (r + 3.2f), juce::PathStrokeType (0.8f));
            g.strokePath (circle (r - 3.2f), juce::PathStrokeType (0.8f));
        }

        // The cap's side wall, lit from the top left, and its shadow on the skirt.
        Canvas::shadow (g, circle (s.cap + 1.5f), juce::Colours::black.withAlpha (0.6f), 3.0f * unit, { 1.2f * unit, 2.0f * unit });
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd5dce1), c.x - s.cap, c.y - s.cap,
                                                 juce::Colour (0xff3c4246), c.x + s.cap * 0.8f, c.y + s.cap * 0.8f, false));
        g.fillPath (circle (s.cap + 1.6f * unit));
    }
    // The Graphics context above is closed by its own scope first, so its drawing is finished
    // before the pixels are accessed directly. The face covers the wall up to the cap radius and
    // leaves a thin rim of it visible.
    paintCapFace (body, c, s.cap);
    return body;
}

void drawPointer (juce::Graphics& g, juce::Point<float> c, const Controls::KnobShape& s, float angle)
{
    // At least two pixels wide at half size, in a groove one pixel wider on each side.
    const float width = juce::jmax (4.0f, s.cap * 0.11f);
    // The line begins away from the centre and stops short of the chamfer, at 30 and 88 per cent
    // of the cap radius.
    const auto inner = c.getPointOnCircumference (s.cap * 0.30f, angle);
    const auto outer = c.getPointOnCircumference (s.cap * 0.88f, angle);
    juce::Path line;
    line.startNewSubPath (inner);
    line.lineTo (outer);

    // An engraved groove, filled with white paint.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (line, juce::PathStrokeType (width + 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Canvas::Colours::iceWhite);
    g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // A small pointer mark on the skirt continues the line.
    juce::Path notch;
    notch.startNewSubPath (c.getPointOnCircumference (s.cap + 3.5f, angle));
    notch.lineTo (c.getPointOnCircumference (s.skirt - 1.5f, angle));
    g.setColour (Canvas::Colours::iceWhite.withAlpha (0.9f));
    g.strokePath (notch, juce::PathStrokeType (width * 0.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

// The strip height should be a multiple of the frame count, since the integer division drops any
// remainder. At least two frames are needed, because the position is divided by frames - 1.
juce::Image knob (int style)
{
    const auto strip = Controls::sliderStrip (style);
    const auto shape = Controls::knobShape (style);
    const int frameHeight = strip.height / strip.frames;
    const auto body = knobBody (shape, strip.width, frameHeight);
    const juce::Point<float> c (strip.width * 0.5f, frameHeight * 0.5f);

    std::vector<juce::Image> frames;
    for (int i = 0; i < strip.frames; ++i)
    {
        // A juce::Image shares its pixels when assigned, so a real copy is needed; otherwise every
        // pointer would pile up on the one body.
        auto canvas = body.createCopy();
        {
            juce::Graphics g (canvas);
            g.addTransform (juce::AffineTransform::scale ((float) factor));
            // The first frame gets position 0 and the last exactly 1; with five frames the steps
            // are 0, 0.25, 0.5, 0.75 and 1.
            drawPointer (g, c, shape, Controls::knobAngle ((float) i / (float) (strip.frames - 1)));
        }
        frames.push_back (Canvas::downsample (canvas, factor));
    }
    return Canvas::stack (frames);
}

void drawSlot (juce::Graphics& g, juce::Rectangle<float> slot)
{
    const float corner = slot.getWidth() * 0.5f;
    g.setColour (juce::Colours::white.withAlpha (0.10f));
    // The pale shape is larger by 1 and moved down by 0.8, so it shows 1.8 below the slot but only
    // 0.2 above, like light caught on the lower lip.
    g.fillRoundedRectangle (slot.expanded (1.0f).translated (0.0f, 0.8f), corner + 1.0f);
    g.setColour (juce::Colour (0xff070808));
    g.fillRoundedRectangle (slot, corner);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), slot.getX(), 0.0f,
                                             juce::Colours::transparentBlack, slot.getCentreX() + 1.0f, 0.0f, false));
    g.fillRoundedRectangle (slot, corner);
}

void drawFaderCap (juce::Graphics& g, juce::Rectangle<float> cap)
{
    Canvas::raisedKey (g, cap, 3.5f, juce::Colour (0xff4a5156), juce::Colour (0xff17191b), 3.5f);

    // Ribs across the cap, brighter on their upper edges.
    const auto ribs = cap.reduced (4.0f, 3.0f);
    // Ribs too near the middle are skipped to leave room for the centre line. On a cap 32 high
    // they start 4 from the top; those at 14.4 and 17.0 are skipped, which leaves four above and
    // four below.
    for (float y = ribs.getY() + 1.0f; y < ribs.getBottom() - 0.5f; y += 2.6f)
    {
        if (std::abs (y - cap.getCentreY()) < 2.5f)
            continue;
        g.setColour (juce::Colours::white.withAlpha (0.13f));
        g.fillRect (ribs.getX(), y, ribs.getWidth(), 0.7f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (ribs.getX(), y + 0.7f, ribs.getWidth(), 0.7f);
    }

    // The centre line.
    g.setColour (Canvas::Colours::iceWhite);
    g.fillRect (cap.getX() + 1.5f, cap.getCentreY() - 1.0f, cap.getWidth() - 3.0f, 2.0f);
}

juce::Image fader (int style)
{
    const auto strip = Controls::sliderStrip (style);
    const auto travel = Controls::faderTravel (style);
    const int frameHeight = strip.height / strip.frames;
    const float cx = strip.width * 0.5f;

    std::vector<juce::Image> frames;
    for (int i = 0; i < strip.frames; ++i)
    {
        const float p = (float) i / (float) (strip.frames - 1);
        // Position 0 puts the cap's centre at the bottom of the travel and 1 at the top. With
        // bottom 120 and top 20, the middle of three frames lands on 70.
        const float y = travel.bottom + (travel.top - travel.bottom) * p;
        frames.push_back (Canvas::render (strip.width, frameHeight, true, factor, [&] (juce::Graphics& g)
        {
            // The slot runs 6 past the cap centre's travel at both ends.
            drawSlot (g, { cx - travel.slotWidth * 0.5f, travel.top - 6.0f, travel.slotWidth, travel.bottom - travel.top + 12.0f });
            drawFaderCap (g, { cx - travel.capWidth * 0.5f, y - travel.capHeight * 0.5f, travel.capWidth, travel.capHeight });
        }));
    }
    return Canvas::stack (frames);
}

juce::Image modeSwitch()
{
    const auto strip = Controls::sliderStrip (10);
    const int frameHeight = strip.height / strip.frames;
    const float cx = strip.width * 0.5f;
    // Lever stops beside the DI, MID and SIDE hot spots, from the top.
    const float stops[] = { 40.0f, 100.0f, 160.0f };

    std::vector<juce::Image> frames;
    for (int i = 0; i < strip.frames; ++i)
    {
        // The stops are listed from the top but frame 0 is the lowest, so the index runs
        // backwards: with three frames, 160, 100, 40. More frames than stops would read outside
        // the array.
        const float y = stops[strip.frames - 1 - i];
        frames.push_back (Canvas::render (strip.width, frameHeight, true, factor, [&] (juce::Graphics& g)
        {
            // The slot spans 24 to 176, so the cap, 16 either side of its stop, ends level with it
            // at both extremes.
            drawSlot (g, { cx - 7.0f, stops[0] - 16.0f, 14.0f, stops[2] - stops[0] + 32.0f });
            drawFaderCap (g, { cx - 26.0f, y - 16.0f, 52.0f, 32.0f });
        }));
    }
    return Canvas::stack (frames);
}
} // namespace Strips
