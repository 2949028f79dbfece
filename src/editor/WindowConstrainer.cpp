/*
 * Applies the framework's size limits to a resize first, then caps the result by the room left on
 * the display. checkBounds() works out which edges move, asks roomForGrowth for the space in that
 * direction and leaves the cut to keepWithinRoom(), which puts the fixed edges back in place.
 */
#include "editor/WindowConstrainer.h"

#include "gui-shared/WindowFit.h"

void WindowConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                     bool isStretchingBottom, bool isStretchingRight)
{
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);
    if (! roomForGrowth)
        return;

    // A stretch that moves both opposite edges counts as growing right or down.
    const auto growsLeft = isStretchingLeft && ! isStretchingRight;
    const auto growsTop = isStretchingTop && ! isStretchingBottom;
    keepWithinRoom (bounds, previousBounds, roomForGrowth (growsLeft, growsTop), *this, growsLeft, growsTop);
}

juce::Rectangle<int> WindowConstrainer::outerBoundsOf (const juce::Component& topLevel)
{
    auto outer = topLevel.getScreenBounds();

    // Without a native window, or while its frame size is unknown, the plain screen bounds are
    // returned.
    if (auto* peer = topLevel.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            outer = frame->addedTo (outer);

    return outer;
}

void WindowConstrainer::keepWithinRoom (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                        juce::Point<int> room, const juce::ComponentBoundsConstrainer& rules,
                                        bool growsLeft, bool growsTop)
{
    // The previous size counts as allowed even when it exceeds the room: with room for 900 and a
    // previous width of 1000, the window may stay at 1000 or shrink but not grow.
    const juce::Point<int> allowed { std::max (room.x, previousBounds.getWidth()), std::max (room.y, previousBounds.getHeight()) };
    const auto size = WindowFit::sizeWithinRoom ({ bounds.getWidth(), bounds.getHeight() }, allowed,
                                                 { rules.getMinimumWidth(), rules.getMinimumHeight() },
                                                 rules.getFixedAspectRatio());

    // setSize() keeps the top-left corner, so a window growing left needs its x set again: a
    // previous right edge of 1000 and a new width of 600 give x 400.
    bounds.setSize (size.x, size.y);
    if (growsLeft)
        bounds.setX (previousBounds.getRight() - size.x);
    if (growsTop)
        bounds.setY (previousBounds.getBottom() - size.y);
}
