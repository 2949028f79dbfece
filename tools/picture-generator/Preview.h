#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

// A full-window picture as the editor will draw it: background, badge and one frame of every
// control at its place, for looking at the pictures together.
namespace Preview
{
    struct Pictures
    {
        juce::Image background, lowPassScale, topBadge, transformer, transformerLight, meterBar, meterPeak,
                    gainReduction, threshold, release;
        std::map<int, juce::Image> sliderStrips, buttonStrips;
    };

    // values: a slider's position 0…1 by name, a button's state (on above 0.5), the mode switch's 0, 1 or 2.
    juce::Image compose (const Pictures& pictures, const std::map<juce::String, float>& values);
}
