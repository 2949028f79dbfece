/*
 * Chains two sets of rules for a corner drag: the window's own constrainer adjusts the bounds
 * first, then the result is held to the room measured when the drag began. resizeStart has to run
 * before checkBounds, which reads that stored room.
 */
#include "editor/CornerConstrainer.h"

#include "editor/WindowConstrainer.h"
#include "gui-shared/WindowFit.h"

CornerConstrainer::CornerConstrainer (juce::Component& w, juce::ComponentBoundsConstrainer& rules)
    : window (w), windowRules (rules)
{
}

void CornerConstrainer::resizeStart()
{
    windowRules.resizeStart();
    room = WindowFit::roomForGrowth (window.getScreenBounds(), WindowConstrainer::outerBoundsOf (*window.getTopLevelComponent()),
                                     WindowFit::userAreaFor (window), false, false);
}

void CornerConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                     bool isStretchingBottom, bool isStretchingRight)
{
    // The window's limits go first, so the room is applied to bounds they have already adjusted.
    windowRules.checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft, isStretchingBottom,
                             isStretchingRight);

    // Growing is bounded by the room; a window already past the edge may still shrink.
    WindowConstrainer::keepWithinRoom (bounds, previousBounds, room, windowRules, false, false);
}
