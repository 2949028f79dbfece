#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rules of the window's resize corner: the window's own limits and aspect ratio (its
    constrainer's), and the room left on the display. A drag never takes the host window's bottom
    or right edge past the display's work area, so the window and the corner stay in reach.
*/
class CornerConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit CornerConstrainer (juce::Component& window, juce::ComponentBoundsConstrainer& windowRules);

    /** Measures the room between the window's top-left corner and the display's edges. */
    void resizeStart() override;
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    juce::Component& window;
    juce::ComponentBoundsConstrainer& windowRules;
    juce::Point<int> room;
};
