#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button of the browser's panels that the space bar presses. Every other key passes on, so
    Return, Escape and Tab reach the browser's own key handling.
*/
template <typename ButtonType>
class PanelKeyButton : public ButtonType
{
public:
    using ButtonType::ButtonType;

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getKeyCode() != juce::KeyPress::spaceKey)
            return false;

        const auto* parent = this->getParentComponent();

        if (this->isEnabled() && (parent == nullptr || parent->isEnabled()))
            this->triggerClick();

        return true;
    }
};
