#pragma once

#include "gui-shared/InlineMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A window that opens the in-window menu for the components inside it; views find it among their
    parents. The plug-in window is one. Message thread.
*/
class InlineMenuHost
{
public:
    virtual ~InlineMenuHost() = default;

    /** Opens the in-window menu at a point of the anchor component, above the help line. */
    virtual void showInlineMenu (juce::Component& anchor, juce::Point<int> point, InlineMenu::Page page,
                                 std::function<void (int)> onResult) = 0;
    virtual InlineMenu& getInlineMenu() noexcept = 0;
    /** The component the menu opens in. */
    virtual juce::Component& getMenuWindow() noexcept = 0;
};
