#pragma once

#include <juce_graphics/juce_graphics.h>

// The film strips of the controls, each at its style's size and frame count.
namespace Strips
{
    juce::Image knob (int style);
    juce::Image fader (int style);
    juce::Image modeSwitch();               // style 10: frame 0 Side (bottom) … frame 2 DI (top)
    juce::Image steppedSelector (int style); // styles 15 and 19, never shown
    juce::Image limiterDisplay (int style);  // styles 22 and 23
    juce::Image button (int style);

    // Parts shared with the faceplate and the meters.
    void drawFaderCap (juce::Graphics& g, juce::Rectangle<float> cap);
    void drawSlot (juce::Graphics& g, juce::Rectangle<float> slot);
    void drawLens (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour light, float level);
}
