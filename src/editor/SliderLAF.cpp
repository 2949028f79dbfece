/*
 * Draws a slider as one frame of a film strip and runs its value box. attach() makes this object a
 * mouse, key and value listener of the slider, which in turn asks it for the box, the layout and
 * the painting. createSliderTextBox() records the box, and getSliderLayout() sets the font and,
 * for the limiter styles, the text rectangle that drawRotarySlider() uses later. On sliders that
 * do not draw their own value, mouse events start timers that change the box's alpha. Slider and
 * box are held by weak pointers, so events and timers test them before use.
 */
#include "editor/SliderLAF.h"

#include "editor/SurfaceLayout.h"
#include "gui-shared/PointerTracker.h"

namespace LAFs
{
namespace
{
// An alpha step of 0.2 every 25 ms shows the box in about 125 ms, and a step of 0.1 every 50 ms
// hides it in about half a second. The hiding starts a second or more after the last exit.
constexpr int fadeInIntervalMs = 25, fadeOutIntervalMs = 50, exitCheckDelayMs = 1000;

bool isLimiterStyle (int style) { return style == 22 || style == 23; }

int framesOfStyle (int style)
{
    const auto count = SurfaceLayout::sliderFrameCount (style);
    // The drawing multiplies the position by frameCount - 1, so a count of 0 would give negative
    // frame numbers.
    return count > 0 ? count : 100;
}

// The width the default value box scales with: the surface's, or the monitor's without one.
int referenceWidth (const juce::Slider& slider)
{
    if (const auto* parent = slider.getParentComponent())
        return parent->getWidth();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (slider.getScreenBounds()))
        return display->totalArea.getWidth();

    // A width of 0 makes getSliderLayout() return an empty box.
    return 0;
}
} // namespace

SliderLAF::SliderLAF (int s, bool isStepped, bool drawsValue)
    : style (s), stepped (isStepped), valueLabel (drawsValue), frameCount (framesOfStyle (s)),
      strip ({ Pictures::sliderStrip (s) }, frameCount)
{
    // These two styles have one frame per step, so 15 gets 3 steps and 19 gets 5. Other stepped
    // styles keep the initial 3.
    if (stepped && (style == 15 || style == 19))
        stepCount = frameCount;

    // The slider is looked up when the callback runs, because it is attached after construction
    // and may be destroyed before the look.
    strip.onNewFrames = [this] { if (slider != nullptr) slider->repaint(); };
}

SliderLAF::~SliderLAF()
{
    detach();
}

void SliderLAF::attach (juce::Slider& newSlider)
{
    // Attaching the same slider again only restyles its box. A different one is released first, so
    // the look never listens to two.
    if (slider != &newSlider)
    {
        detach();
        slider = &newSlider;
        // The mouse listener includes the slider's children, so the value box's events count as the knob's.
        slider->addListener (this);
        slider->addMouseListener (this, true);
        slider->addKeyListener (this);
    }

    applyTextBoxStyle();
}

void SliderLAF::detach()
{
    for (const auto id : { fadeInTimer, fadeOutTimer, exitCheckTimer })
        stopTimer (id);

    // Both pointers are already null when the slider was destroyed first, and there is then
    // nothing to unregister from.
    if (valueBox != nullptr)
        valueBox->removeListener (this);

    if (slider != nullptr)
    {
        slider->removeListener (this);
        slider->removeMouseListener (this);
        slider->removeKeyListener (this);
    }

    slider = nullptr;
}

void SliderLAF::setGeometry (float width, float height, float frameW, float, float centreX, float centreY)
{
    size = { width, height };
    // With a width of 110 and zeros for the rest, the frame is 110 wide around x = 55 and starts
    // at 0; with a frame width of 90 it starts at 10.
    frameWidth = frameW > 0 ? frameW : width;
    centre = { centreX > 0 ? centreX : width / 2, centreY > 0 ? centreY : height / 2 };

    // The frame fills the drawn width at the top of the slider, in the strip's proportions.
    const auto source = strip.getSourceFrameSize();
    // A strip without a source size gives an area of no height instead of a division by zero.
    const auto aspect = source.x > 0 ? (float) source.y / (float) source.x : 0.0f;
    strip.setArea ({ centre.x - frameWidth / 2, 0.0f, frameWidth, frameWidth * aspect });

    if (slider != nullptr)
        applyTextBoxStyle();
}

// Sizes the value box after the slider and prepares it: invisible until hovered, or, for the
// limiter sliders that draw their value themselves, hidden until a double-click types a value.
void SliderLAF::applyTextBoxStyle()
{
    // This call can make the slider rebuild its box through createSliderTextBox(), so valueBox is
    // examined only afterwards. The size passed here does not decide the box's bounds, which
    // getSliderLayout() computes itself.
    if (! stepped)
        slider->setTextBoxStyle (showValueBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false,
                                 (int) size.x, (int) (size.y * 0.01f));

    if (valueBox == nullptr || valueBox->getParentComponent() != slider || ! showValueBox)
        return;

    if (! valueLabel)
    {
        // Each layout makes the box invisible again; the next mouse move over the slider fades it
        // back in.
        valueBox->setAlpha (0.0f);
        return;
    }

    valueBox->setVisible (false);
    valueBox->addListener (this);
    // The slider's own double-click reset is off because mouseDoubleClick() uses that gesture to
    // open the editor.
    slider->setDoubleClickReturnValue (false, 0.0, juce::ModifierKeys::altModifier);
}

// Sets a flag only: the box itself goes at the next attach() or setGeometry(), while the fades and
// the limiter drawing heed the flag at once.
void SliderLAF::hideValueBox() { showValueBox = false; }
void SliderLAF::setAnimationMode() { animation = true; }
void SliderLAF::setForcedFrame (int frame) { forcedFrame = frame; }
void SliderLAF::setReversedFrames() { reversedFrames = true; }

juce::String SliderLAF::getSliderValueText (juce::Slider& s)
{
    // Only the slider of this name shows its own text function's result; others show one decimal,
    // -12.34 as "-12.3".
    if (s.textFromValueFunction != nullptr && s.getName() == "qv_q19_vslmtrrls_sldr")
        return s.textFromValueFunction (s.getValue());

    return juce::String (s.getValue(), 1);
}

//==============================================================================
void SliderLAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float position, float, float, juce::Slider& s)
{
    g.setFont (font);

    if (stepped)
    {
        // The value itself is the frame number, counted from 0, so the slider's range has to stay
        // within the strip.
        strip.draw (g, (int) s.getValue());
        return;
    }

    if (valueLabel)
    {
        // Without a value box neither the frame nor the text is drawn.
        if (valueBox == nullptr || ! showValueBox)
            return;

        g.setColour (juce::Colour (0xffffff00));
        // With 101 frames, position 0.25 draws frame 25, or frame 75 when reversed.
        const auto travel = reversedFrames ? 1.0f - position : position;
        strip.draw (g, juce::roundToInt (travel * (float) (frameCount - 1)));

        // The text is left out while the editor stands in the same place, or both would show on
        // top of each other.
        if (! valueBox->isBeingEdited())
        {
            g.setOpacity (0.8f);
            g.drawText (getSliderValueText (s), textBox, juce::Justification::centred, true);
        }
        return;
    }

    // Recorded even when the forced frame is drawn instead. With 160 frames, position 0.25 gives
    // 39.75 and so frame 40.
    lastFrame = juce::roundToInt ((float) (frameCount - 1) * position);
    strip.draw (g, animation ? forcedFrame : lastFrame);
}

// The width of the value texts at both ends of the range and in its middle, in the box's font.
float SliderLAF::widestValueText (juce::Slider& s) const
{
    auto widest = 0.0f;
    // The slider's skew applies to the middle position. The font's height and scale must be set
    // before this call, since the widths are measured with them.
    for (const auto proportion : { 0.0, 0.5, 1.0 })
        widest = juce::jmax (widest, font.getStringWidthFloat (s.getTextFromValue (s.proportionOfLengthToValue (proportion))));
    return widest;
}

juce::Slider::SliderLayout SliderLAF::getSliderLayout (juce::Slider& s)
{
    const auto W = s.getWidth(), H = s.getHeight();
    juce::Slider::SliderLayout layout; // the slider area stays empty: the frame is drawn over the whole slider

    if (isLimiterStyle (style))
    {
        // Right of the display's name ("THR", "REL"), which takes its first 40 of 104 units.
        const auto boxHeight = (int) (0.9f * (float) H);
        const auto left = juce::roundToInt (40.0f * (float) W / 104.0f), right = juce::roundToInt (2.0f * (float) W / 104.0f);
        // A slider of 116 x 38 gets left 45, right 2 and height 34, so the box is 69 wide and
        // starts at y = 2.
        layout.textBoxBounds = { left, (int) (0.5f * (float) H) - boxHeight / 2, juce::jmax (0, W - left - right), boxHeight };
        font.setHorizontalScale (0.73f);
        font.setHeight (0.8f * (float) H);
        textBox = layout.textBoxBounds;
        return layout;
    }

    // As wide as the widest value the control shows, so that the box leaves the scale's numbers
    // beside it readable.
    const auto P = (float) referenceWidth (s);
    // On a surface 1160 wide the box is 34 high. In a slider 155 high its top is at 137 - 17 =
    // 120, so it ends at 154, just inside.
    const auto boxHeight = (int) (0.03f * P);
    font.setHorizontalScale (0.9f);
    font.setHeight (0.8f * (float) boxHeight);
    // The quarter of the height is padding, 8 for a height of 34, and the width is capped at 12 %
    // of the surface, here 139.
    const auto boxWidth = juce::jmin ((int) (0.12f * P), (int) std::ceil (widestValueText (s)) + boxHeight / 4);
    layout.textBoxBounds = { (int) (0.5f * (float) W) - boxWidth / 2, (int) ((float) H - 0.015f * P) - boxHeight / 2,
                             boxWidth, boxHeight };
    return layout;
}

juce::Label* SliderLAF::createSliderTextBox (juce::Slider& s)
{
    auto* box = LookAndFeel_V2::createSliderTextBox (s);
    box->setJustificationType (juce::Justification::centred);
    box->setFont (font);
    box->setColour (juce::Label::textColourId, juce::Colours::white);
    box->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    box->setColour (juce::Label::backgroundColourId, isLimiterStyle (style) ? juce::Colours::transparentBlack
                                                                             : juce::Colour (0xa6000000));
    box->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::black);
    box->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // The slider owns the returned label; this weak pointer serves the fades and the double-click.
    valueBox = box;
    return box;
}

// Paints nothing: the call is used to bring the open editor in line with the current font.
void SliderLAF::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor& editor)
{
    // The typed value takes the value text's place and font; set only on change, so painting
    // never asks for another paint.
    auto editorFont = font;
    editorFont.setHeight (juce::jlimit (0.1f, 10000.0f, font.getHeight()));

    if (editor.getJustificationType() != juce::Justification::centred)
        editor.setJustification (juce::Justification::centred);

    if (editor.getFont() != editorFont)
        editor.applyFontToAllText (editorFont);
}

//==============================================================================
void SliderLAF::mouseEnter (const juce::MouseEvent&)
{
    if (valueLabel)
        return;

    stopTimer (fadeOutTimer);
    startTimer (fadeInTimer, fadeInIntervalMs);
}

void SliderLAF::mouseMove (const juce::MouseEvent& e)
{
    // The fade-in timer stops at full alpha, so a later move starts it again, which also cancels a
    // fade-out under way.
    if (! isTimerRunning (fadeInTimer))
        mouseEnter (e);
}

void SliderLAF::mouseExit (const juce::MouseEvent&)
{
    if (! valueLabel)
        startTimer (exitCheckTimer, exitCheckDelayMs);
}

void SliderLAF::mouseDown (const juce::MouseEvent& e)
{
    if (style == 0 || slider == nullptr)
        return;

    // A Ctrl-drag, or any right-button drag, moves the control finely.
    const auto fineWhile = e.mods.isRightButtonDown() ? juce::ModifierKeys::rightButtonModifier
                                                      : juce::ModifierKeys::ctrlModifier;
    // Set anew on each press because the modifier depends on the button; with the right button it
    // holds for the whole drag.
    slider->setVelocityModeParameters (0.01, 0, 0.1, true, fineWhile);

    if (stepped)
    {
        const auto step = e.mods.isRightButtonDown() ? -1 : 1;
        // Adding stepCount keeps the remainder from going negative: with 5 steps, a right click at
        // 0 gives 4 and a left click at 4 gives 0.
        const auto next = ((int) slider->getValue() + step + stepCount) % stepCount;
        slider->setValue (next, juce::sendNotification);
    }
}

void SliderLAF::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! valueLabel || valueBox == nullptr || ! showValueBox)
        return;

    // The box has to be visible first, since a hidden component cannot take the keyboard focus.
    valueBox->setVisible (true);
    valueBox->showEditor();
}

void SliderLAF::editorHidden (juce::Label*, juce::TextEditor&)
{
    // Only the limiter sliders' boxes have this listener, so the faded boxes are not hidden here.
    if (valueBox != nullptr)
        valueBox->setVisible (false);
}

//==============================================================================
bool SliderLAF::fadeApplies() const
{
    return slider != nullptr && valueBox != nullptr && style != 0 && showValueBox;
}

void SliderLAF::timerCallback (int timerId)
{
    if (! fadeApplies())
        return;

    // Only a box that can be seen takes a click to type a value.
    valueBox->setEditable (valueBox->getAlpha() >= 0.01f, false, false);

    switch (timerId)
    {
        case fadeInTimer:
            valueBox->setAlpha (valueBox->getAlpha() + 0.2f);
            if (valueBox->getAlpha() >= 1.0f)
                stopTimer (fadeInTimer);
            break;

        case exitCheckTimer:
            // The timer repeats each second until the pointer is away and no value is being typed.
            if (! PointerTracker::isUnderMouse (*slider) && ! valueBox->isBeingEdited())
            {
                stopTimer (exitCheckTimer);
                startTimer (fadeOutTimer, fadeOutIntervalMs);
            }
            break;

        case fadeOutTimer:
            valueBox->setAlpha (valueBox->getAlpha() - 0.1f);
            if (valueBox->getAlpha() <= 0.0f)
            {
                stopTimer (fadeOutTimer);
                // An editor opened during the fade is closed with its text discarded.
                valueBox->hideEditor (true);
            }
            break;

        default:
            break;
    }
}
} // namespace LAFs
