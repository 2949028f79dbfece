/*
 * Measures contrast by linearising each sRGB channel, weighting the three into a luminance and
 * comparing the two luminances. The two adjusting functions repeat that measurement after each
 * small change of colour.
 */
#include "gui-shared/ColourContrast.h"

#include <cmath>

namespace ColourContrast
{
namespace
{
float linear (float channel) noexcept
{
    return channel <= 0.04045f ? channel / 12.92f : std::pow ((channel + 0.055f) / 1.055f, 2.4f);
}

float relativeLuminance (juce::Colour c) noexcept
{
    return 0.2126f * linear (c.getFloatRed()) + 0.7152f * linear (c.getFloatGreen()) + 0.0722f * linear (c.getFloatBlue());
}
} // namespace

float ratio (juce::Colour a, juce::Colour b) noexcept
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    // The lighter colour goes on top, so the order of the arguments does not matter.
    return (std::max (la, lb) + 0.05f) / (std::min (la, lb) + 0.05f);
}

juce::Colour darkenedUnder (juce::Colour fill, juce::Colour text, float wanted) noexcept
{
    // Black cannot get darker, so the loop ends there even if the wanted ratio is not reached.
    for (int step = 0; step < 100 && ratio (fill, text) < wanted && fill.getBrightness() > 0.0f; ++step)
        fill = fill.darker (0.05f);
    return fill;
}

juce::Colour brightenedOver (juce::Colour text, juce::Colour fill, float wanted) noexcept
{
    // The step limit ends the search where no text can be bright enough, as on a white fill.
    for (int step = 0; step < 100 && ratio (text, fill) < wanted; ++step)
        text = text.brighter (0.05f);
    return text;
}
} // namespace ColourContrast
