#pragma once

#include "editor/ClosingBackdrop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The card that lists the keys and clicks of the window, shown over a blurred picture of it.
    It closes on any click, on it or outside it through its backdrop.
*/
class ModKeysCard : public juce::Component
{
public:
    /** Transparent cover of the whole window while the card is open. */
    class Backdrop : public ClosingBackdrop
    {
    public:
        explicit Backdrop (ModKeysCard& owner) : ClosingBackdrop ([&owner] { owner.close(); }) {}
    };

    ModKeysCard();

    void mouseDown (const juce::MouseEvent&) override;

    /** The card's size in logical units for an area of the given size. */
    juce::Point<int> getPreferredSize (int areaWidth, int areaHeight) const;

    /** Hides the card and its backdrop and tells the window. */
    void close();
    void setBackdrop (Backdrop* backdrop) noexcept { backdropComponent = backdrop; }

    std::function<void()> onClose;

private:
    Backdrop* backdropComponent = nullptr;
};
