#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The arithmetic of the plug-in window's size: its spaces, its aspect ratio and its limits on a
    display. Plain functions of numbers, so that every rule can be checked without a window.
*/
namespace WindowFit
{
constexpr int designWidth = 1160;
constexpr int designHeight = 1118;
constexpr int normalBase = 580;
constexpr int wideBase = 720;
constexpr int baseHeight = 559;
constexpr double normalAspect = 580.0 / 559.0;

/** Nearest integer, halves to even, as the window's single-precision sizes round. */
int roundToEven (float value) noexcept;

/** D: the design width for a window height, height / 1118 x 1160 rounded. */
int designWidthFor (int height) noexcept;

/** k: pixels per design unit. */
float childScaleFor (int height) noexcept;

/** A design-space rectangle in pixels: every coordinate times k, truncated. */
juce::Rectangle<int> designToPixels (juce::Rectangle<int> design, float childScale) noexcept;

/** The height of a width in the normal aspect, rounded. */
int heightForWidth (int width) noexcept;

/** A stored width brought within what the display's work area allows (at most 1160, at least
    290 unless the display is smaller still). `surround` is what the window that holds the plug-in
    window adds around it (a standalone application's title bar and notices): 90 % of the work
    area holds the whole window, surround included.
*/
int clampWidthToDisplay (int width, juce::Rectangle<int> userArea, juce::Point<int> surround = {}) noexcept;

/** The window's resize limits on a display for the base width (580 or 720). */
struct Limits
{
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    float maxHeightExact = 0.0f;
};
Limits resizeLimits (juce::Rectangle<int> userArea, int baseWidth, juce::Point<int> surround = {}) noexcept;

/** The size a window of the given size must take to fit new limits, or nothing when it fits. */
std::optional<juce::Point<int>> sizeForLimits (juce::Point<int> size, const Limits& limits, int baseWidth) noexcept;

/** The size a window takes when its layout changes to the given base width: its height kept and
    the width in the new aspect, or the largest size within the limits where that width passes them.
*/
juce::Point<int> sizeForBase (juce::Point<int> size, const Limits& limits, int baseWidth) noexcept;

/** A size shrunk to the aspect ratio (width / height; its own when 0) until it fits the room
    (width and height), but never below the minimum: how far a resize may grow before the window's
    edge leaves the display. A size that fits is kept as it is.
*/
juce::Point<int> sizeWithinRoom (juce::Point<int> size, juce::Point<int> room, juce::Point<int> minimum, double aspect) noexcept;

/** How large a window may grow before the window around it (`outer`, in the same coordinates)
    passes the edge of the work area, when the edges dragged are the right and bottom ones, or the
    left one (`growsLeft`) and the top one (`growsTop`); the other edges stay where they are.
*/
juce::Point<int> roomForGrowth (juce::Rectangle<int> window, juce::Rectangle<int> outer, juce::Rectangle<int> area,
                                bool growsLeft, bool growsTop) noexcept;

/** Where a window's outer bounds go so that they lie within the work area: moved no further than
    needed, and to the area's top-left corner when they are larger than the area.
*/
juce::Point<int> positionWithinArea (juce::Rectangle<int> outer, juce::Rectangle<int> area) noexcept;

/** True when a size is the one last set, within a pixel of rounding either way. */
bool isNearSize (juce::Point<int> size, juce::Point<int> lastSet) noexcept;

/** The leading decimal integer of a text, 0 when it starts with no digits or does not fit. */
int leadingInteger (const juce::String& text) noexcept;

/** The work area of the display the component is on; when it is not on screen, the display
    under the mouse, else the main display.
*/
juce::Rectangle<int> userAreaFor (const juce::Component& component);

/** Replaces the display lookup, for runs without a screen. Empty: ask the platform again. */
void overrideUserArea (std::optional<juce::Rectangle<int>> area);
} // namespace WindowFit
