#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A transparent cover of the window behind an overlay that closes on an outside click: its
    mouse-down closes the overlay without a result.
*/
class ClosingBackdrop : public juce::Component
{
public:
    explicit ClosingBackdrop (std::function<void()> closeOverlay) : close (std::move (closeOverlay))
    {
        setVisible (false);
    }

    void mouseDown (const juce::MouseEvent&) override { close(); }

private:
    std::function<void()> close;
};
