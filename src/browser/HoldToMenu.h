#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** Turns a long press on a list into a right click, so that the lists' context menus also open on
    touch screens and pens: a left press held for a second without moving 7 pixels is delivered
    to the callback again, marked as a right-button press. Message thread only.
*/
class HoldToMenu : public juce::MouseListener,
                   private juce::Timer
{
public:
    static constexpr int holdMs = 1000;
    static constexpr int cancelDistance = 7;

    std::function<void (const juce::MouseEvent&)> onHold;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** True when the press that went down at pressTime was already delivered as a right click. */
    bool hasDelivered (juce::Time pressTime) const noexcept { return fired && pressTime == firedPressTime; }
    bool isPending() const noexcept { return pending; }

    /** The hold time has passed: delivers the pending press. */
    void timerCallback() override;

private:
    void cancel();

    std::optional<juce::MouseEvent> press;
    bool pending = false;
    bool fired = false;
    juce::Time firedPressTime;
};
