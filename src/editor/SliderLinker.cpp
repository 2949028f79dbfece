/*
 * Moves one gain slider while the user drags the other with the link keys held, reckoning in
 * decibels. mouseDown() records which slider is pressed and where both stand, sliderValueChanged()
 * places the partner from those starting points, and mouseUp() ends the gesture. Both values are
 * also remembered after each change, so that a key pressed mid-drag can take up the link there.
 */
#include "editor/SliderLinker.h"

namespace
{
constexpr double floorDb = -100.0;

struct LinkKeys
{
    bool opposite, same;
};

LinkKeys currentLinkKeys() noexcept
{
    // The keyboard is read live because a slider's change callback carries no mouse event.
    const auto keys = juce::ModifierKeys::currentModifiers;
    const auto shiftOnly = keys.isShiftDown() && ! keys.isCtrlDown();
    return { shiftOnly && ! keys.isAltDown(), shiftOnly && keys.isAltDown() };
}
} // namespace

double SliderLinker::toDecibels (double gain) noexcept
{
    // A gain of 0.1 gives -20 dB. Zero and negative gains have no usable logarithm and land on the
    // floor, which toGain() turns back into 0.
    return gain > 0.0 ? juce::jmax (20.0 * std::log10 (gain), floorDb) : floorDb;
}

double SliderLinker::toGain (double decibels) noexcept
{
    return decibels > floorDb ? std::pow (10.0, decibels / 20.0) : 0.0;
}

SliderLinker::SliderLinker (juce::Slider& a, juce::Slider& b)
    : sliderA (&a), sliderB (&b)
{
    b.addListener (this);
    a.addListener (this);
    a.addMouseListener (this, true);
    b.addMouseListener (this, true);
    rememberPositions();
}

SliderLinker::~SliderLinker()
{
    for (auto* slider : { sliderA.getComponent(), sliderB.getComponent() })
    {
        if (slider != nullptr)
        {
            slider->removeListener (this);
            slider->removeMouseListener (this);
        }
    }

    // A drag cut short by destruction still reports its end, so the receiver is not left in the
    // linked state.
    if (dragActive && onLinkedDrag != nullptr)
        onLinkedDrag (false);
}

int SliderLinker::sideOf (const juce::Component* component) const noexcept
{
    if (component == sliderA.getComponent())
        return 0;
    return component == sliderB.getComponent() ? 1 : -1;
}

void SliderLinker::takeStartValues() noexcept
{
    startA = toDecibels (sliderA->getValue());
    startB = toDecibels (sliderB->getValue());
}

void SliderLinker::mouseDown (const juce::MouseEvent& event)
{
    if (sliderA == nullptr || sliderB == nullptr)
        return;

    const auto keys = juce::ModifierKeys::currentModifiers;
    if (keys.isShiftDown() && ! keys.isCtrlDown())
    {
        takeStartValues();
        if (! dragActive && onLinkedDrag != nullptr)
        {
            dragActive = true;
            onLinkedDrag (true);
        }
    }

    rememberPositions();
    dragged = sideOf (event.eventComponent) == 1 ? 1 : 0;
    // Only a press on the knob itself starts a gesture; a click into its value box types a value.
    gestureSide = sideOf (event.eventComponent);
}

void SliderLinker::mouseUp (const juce::MouseEvent&)
{
    gestureSide = -1;

    if (dragActive)
    {
        dragActive = false;
        if (onLinkedDrag != nullptr)
            onLinkedDrag (false);
    }
}

void SliderLinker::sliderValueChanged (juce::Slider* slider)
{
    if (sliderA == nullptr || sliderB == nullptr)
        return;

    const auto side = sideOf (slider);
    const auto keys = currentLinkKeys();
    const auto passOn = ! (ignoreChange != nullptr && ignoreChange());

    // Keys pressed or let go mid-drag take up the link from where both stood before this step,
    // so neither this step nor the partner jumps.
    if (passOn && (keys.opposite != lastOpposite || keys.same != lastSame))
    {
        // The moved slider already holds its new value, so its start is the remembered one; the
        // partner has not moved and is read directly.
        startA = toDecibels (side == 0 ? previousA : sliderA->getValue());
        startB = toDecibels (side == 1 ? previousB : sliderB->getValue());
        if (side >= 0)
            dragged = side;
        lastOpposite = keys.opposite;
        lastSame = keys.same;
    }

    if (passOn && (keys.opposite || keys.same) && side >= 0 && side == dragged && side == gestureSide)
    {
        // Measured from the start, not the last step, so a partner stopped at the end of its range
        // returns in step when the drag turns back.
        const auto delta = toDecibels (slider->getValue()) - (side == 0 ? startA : startB);
        const auto partnerStart = side == 0 ? startB : startA;
        auto& partner = side == 0 ? *sliderB : *sliderA;
        // With A going from 1.0 to 0.5 (-6 dB), a partner at 1.0 goes to about 2.0, or to 0.5 with
        // the same-way keys. The call re-enters this method for the partner, whose side is not the
        // dragged one, so it goes no further.
        partner.setValue (toGain (keys.opposite ? partnerStart - delta : partnerStart + delta), juce::sendNotificationSync);
    }

    rememberPositions();
}

void SliderLinker::rememberPositions() noexcept
{
    // Both sliders must exist here; the callers make sure of it.
    previousA = sliderA->getValue();
    previousB = sliderB->getValue();
}
