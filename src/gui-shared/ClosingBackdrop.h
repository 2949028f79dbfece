#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A transparent cover behind an overlay that closes on an outside click: every mouse-down on it
    calls onClick, which closes the overlay without a result. It paints nothing.
*/
class ClosingBackdrop : public juce::Component
{
public:
    ClosingBackdrop() { setVisible (false); }

    void mouseDown (const juce::MouseEvent&) override
    {
        if (onClick)
            onClick();
    }

    std::function<void()> onClick;
};
