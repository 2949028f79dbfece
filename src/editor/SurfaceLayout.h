#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Where every control of the strip sits in the 1160 x 1118 design space and which picture
    style draws it; the background's legends and scales are drawn for these rectangles.
*/
namespace SurfaceLayout
{
// A knob turns by horizontal and vertical drags, a fader and the routing switch by vertical ones;
// a stepped switch steps on clicks; an animation double only shows frames during a knob swap.
enum class Kind { knob, fader, switch3, stepped, display, animation, toggle, hotSpot, meter };

struct Control
{
    const char* name;
    Kind kind;
    juce::Rectangle<int> bounds; // empty for a control that is never placed
    int style;                   // slider style for knobs, faders, switches and displays; button style otherwise
    bool bound;                  // bound to the parameter of the same id
    // Buttons: blinks and momentary. Sliders: stepped and draws its own value text.
    bool firstFlag = false, secondFlag = false;
    juce::Rectangle<float> hitArea { 0.0f, 0.0f, 1.0f, 1.0f }; // fractions of the button's size
};

bool isSlider (Kind) noexcept;

/** Every control of the surface, in its order (placed or not). */
const std::vector<Control>& controls();

/** Frames of a slider style's strip, 0 for a style without a strip. */
int sliderFrameCount (int style) noexcept;

/** The placed control of a name, or nullptr. */
const Control* find (const juce::String& name);

/** A legend of a control that can hide. It is not printed on the faceplate: it is a picture of
    its own (one per text, drawn by tools/picture-generator at the size of its rectangle), which
    the surface draws only while the control shows.
*/
struct HidingLegend
{
    const char* control;
    const char* text;
    juce::Rectangle<int> bounds;
};

const std::vector<HidingLegend>& hidingLegends();

/** The meter panel and the gain-reduction meter. */
inline const juce::Rectangle<int> meterPanelBounds { 361, 165, 450, 570 };
inline const juce::Rectangle<int> gainReductionBounds { 929, 1066, 116, 38 };
inline const juce::Rectangle<int> gearBounds { 1098, 6, 60, 38 };
inline const juce::Rectangle<int> presetBarBounds { 196, 6, 656, 38 };
inline const juce::Rectangle<int> helpStripBounds { 3, 1060, 682, 58 };
} // namespace SurfaceLayout
