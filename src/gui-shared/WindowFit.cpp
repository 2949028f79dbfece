/*
 * Works out window sizes and positions from plain numbers; only userAreaFor asks the platform, for
 * the work area the other functions take as input. roomFor turns that area into the space a window
 * may fill, and both clampWidthToDisplay and resizeLimits start from it. The limits then go to
 * sizeForLimits, directly or through sizeForBase. An override set with overrideUserArea is shared
 * state that replaces the display lookup for every caller.
 */
#include "gui-shared/WindowFit.h"

#include <charconv>
#include <cmath>

namespace WindowFit
{
namespace
{
std::optional<juce::Rectangle<int>>& userAreaOverride()
{
    static std::optional<juce::Rectangle<int>> area;
    return area;
}

// Used when the platform reports no display at all, so that the window still gets a size.
const juce::Rectangle<int> areaWithoutDisplay { 0, 0, 1920, 1080 };

// The share of the work area that the whole window, the holder's surround included, may take.
juce::Point<float> roomFor (juce::Rectangle<int> userArea, juce::Point<int> surround) noexcept
{
    // A 1920 x 1080 area with a surround of 0 x 30 leaves 1728 x 942. A negative surround counts
    // as 0, and the room never goes below 0.
    return { std::max (0.0f, 0.9f * (float) userArea.getWidth() - (float) std::max (0, surround.x)),
             std::max (0.0f, 0.9f * (float) userArea.getHeight() - (float) std::max (0, surround.y)) };
}

// Visible within a window on the screen. Component::isShowing also asks the window system whether
// the window is minimised, a round trip to the X server that a timer must not make on every tick.
bool isOnScreen (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return component.getPeer() != nullptr;
}
} // namespace

int roundToEven (float value) noexcept
{
    // With the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    return (int) std::nearbyint (value);
}

int designWidthFor (int height) noexcept
{
    return roundToEven ((float) height / (float) designHeight * (float) designWidth);
}

float childScaleFor (int height) noexcept
{
    return (float) height / (float) designHeight;
}

juce::Rectangle<int> designToPixels (juce::Rectangle<int> design, float k) noexcept
{
    // Position and size are truncated separately, so the right edge can fall short of the scaled
    // one: at k = 0.5, x 3 and width 3 give 1 and 1, an edge at 2 rather than 3.
    return { (int) (k * (float) design.getX()), (int) (k * (float) design.getY()),
             (int) (k * (float) design.getWidth()), (int) (k * (float) design.getHeight()) };
}

int heightForWidth (int width) noexcept
{
    return juce::roundToInt ((double) width * baseHeight / normalBase);
}

int clampWidthToDisplay (int width, juce::Rectangle<int> userArea, juce::Point<int> surround) noexcept
{
    const auto room = roomFor (userArea, surround);
    // The room's height expressed as a width in the normal aspect, so that one minimum covers both
    // axes: 972 high allows 1009 wide.
    const auto byHeight = roundToEven (room.y * (float) normalBase / (float) baseHeight);
    const auto byWidth = roundToEven (room.x);
    const auto maximum = std::min ({ byHeight, byWidth, designWidth });
    // On a display too small for 290 the minimum drops to the maximum, so the range never turns
    // inside out.
    const auto minimum = std::min (maximum, normalBase / 2);
    return juce::jlimit (minimum, std::max (minimum, maximum), width);
}

Limits resizeLimits (juce::Rectangle<int> userArea, int baseWidth, juce::Point<int> surround) noexcept
{
    const auto room = roomFor (userArea, surround);
    Limits limits;
    // Width and height are limited separately here; sizeForLimits brings the aspect in. A 1920 x
    // 1080 area without surround and base 580 give widths 290 to 1160 and heights 279 to 972.
    limits.maxHeightExact = std::min ((float) designHeight, room.y);
    limits.maxHeight = (int) limits.maxHeightExact;
    limits.minHeight = (int) std::min (limits.maxHeightExact, 279.5f);
    limits.maxWidth = (int) std::min ((float) (2 * baseWidth), room.x);
    limits.minWidth = (int) std::min ((float) limits.maxWidth, (float) baseWidth / 2.0f);
    return limits;
}

std::optional<juce::Point<int>> sizeForLimits (juce::Point<int> size, const Limits& limits, int baseWidth) noexcept
{
    if (size.x < 1)
        return {};

    const auto heightAtMaxWidth = (int) ((float) limits.maxWidth * (float) baseHeight / (float) baseWidth);

    // Width decides only if the height that goes with it fits. With limits of 900 x 972 and base
    // 580, a wider window becomes 900 x 867.
    if (size.x > limits.maxWidth && heightAtMaxWidth <= limits.maxHeight)
        return juce::Point<int> { limits.maxWidth, heightAtMaxWidth };

    if (size.x <= limits.maxWidth && size.y <= limits.maxHeight)
        return {};

    // Otherwise height decides: with limits of 1160 x 972 and base 580, 1200 x 1156 becomes 1008 x
    // 972. Only the maximums are checked, not the minimums.
    return juce::Point<int> { (int) ((float) baseWidth * (float) limits.maxHeight / (float) baseHeight),
                              limits.maxHeight };
}

juce::Point<int> sizeForBase (juce::Point<int> size, const Limits& limits, int baseWidth) noexcept
{
    // Going from base 580 to 720, 580 x 559 becomes 720 x 559 before the limits are applied.
    const juce::Point<int> inNewAspect { juce::roundToInt ((double) size.y * baseWidth / baseHeight), size.y };
    return sizeForLimits (inNewAspect, limits, baseWidth).value_or (inNewAspect);
}

juce::Point<int> sizeWithinRoom (juce::Point<int> size, juce::Point<int> room, juce::Point<int> minimum, double aspect) noexcept
{
    if (size.x <= 0 || size.y <= 0 || (size.x <= room.x && size.y <= room.y))
        return size;
    if (aspect <= 0.0)
        aspect = (double) size.x / size.y;

    // The widest width whose height, rounded as the window rounds it, still fits the room.
    const auto widestForRoomHeight = (int) std::ceil ((room.y + 0.5) * aspect) - 1;
    // A height rounds up from .5, so the width must stay strictly below (room.y + 0.5) x aspect.
    // For 500 high at 580 / 559 that is 519.3: 519 gives 500, while 520 would give 501. The
    // minimum is applied last and so wins over the room.
    const auto width = std::max (std::min ({ size.x, room.x, widestForRoomHeight }), minimum.x);
    const juce::Point<int> fitted { width, juce::roundToInt (width / aspect) };
    return fitted.y < minimum.y ? juce::Point<int> { juce::roundToInt (minimum.y * aspect), minimum.y } : fitted;
}

juce::Point<int> roomForGrowth (juce::Rectangle<int> window, juce::Rectangle<int> outer, juce::Rectangle<int> area,
                                bool growsLeft, bool growsTop) noexcept
{
    // The frame's thickness on each side, taken to stay the same as the window grows. With a
    // window starting at x = 100, 20 beyond its right edge and an area ending at 1000, it may grow
    // to 880 wide.
    const auto before = window.getTopLeft() - outer.getTopLeft();
    const auto beyond = outer.getBottomRight() - window.getBottomRight();
    return { growsLeft ? window.getRight() - area.getX() - before.x : area.getRight() - beyond.x - window.getX(),
             growsTop ? window.getBottom() - area.getY() - before.y : area.getBottom() - beyond.y - window.getY() };
}

juce::Point<int> positionWithinArea (juce::Rectangle<int> outer, juce::Rectangle<int> area) noexcept
{
    // std::max keeps the upper bound from dropping below the lower one when the outer bounds
    // exceed the area.
    return { juce::jlimit (area.getX(), std::max (area.getX(), area.getRight() - outer.getWidth()), outer.getX()),
             juce::jlimit (area.getY(), std::max (area.getY(), area.getBottom() - outer.getHeight()), outer.getY()) };
}

bool isNearSize (juce::Point<int> size, juce::Point<int> lastSet) noexcept
{
    const auto lastHeight = std::max (1, lastSet.y);
    // One pixel of height is worth width / height pixels of width, so the tolerance follows the
    // aspect: 580 x 559 allows 3 in width and 2 in height.
    const auto widthTolerance = (int) std::ceil ((double) lastSet.x / lastHeight) + 1;
    const auto heightTolerance = (int) std::ceil ((double) lastHeight / std::max (1, lastSet.x)) + 1;
    return std::abs (size.x - lastSet.x) <= widthTolerance && std::abs (size.y - lastSet.y) <= heightTolerance;
}

int leadingInteger (const juce::String& text) noexcept
{
    const auto utf8 = text.toStdString();
    int value = 0;
    // Stops at the first non-digit, so "580px" gives 580. A minus sign is accepted, but leading
    // spaces or a plus sign are an error and give 0.
    const auto [end, error] = std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);
    juce::ignoreUnused (end);
    return error == std::errc() ? value : 0;
}

juce::Rectangle<int> userAreaFor (const juce::Component& component)
{
    if (const auto& area = userAreaOverride())
        return *area;

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const juce::Displays::Display* display = nullptr;

    // A hidden or empty component has no useful place on the screen, so the lookup moves on to the
    // mouse.
    if (isOnScreen (component) && ! component.getBounds().isEmpty())
        display = displays.getDisplayForRect (component.getScreenBounds());

    if (display == nullptr)
        display = displays.getDisplayForPoint (juce::Desktop::getMousePosition());

    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    return display != nullptr ? display->userArea : areaWithoutDisplay;
}

void overrideUserArea (std::optional<juce::Rectangle<int>> area)
{
    userAreaOverride() = area;
}
} // namespace WindowFit
