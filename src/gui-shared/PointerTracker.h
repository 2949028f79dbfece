#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Where the mouse is over a component and its children, as the mouse events JUCE delivers tell
    it. Component::getMouseXYRelative and isMouseOver ask the window system on every call (a round
    trip to the X server on Linux); this asks nothing, so a timer may read it on every tick.
    Message thread only.
*/
class PointerTracker : private juce::MouseListener
{
public:
    explicit PointerTracker (juce::Component& watched);
    ~PointerTracker() override;

    /** The mouse's last position in the watched component's coordinates, or nothing while the
        mouse is over neither it nor any of its children (a drag that began inside counts as inside).
    */
    std::optional<juce::Point<int>> getPosition() const noexcept { return position; }

    /** True when the component, or one of its children, is the one JUCE last found under the mouse. */
    static bool isUnderMouse (const juce::Component&);

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    void follow (const juce::MouseEvent&);

    juce::Component& watched;
    std::optional<juce::Point<int>> position;

    JUCE_DECLARE_NON_COPYABLE (PointerTracker)
};
