#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Where every control of the strip sits in the 1160 x 1118 design space and which picture
    style draws it; the background's legends and scales are drawn for these rectangles.
*/
namespace SurfaceLayout
{
enum class Kind { knob, fader, switch3, display, toggle, hotSpot, meter };

struct Control
{
    const char* name;
    Kind kind;
    juce::Rectangle<int> bounds;
    int style;             // slider style for knobs, faders, switches and displays; button style otherwise
    bool bound;            // bound to the parameter of the same id
};

/** Every placed control, in the surface's order. */
const std::vector<Control>& controls();

/** Frames of a slider style's strip, 0 for a style without a strip. */
int sliderFrameCount (int style) noexcept;

/** The placed control of a name, or nullptr. */
const Control* find (const juce::String& name);

/** The meter panel and the gain-reduction meter. */
inline const juce::Rectangle<int> meterPanelBounds { 361, 165, 450, 570 };
inline const juce::Rectangle<int> gainReductionBounds { 929, 1066, 116, 38 };
inline const juce::Rectangle<int> gearBounds { 1098, 6, 60, 38 };
inline const juce::Rectangle<int> presetBarBounds { 196, 6, 656, 38 };
inline const juce::Rectangle<int> helpStripBounds { 3, 1060, 682, 58 };
} // namespace SurfaceLayout
