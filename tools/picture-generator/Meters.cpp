/*
 * Paints the meter panel's pictures with JUCE. The segment meters and the gain-reduction strip are
 * film strips: a lambda paints one frame, Canvas::render runs it for each frame, and Canvas::stack
 * joins the results in index order, so the index carries the reading. A segment's place and colour
 * both follow from its number, which keeps the bar and peak strips in register. The transformer
 * and its light are separate pictures meant to lie over each other, so they share the core and
 * coil rectangles and repeat the same bracket and label positions.
 */
#include "Meters.h"

#include "Canvas.h"

namespace Meters
{
namespace
{
constexpr int factor = 4;

// Both limits are strict and apply to the level at which the segment lights. Segment 60 lights at
// about -12.2 dB and is green, 61 at -11.4 and is amber, 75 at -0.2 and still amber, 76 at +0.6,
// so the top four are red.
juce::Colour segmentColour (int k)
{
    const auto level = segmentLevel (k);
    if (level > 0.0f)
        return juce::Colour (0xffff3b2a);
    if (level > -12.0f)
        return juce::Colour (0xffffc629);
    return juce::Colour (0xff46e05a);
}

void drawSegment (juce::Graphics& g, int k, bool lit)
{
    const auto area = segment (k);
    const auto colour = segmentColour (k);
    if (lit)
    {
        // The halo reaches 1.2 above and below, less than the 1.4 gap that segment() leaves, so it
        // stops short of the neighbours.
        g.setColour (colour.withAlpha (0.25f));
        g.fillRoundedRectangle (area.expanded (1.6f, 1.2f), 2.0f);
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.5f), area.getCentreX(), area.getCentreY(),
                                                 colour, area.getX(), area.getCentreY(), true));
        g.fillRoundedRectangle (area, 0.8f);
    }
    else
    {
        g.setColour (colour.withMultipliedBrightness (0.2f).withMultipliedSaturation (0.6f));
        g.fillRoundedRectangle (area, 0.8f);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (area.withHeight (0.6f));
    }
}

// Renders frames 0 to frames - 1 in order. Preview cuts a frame out again by its index, so this
// order ties a reading to its picture.
juce::Image meterFrames (int frames, const std::function<void (juce::Graphics&, int frame)>& draw)
{
    std::vector<juce::Image> images;
    for (int i = 0; i < frames; ++i)
        images.push_back (Canvas::render (meterWidth, meterHeight, true, factor, [&] (juce::Graphics& g) { draw (g, i); }));
    return Canvas::stack (images);
}

// angle is in radians. The slot runs 0.8 r each way from the centre and so stays inside the head:
// for r = 6 it is 9.6 long and 1.92 wide.
void screw (juce::Graphics& g, juce::Point<float> c, float r, float angle)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8d979d), c.x - r, c.y - r,
                                             juce::Colour (0xff2a2f33), c.x + r, c.y + r, false));
    g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    g.setColour (juce::Colour (0xff15181a));
    const auto d = juce::Point<float> (std::cos (angle), std::sin (angle)) * (r * 0.8f);
    g.drawLine ({ c - d, c + d }, r * 0.32f);
}

// Fades a transparent picture out towards its borders, so its light ends softly inside the glass.
void fadeEdges (juce::Image& image, float distance)
{
    // The pixels are changed in place and read as PixelARGB, so the image must have an alpha
    // channel.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto edge = (float) juce::jmin (juce::jmin (x, image.getWidth() - 1 - x), juce::jmin (y, image.getHeight() - 1 - y));
            // distance is in pixels of this image and must be above zero, since it divides.
            const float t = juce::jlimit (0.0f, 1.0f, edge / distance);
            auto* p = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            // A smoothstep curve, level at both ends, so the fade shows no crease. With distance
            // 30, an edge of 0 gives 0, 15 gives 0.5, and 30 or more gives 1. The pixels are
            // premultiplied, so the colour channels shrink along with the alpha.
            p->multiplyAlpha (t * t * (3.0f - 2.0f * t));
        }
}

// The transformer's geometry in its 258 × 412 picture.
const juce::Rectangle<float> core { 44.0f, 92.0f, 170.0f, 236.0f };
// Inset by 30 on every side, so it shares the core's centre, (129, 210). transformerLight relies
// on this when it lights the core from the coil's centre.
const juce::Rectangle<float> coil { 74.0f, 122.0f, 110.0f, 176.0f };
} // namespace

// k counts upwards while y grows downwards. The 79 segments share the height between two margins
// of 4, a pitch of 362 / 79 or about 4.58, and each gives up 1.4 at its top as the gap. Segment 1
// ends at y = 366 and segment 79 starts at 5.4.
juce::Rectangle<float> segment (int k)
{
    const float pitch = (meterHeight - 8.0f) / (float) segments;
    const float bottom = meterHeight - 4.0f - pitch * (float) (k - 1);
    return { 10.0f, bottom - pitch + 1.4f, meterWidth - 20.0f, pitch - 1.4f };
}

// Spreads 63 dB evenly, about 0.8 dB a segment: k = 79 gives +3 and k = 1 about -59.2. Exactly -60
// belongs to frame 0, where nothing is lit.
float segmentLevel (int k) { return -60.0f + 63.0f * (float) k / (float) segments; }

// Frame n lights segments 1 to n, so the strip needs one frame more than there are segments: frame
// 0 is all dark, frame 79 fully lit.
juce::Image bar()
{
    return meterFrames (barFrames, [] (juce::Graphics& g, int frame)
    {
        for (int k = 1; k <= segments; ++k)
            drawSegment (g, k, k <= frame);
    });
}

// Paints a single lit segment without the dark ones, so a frame can lie over a bar frame. Frame
// 31, for example, marks segment 63; even segments are never marked.
juce::Image peak()
{
    // Frame j marks segment 1 + 2j, so frame 0 sits at the bottom and the last at the top.
    return meterFrames (peakFrames, [] (juce::Graphics& g, int frame) { drawSegment (g, 1 + 2 * frame, true); });
}

juce::Image transformer()
{
    auto image = Canvas::render (258, 412, false, factor, [] (juce::Graphics& g)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff15191c), 129.0f, 180.0f,
                                                 juce::Colour (0xff07090a), 0.0f, 412.0f, true));
        g.fillAll();

        // Lugs and leads on top.
        for (int i = 0; i < 4; ++i)
        {
            // The lugs stand at 84, 114, 144 and 174, symmetric about the middle at 129. The leads
            // lean outwards by 9, 3, 3 and 9, and their lower ends vanish under the lugs drawn
            // after them.
            const float x = 84.0f + 30.0f * (float) i;
            g.setColour (juce::Colour (0xff2a2016));
            g.drawLine (x, 36.0f, x + (float) (i - 1.5f) * 6.0f, 12.0f, 2.2f);
            g.setColour (juce::Colour (0xff4c5358));
            g.fillRoundedRectangle (x - 4.0f, 34.0f, 8.0f, 20.0f, 2.0f);
        }

        // Brackets, top and bottom, holding the core.
        for (const float y : { 56.0f, 324.0f })
        {
            Canvas::raisedKey (g, { 22.0f, y, 214.0f, 32.0f }, 3.0f, juce::Colour (0xff59636a), juce::Colour (0xff22272a), 4.0f);
            screw (g, { 36.0f, y + 16.0f }, 6.0f, 0.6f);
            screw (g, { 222.0f, y + 16.0f }, 6.0f, 2.1f);
        }

        // The laminated core.
        juce::Path corePath;
        corePath.addRectangle (core);
        Canvas::shadow (g, corePath, juce::Colours::black.withAlpha (0.85f), 8.0f, { 3.0f, 5.0f });
        for (float y = core.getY(); y < core.getBottom(); y += 2.0f)
        {
            // Alternates by stripe index: offsets 0, 2 and 4 from the core's top divide to 0, 1
            // and 2, so even, odd, even.
            const bool even = ((int) (y - core.getY()) / 2) % 2 == 0;
            g.setColour (juce::Colour (even ? 0xff3a4045 : 0xff2b3034));
            g.fillRect (core.getX(), y, core.getWidth(), 2.0f);
        }
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.12f), core.getX(), core.getY(),
                                                 juce::Colours::black.withAlpha (0.35f), core.getRight(), core.getBottom(), false));
        g.fillRect (core);

        // The coil, wound in enamelled copper, under a paper wrap with its label.
        g.setColour (juce::Colour (0xff0c0e0f));
        g.fillRect (coil.expanded (3.0f));
        // Each turn is 1 high at a pitch of 1.5, so 0.5 of the dark base shows between turns. The
        // shade swings between 0.5 and 1.
        for (float y = coil.getY(); y < coil.getBottom(); y += 1.5f)
        {
            const float shade = 0.75f + 0.25f * std::sin ((y - coil.getY()) * 0.9f);
            g.setColour (juce::Colour (0xff6a3b1f).withMultipliedBrightness (shade));
            g.fillRect (coil.getX(), y, coil.getWidth(), 1.0f);
        }
        // Round windings: dark at the sides, a soft highlight left of centre.
        juce::ColourGradient roundness (juce::Colours::black.withAlpha (0.7f), coil.getX(), 0.0f,
                                        juce::Colours::black.withAlpha (0.75f), coil.getRight(), 0.0f, false);
        // Stops are fractions of the coil's width. transformerLight puts its brightest line at the
        // same 0.38, so move the two together.
        roundness.addColour (0.3, juce::Colours::transparentBlack);
        roundness.addColour (0.38, juce::Colours::white.withAlpha (0.12f));
        roundness.addColour (0.5, juce::Colours::transparentBlack);
        g.setGradientFill (roundness);
        g.fillRect (coil);

        // Bobbin flanges above and below the windings.
        for (const float y : { coil.getY() - 7.0f, coil.getBottom() - 1.0f })
            Canvas::raisedKey (g, { coil.getX() - 8.0f, y, coil.getWidth() + 16.0f, 8.0f }, 2.0f,
                               juce::Colour (0xff3a3530), juce::Colour (0xff141210), 1.5f);

        // Bolts through the corners of the core.
        for (const float x : { core.getX() + 12.0f, core.getRight() - 12.0f })
            for (const float y : { core.getY() + 12.0f, core.getBottom() - 12.0f })
                screw (g, { x, y }, 5.0f, x * 0.03f + y * 0.01f);

        // transformerLight cuts this same rectangle out of its glow with numbers of its own, so a
        // change here must be repeated there.
        const juce::Rectangle<float> wrap (coil.getX() - 2.0f, 180.0f, coil.getWidth() + 4.0f, 60.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1d20), wrap.getX(), 0.0f,
                                                 juce::Colour (0xff2a2f33), wrap.getCentreX(), 0.0f, true));
        g.fillRect (wrap);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawRect (wrap, 0.8f);
        g.setFont (Canvas::legend (17.0f));
        g.setColour (Canvas::Colours::steelLight);
        g.drawText ("R-58Q", wrap.withTrimmedBottom (22.0f).withTrimmedTop (6.0f), juce::Justification::centred, false);
        g.setFont (Canvas::medium (9.0f).withExtraKerningFactor (0.2f));
        g.setColour (Canvas::Colours::steel);
        g.drawText ("ORVANE  600 : 600", wrap.withTrimmedTop (34.0f).withTrimmedBottom (10.0f), juce::Justification::centred, false);

        // Reflection on the glass.
        juce::Path band;
        band.startNewSubPath (0.0f, 120.0f);
        band.lineTo (140.0f, 0.0f);
        band.lineTo (210.0f, 0.0f);
        band.lineTo (0.0f, 190.0f);
        band.closeSubPath();
        g.setColour (juce::Colours::white.withAlpha (0.035f));
        g.fillPath (band);
    });
    Canvas::dither (image, 58, 1.0f);
    return image;
}

juce::Image transformerLight (juce::Colour light, bool strong)
{
    const float amount = strong ? 1.0f : 0.55f;
    auto image = Canvas::render (258, 412, true, factor, [light, amount, strong] (juce::Graphics& g)
    {
        const auto centre = coil.getCentre();

        // The glow spills into the dark case around the core and its brackets.
        {
            juce::Graphics::ScopedSaveState state (g);
            // The saved state confines these exclusions to this block; otherwise the core fill
            // below would be clipped away too.
            g.excludeClipRegion (core.toNearestInt());
            for (const float y : { 56.0f, 324.0f })
                g.excludeClipRegion (juce::Rectangle<int> (22, (int) y, 214, 32));
            g.setGradientFill (juce::ColourGradient (light.withAlpha (0.6f * amount), centre.x, centre.y,
                                                     light.withAlpha (0.0f), centre.x, centre.y + (strong ? 230.0f : 190.0f), true));
            g.fillRect (juce::Rectangle<float> (258.0f, 412.0f));
        }

        // Light from the windings catches the laminations around them and the core's edges.
        g.setGradientFill (juce::ColourGradient (light.withAlpha (0.3f * amount), centre.x, centre.y,
                                                 light.withAlpha (0.0f), centre.x, centre.y + core.getHeight() * 0.62f, true));
        g.fillRect (core);
        g.setColour (light.withAlpha (0.5f * amount));
        g.drawRect (core, 1.2f);

        // The windings glow, brightest on their rounded front, except under the label wrap.
        juce::Graphics::ScopedSaveState state (g);
        // Holds until the lambda ends, so the front highlight below spares the label as well. The
        // coil's coordinates are whole, so the casts lose nothing.
        g.excludeClipRegion (juce::Rectangle<int> ((int) coil.getX() - 2, 180, (int) coil.getWidth() + 4, 60));
        for (float y = coil.getY(); y < coil.getBottom(); y += 1.5f)
        {
            // Falls linearly from the middle to the coil's ends: y = 210 gives 1, 166 gives 0.5
            // and 122 gives 0. The alpha thus runs from 0.7 down to 0.3, times amount.
            const float nearCentre = 1.0f - std::abs (y - centre.y) / (coil.getHeight() * 0.5f);
            g.setColour (light.brighter (0.4f).withAlpha (amount * (0.3f + 0.4f * nearCentre)));
            g.fillRect (coil.getX() + 4.0f, y, coil.getWidth() - 8.0f, 0.9f);
        }
        juce::ColourGradient front (light.withAlpha (0.0f), coil.getX(), 0.0f, light.withAlpha (0.0f), coil.getRight(), 0.0f, false);
        front.addColour (0.38, (strong ? juce::Colours::white : light.brighter (0.5f)).withAlpha (0.45f * amount));
        g.setGradientFill (front);
        g.fillRect (coil);
    });
    // The spill's radius of 190 or 230 is larger than the 129 from the centre to the side, so
    // without this the glow would end in a hard line at the border.
    fadeEdges (image, 30.0f);
    return image;
}

juce::Image gainReduction()
{
    constexpr int frames = gainReductionFrames, width = 104, height = 34;
    const juce::Rectangle<float> track (31.0f, 6.0f, 47.0f, 22.0f);
    std::vector<juce::Image> images;
    for (int i = 0; i < frames; ++i)
        images.push_back (Canvas::render (width, height, true, factor, [&] (juce::Graphics& g)
        {
            const auto box = juce::Rectangle<float> ((float) width, (float) height).reduced (1.0f);
            // Lies 0.7 lower than the box that covers it next, leaving only a thin light rim along
            // the bottom.
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.fillRoundedRectangle (box.translated (0.0f, 0.7f), 4.0f);
            g.setColour (juce::Colour (0xff070809));
            g.fillRoundedRectangle (box, 4.0f);
            // 18 strip pixels are 20 units of the window: six pixels of capital height at the default width.
            g.setFont (Canvas::bold (18.0f));
            g.setColour (Canvas::Colours::steelBlue);
            g.drawText ("GR", juce::Rectangle<float> (1.0f, 0.0f, 30.0f, (float) height), juce::Justification::centred, false);
            g.drawText ("dB", juce::Rectangle<float> (79.0f, 0.0f, 24.0f, (float) height), juce::Justification::centred, false);

            g.setColour (juce::Colour (0xff15191c));
            g.fillRoundedRectangle (track, 2.0f);
            if (i > 0)
            {
                // The right edge stays put and the left one moves, so the bar grows leftwards from
                // the dB end: frame 49 covers 23.5 of the track's 47, and frame 98 fills it.
                const float w = track.getWidth() * (float) i / (float) (frames - 1);
                const auto fill = track.withLeft (track.getRight() - w);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff3c66a), 0.0f, fill.getY(),
                                                         juce::Colour (0xffa8701c), 0.0f, fill.getBottom(), false));
                g.fillRoundedRectangle (fill, 2.0f);
            }
        }));
    return Canvas::stack (images);
}
} // namespace Meters
