#pragma once

#include "editor/TypedValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A toggle that takes clicks only inside a part of its area, given as fractions of its size, so
    an LED drawn in the middle of a larger picture is not switched by a click on its frame.
*/
class MToggleButton : public juce::ToggleButton
{
public:
    explicit MToggleButton (const juce::String& name);

    void setHitArea (float left, float top, float width, float height) noexcept;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

private:
    float hitLeft = 0.0f, hitTop = 0.0f, hitWidth = 1.0f, hitHeight = 1.0f;
};

/** A slider that ignores the mouse wheel while the user has switched the wheel off, and never
    reacts to momentum scrolling, so a trackpad flick does not keep turning a knob.

    A value typed into its box that holds no number leaves it where it is, and one beyond its
    range takes the nearer end, once its owner has given it the parameter's reading of texts; a
    comma between figures may stand for the decimal point.

    Its value box holds the keyboard focus only through the edit box a click opens in it.
*/
class WheelSlider : public juce::Slider
{
public:
    explicit WheelSlider (const juce::String& name);

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    double getValueFromText (const juce::String&) override;
    void focusOfChildComponentChanged (FocusChangeType) override;

    /** The parameter's reading of a typed text, before any limit (NaN for no number). */
    std::function<double (const juce::String&)> readTypedValue;
    /** Told what became of every typed text: the result and what was typed. */
    std::function<void (const TypedValue::Result&, const juce::String&)> onTypedValueJudged;
};

/** A slider whose position runs the other way: the range's start sits at the far end of the drag,
    so the routing switch shows DI at the top.
*/
class Slider_reverse : public WheelSlider
{
public:
    using WheelSlider::WheelSlider;

    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;
};
