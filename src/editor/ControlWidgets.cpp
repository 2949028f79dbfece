#include "editor/ControlWidgets.h"

#include "presetbank/GuiSettings.h"

//==============================================================================
MToggleButton::MToggleButton (const juce::String& name)
{
    setName (name);
}

void MToggleButton::setHitArea (float left, float top, float width, float height) noexcept
{
    hitLeft = left;
    hitTop = top;
    hitWidth = width;
    hitHeight = height;
}

bool MToggleButton::hitTest (int x, int y)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto px = (float) x, py = (float) y;
    return w * hitLeft <= px && px < w * hitLeft + w * hitWidth && h * hitTop <= py && py < h * hitTop + h * hitHeight;
}

void MToggleButton::paint (juce::Graphics& g)
{
    const auto state = getState();
    getLookAndFeel().drawToggleButton (g, *this, state == buttonOver || state == buttonDown, state == buttonDown);
}

//==============================================================================
WheelSlider::WheelSlider (const juce::String& name)
    : juce::Slider (name)
{
}

void WheelSlider::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (wheel.isInertial || ! GuiSettings::wheelEnabled())
        return;

    juce::Slider::mouseWheelMove (event, wheel);
}

// A click that gives the keyboard focus to none of the components it lands on (the window, a knob,
// a click away from an open edit box) hands it to the first one that takes it: an editable value
// box, which then keeps it unseen. Under a window manager, jalv's window takes the focus at every
// click in the plug-in's window, which takes it back after the click and returns it to the
// component that held it before: that box, and not the edit box the click opened, which then takes
// no keys. So a box gives away a focus it holds outside its edit box.
void WheelSlider::focusOfChildComponentChanged (FocusChangeType)
{
    auto* box = dynamic_cast<juce::Label*> (getCurrentlyFocusedComponent());

    if (box != nullptr && box->getParentComponent() == this && ! box->isBeingEdited())
        box->giveAwayKeyboardFocus();
}

double WheelSlider::getValueFromText (const juce::String& typed)
{
    if (readTypedValue == nullptr)
        return juce::Slider::getValueFromText (typed);

    const auto text = TypedValue::withDecimalPoint (typed);
    const auto result = TypedValue::judge (text, readTypedValue (text), getRange(), getValue());
    const auto readByTheForm = result.outcome == TypedValue::Outcome::taken || result.outcome == TypedValue::Outcome::readInPart;
    const auto value = readByTheForm ? juce::Slider::getValueFromText (text) : result.value;

    if (onTypedValueJudged != nullptr)
        onTypedValueJudged (result, typed);
    return value;
}

//==============================================================================
// The range's own mapping (its remap functions, or its skew, symmetric or not) mirrored.
double Slider_reverse::proportionOfLengthToValue (double proportion)
{
    return juce::Slider::proportionOfLengthToValue (juce::jlimit (0.0, 1.0, 1.0 - proportion));
}

double Slider_reverse::valueToProportionOfLength (double value)
{
    return 1.0 - juce::jlimit (0.0, 1.0, juce::Slider::valueToProportionOfLength (value));
}
