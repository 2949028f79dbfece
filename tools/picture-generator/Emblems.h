#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The About window's logo and the signal-path diagram.
namespace Emblems
{
    // 348 × 400 with alpha, drawn by the About window stretched into a square, so it is drawn
    // stretched by 400/348 here.
    juce::Image logo();

    // What the diagram shows of a setting: a parameter's value and its text by id, and the eco mode.
    struct Settings
    {
        std::function<float (const juce::String& id)> value;
        std::function<juce::String (const juce::String& id)> text;
        int ecoMode;
    };

    // 2600 × 1420: the stages in the order the engine runs them, as the settings have them.
    juce::Image signalPath (const Settings&);
}
