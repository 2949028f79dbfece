#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Couples two gain sliders for a Shift-drag: with Shift the partner moves against the dragged
    slider by the same number of decibels (the level stays), with Shift+Alt it moves with it; Ctrl
    turns the link off. The partner follows only the user's own mouse gesture on a slider: values
    set by a preset load, an A/B switch, the host or the value box never move it.

    Message thread only. Never shown: it is the two sliders' mouse listener.
*/
class SliderLinker : public juce::Component,
                     public juce::Slider::Listener
{
public:
    SliderLinker (juce::Slider& sliderA, juce::Slider& sliderB);
    ~SliderLinker() override;

    void sliderValueChanged (juce::Slider*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Told true when a linked drag starts and false when it ends. */
    std::function<void (bool)> onLinkedDrag;
    /** While it returns true, value changes are not passed on (gain compensation writing). */
    std::function<bool()> ignoreChange;

    static double toDecibels (double gain) noexcept;
    static double toGain (double decibels) noexcept;

private:
    void takeStartValues() noexcept;
    void rememberPositions() noexcept;
    int sideOf (const juce::Component*) const noexcept;

    juce::Component::SafePointer<juce::Slider> sliderA, sliderB;
    double startA = 0.0, startB = 0.0;
    double previousA = 0.0, previousB = 0.0; // both values after the last change seen
    int dragged = 0;
    int gestureSide = -1; // the slider under the user's mouse button, -1 when none
    bool lastOpposite = false, lastSame = false;
    bool dragActive = false;
};
