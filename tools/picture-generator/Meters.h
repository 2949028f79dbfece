#pragma once

#include <juce_graphics/juce_graphics.h>

// The meter panel's pictures: segment meters, the transformer and its lit overlays, and the
// limiter's gain-reduction strip.
namespace Meters
{
    constexpr int barFrames = 80, peakFrames = 40, gainReductionFrames = 99, segments = barFrames - 1;
    constexpr int meterWidth = 46, meterHeight = 370;

    // Segment k (1 = bottom … segments = top) in a meter frame.
    juce::Rectangle<float> segment (int k);
    // The level in dB at which segment k lights: frame = round((dB + 60) / 63 × 79).
    float segmentLevel (int k);

    juce::Image bar();
    juce::Image peak();
    juce::Image transformer();
    juce::Image transformerLight (juce::Colour light, bool strong);
    juce::Image gainReduction();
}
