#include "editor/CornerConstrainer.h"

#include "gui-shared/WindowFit.h"

namespace
{
// How far the host's window reaches past the plug-in window's bottom-right corner: its border,
// and the native frame around it.
juce::Point<int> hostFrameBeyond (const juce::Component& window)
{
    auto* top = window.getTopLevelComponent();
    auto beyond = top->getScreenBounds().getBottomRight() - window.getScreenBounds().getBottomRight();

    if (auto* peer = top->getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            beyond += { frame->getRight(), frame->getBottom() };

    return beyond;
}
} // namespace

CornerConstrainer::CornerConstrainer (juce::Component& w, juce::ComponentBoundsConstrainer& rules)
    : window (w), windowRules (rules)
{
}

void CornerConstrainer::resizeStart()
{
    windowRules.resizeStart();
    const auto display = WindowFit::userAreaFor (window);
    room = display.getBottomRight() - window.getScreenPosition() - hostFrameBeyond (window);
}

void CornerConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                     bool isStretchingBottom, bool isStretchingRight)
{
    windowRules.checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft, isStretchingBottom,
                             isStretchingRight);

    // Growing is bounded by the room; a window already past the edge may still shrink.
    const auto allowed = juce::Point<int> { std::max (room.x, previousBounds.getWidth()), std::max (room.y, previousBounds.getHeight()) };
    const auto minimum = juce::Point<int> { windowRules.getMinimumWidth(), windowRules.getMinimumHeight() };
    const auto size = WindowFit::sizeWithinRoom ({ bounds.getWidth(), bounds.getHeight() }, allowed, minimum);
    bounds.setSize (size.x, size.y);
}
