/*
 * Paints the plate in two passes: first flat colours and gradients for the header band, its
 * dividing lines and the footer well, then a faint brushing over everything. Band positions are
 * design heights times the unit, so they scale with the window. The brushing comes last because it
 * shifts the pixels already there.
 */
#include "editor/SidePlate.h"

#include "gui-shared/GuiPalette.h"

#include <cmath>

namespace SidePlate
{
namespace
{
// Design heights of the faceplate picture's bands, and their colours.
constexpr float headerBottom = 50.0f, footerTop = 1058.0f;
const juce::Colour headerTop { 0xff1b1c1d }, headerFoot { 0xff151617 }, footerWell { 0xff151617 };

// Vertical brushing as on the faceplate: every column its own slight shade, drifting slowly down.
void brush (juce::Image& image, float unit)
{
    // The fixed seed repeats the same sequence on every call, so a redrawn plate does not change
    // its grain.
    juce::Random random (1118);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto depth = (random.nextFloat() - 0.5f) * 4.5f;
        // Dividing by the unit keeps the drift the same length in design heights: a rate of 0.01
        // per pixel at unit 1 becomes 0.005 at unit 2. The lower limit prevents a division by
        // zero.
        const auto rate = (0.004f + random.nextFloat() * 0.01f) / juce::jmax (unit, 0.01f);
        const auto phase = random.nextFloat() * juce::MathConstants<float>::twoPi;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            // The depth lies within 2.25 either way and its factor between 0.2 and 1, so a channel
            // moves by at most 2 steps.
            const auto shade = juce::roundToInt (depth * (0.6f + 0.4f * std::sin ((float) y * rate + phase)));
            const auto c = pixels.getPixelColour (x, y);
            const auto shift = [shade] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) v + shade); };
            pixels.setPixelColour (x, y, juce::Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue())));
        }
    }
}
} // namespace

juce::Image draw (int width, int height, float unit)
{
    if (width <= 0 || height <= 0)
        return {};

    juce::Image plate (juce::Image::RGB, width, height, false);
    {
        // The inner scope ends the drawing before brush reads the pixels back.
        juce::Graphics g (plate);
        g.fillAll (GuiPalette::get()[0]);

        const auto w = (float) width;
        g.setGradientFill (juce::ColourGradient (headerTop, 0.0f, 0.0f, headerFoot, 0.0f, headerBottom * unit, false));
        g.fillRect (0.0f, 0.0f, w, headerBottom * unit);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (0.0f, headerBottom * unit, w, unit);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (0.0f, (headerBottom + 1.0f) * unit, w, unit);

        const auto well = juce::Rectangle<float> (0.0f, footerTop * unit, w, (float) height - footerTop * unit);
        g.setColour (footerWell);
        g.fillRect (well);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0.0f, well.getY(),
                                                 juce::Colours::transparentBlack, 0.0f, well.getY() + 6.0f * unit, false));
        g.fillRect (well.withHeight (6.0f * unit));
    }
    brush (plate, unit);
    return plate;
}
} // namespace SidePlate
