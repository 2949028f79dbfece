/*
 * Keeps a copy of a left press, waits out the hold time on a timer and then hands the copy to
 * onHold with the right-button flag added. mouseDown arms the wait; a release, a drag that goes
 * too far or a new press disarms it through cancel. The record of the delivered press outlives the
 * release, so hasDelivered can still answer for it afterwards.
 */
#include "browser/HoldToMenu.h"

namespace
{
bool isOnScrollBar (const juce::Component* component)
{
    for (; component != nullptr; component = component->getParentComponent())
        if (dynamic_cast<const juce::ScrollBar*> (component) != nullptr)
            return true;

    return false;
}
} // namespace

void HoldToMenu::mouseDown (const juce::MouseEvent& event)
{
    cancel();

    if (! event.mods.isLeftButtonDown() || event.mods.isRightButtonDown() || isOnScrollBar (event.eventComponent))
        return;

    press.emplace (event);
    pending = true;
    startTimer (holdMs);
}

void HoldToMenu::mouseDrag (const juce::MouseEvent& event)
{
    if (juce::roundToInt (event.getDistanceFromDragStart()) >= cancelDistance)
        cancel();
}

void HoldToMenu::mouseUp (const juce::MouseEvent&)
{
    cancel();
}

void HoldToMenu::cancel()
{
    stopTimer();
    pending = false;
}

void HoldToMenu::timerCallback()
{
    // A juce::Timer repeats until it is stopped, so stopping first limits a hold to one delivery.
    stopTimer();

    if (! pending || ! press.has_value())
        return;

    const auto& held = *press;
    const juce::MouseEvent asRightClick (held.source, held.position, held.mods.withFlags (juce::ModifierKeys::rightButtonModifier),
                                         held.pressure, held.orientation, held.rotation, held.tiltX, held.tiltY,
                                         held.eventComponent, held.originalComponent, held.eventTime,
                                         held.mouseDownPosition, held.mouseDownTime, held.getNumberOfClicks(), false);
    // Recorded before the callback runs, so hasDelivered already answers true inside onHold.
    fired = true;
    firedPressTime = held.mouseDownTime;
    pending = false;

    if (onHold)
        onHold (asRightClick);
}
