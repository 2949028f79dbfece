#pragma once

#include "editor/ClosingBackdrop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The menu drawn inside the plug-in window, laid out in the 580 x 559 logical space and scaled
    with the window. It closes on an outside click through its backdrop, without a result.
*/
class InlineMenu : public juce::Component
{
public:
    /** Transparent cover of the whole window while the menu is open. */
    class Backdrop : public ClosingBackdrop
    {
    public:
        explicit Backdrop (InlineMenu& owner) : ClosingBackdrop ([&owner] { owner.close(); }) {}
    };

    InlineMenu();

    /** Closes the menu and its backdrop without a result. */
    void close();
    void setBackdrop (Backdrop* backdrop) noexcept { backdropComponent = backdrop; }

    /** Called with the hint of the row under the mouse (empty when none). */
    std::function<void (const juce::String&)> onHover;

private:
    Backdrop* backdropComponent = nullptr;
};
