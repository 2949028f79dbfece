#pragma once

#include "Controls.h"

#include <juce_graphics/juce_graphics.h>

// The window's faceplate: the background with every legend and scale, the two alternative
// low-pass scales, and the badge drawn over everything.
namespace Faceplate
{
    constexpr int width = 1160, height = 1118;

    // The background; its low-pass scale follows laws.at ("dilp").
    juce::Image background (const Controls::Laws& laws);

    // Transparent except an opaque patch of the background around the low-pass knob, drawn with
    // the scale of laws.at ("dilp").
    juce::Image lowPassScale (const Controls::Laws& laws);

    // A legend of a control that can hide, as its own transparent picture of the given size in
    // design units: the editor draws it only while the control shows (SurfaceLayout::hidingLegends).
    juce::Image hidingLegendPiece (const juce::String& text, juce::Point<int> size);

    // 1160 × 1060, drawn stretched to 1160 × 1118: the badge is drawn squeezed to match.
    juce::Image topBadge();
}
