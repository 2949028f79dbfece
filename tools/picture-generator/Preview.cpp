/*
 * Assembles one still picture of the whole window from finished pictures and strips. compose
 * paints from back to front: background, optional scale and badge, then one frame for each control
 * that Controls::placements lists, then the meter panel and limiter displays at fixed sample
 * readings. Control values pick the frames, which frameOf cuts out of the strips.
 */
#include "Preview.h"

#include "Controls.h"
#include "Meters.h"

namespace Preview
{
namespace
{
// Clamps the index, so a value out of range shows the first or last frame. The result shares its
// pixels with the strip.
juce::Image frameOf (const juce::Image& strip, int frames, int index)
{
    const int height = strip.getHeight() / frames;
    return strip.getClippedImage ({ 0, juce::jlimit (0, frames - 1, index) * height, strip.getWidth(), height });
}

void drawScaled (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
}
} // namespace

juce::Image compose (const Pictures& pictures, const std::map<juce::String, float>& values)
{
    juce::Image window (juce::Image::RGB, 1160, 1118, true, juce::SoftwareImageType());
    juce::Graphics g (window);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageAt (pictures.background, 0, 0);
    if (pictures.lowPassScale.isValid())
        g.drawImageAt (pictures.lowPassScale, 0, 0);
    drawScaled (g, pictures.topBadge, { 0.0f, 0.0f, 1160.0f, 1118.0f });

    // A name missing from the map counts as 0.
    const auto value = [&values] (const char* name) { const auto it = values.find (name); return it == values.end() ? 0.0f : it->second; };

    for (const auto& p : Controls::placements())
    {
        if (p.kind == Controls::Kind::button)
        {
            // at() throws if the style has no strip, so each placed style needs one.
            const auto& strip = pictures.buttonStrips.at (p.style);
            drawScaled (g, frameOf (strip, 2, value (p.name) > 0.5f ? 1 : 0), p.bounds);
            continue;
        }
        const auto size = Controls::sliderStrip (p.style);
        // The switch runs backwards: in a three-frame strip, value 0 gives frame 2, 1 gives frame
        // 1 and 2 gives frame 0.
        const float position = p.kind == Controls::Kind::switch3 ? 1.0f - value (p.name) / 2.0f : value (p.name);
        const int index = juce::roundToInt (position * (float) (size.frames - 1));
        // Takes the height from the frame's proportions, not from the bounds.
        const float height = p.bounds.getWidth() * (float) (size.height / size.frames) / (float) size.width;
        drawScaled (g, frameOf (pictures.sliderStrips.at (p.style), size.frames, index), p.bounds.withHeight (height));
    }

    // The meter panel in action, and the limiter's displays.
    drawScaled (g, pictures.transformer, { 457.0f, 215.0f, 258.0f, 412.0f });
    g.setOpacity (0.8f);
    drawScaled (g, pictures.transformerLight, { 457.0f, 215.0f, 258.0f, 412.0f });
    // The opacity would otherwise dim the meters below too.
    g.setOpacity (1.0f);
    for (const float x : { 376.0f, 750.0f })
    {
        drawScaled (g, frameOf (pictures.meterBar, Meters::barFrames, x < 500.0f ? 58 : 66), { x, 250.0f, 46.0f, 370.0f });
        drawScaled (g, frameOf (pictures.meterPeak, Meters::peakFrames, x < 500.0f ? 31 : 35), { x, 250.0f, 46.0f, 370.0f });
    }
    drawScaled (g, frameOf (pictures.threshold, 101, 30), { 689.0f, 1066.0f, 116.0f, 116.0f * 34.0f / 104.0f });
    drawScaled (g, frameOf (pictures.release, 101, 45), { 809.0f, 1066.0f, 116.0f, 116.0f * 34.0f / 104.0f });
    drawScaled (g, frameOf (pictures.gainReduction, 99, 40), { 929.0f, 1066.0f, 116.0f, 38.0f });
    return window;
}
} // namespace Preview
