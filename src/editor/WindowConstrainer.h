#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The window's own size rules, which the host, the resize corner and the Standalone's window all
    go through: its limits and aspect ratio and, given a measure of the room left on the display,
    no growth past that room (a window already past it may still shrink).
*/
class WindowConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    /** How large the window may grow while its left edge (growsLeft) or else its right one, and its
        top edge (growsTop) or else its bottom one, move. Empty: the limits alone decide.
    */
    std::function<juce::Point<int> (bool growsLeft, bool growsTop)> roomForGrowth;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    /** A top-level window's screen bounds with its native frame. */
    static juce::Rectangle<int> outerBoundsOf (const juce::Component& topLevel);

    /** Shrinks bounds to the rules' aspect ratio until they fit the room, never below the rules'
        minimum nor below the previous size; the edges that do not move stay where they were.
    */
    static void keepWithinRoom (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                juce::Point<int> room, const juce::ComponentBoundsConstrainer& rules,
                                bool growsLeft, bool growsTop);
};
