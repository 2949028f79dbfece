#pragma once

#include "editor/DrawnStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
/** The look of one knob, fader or switch of the surface, drawn from a film strip chosen by a
    style number: one frame of the strip per position.

    It also runs the slider's value box (invisible until the mouse is over the knob, then faded
    in; a click on it types a value), switches the slider to fine velocity dragging while Ctrl or
    the right button is held, steps stepped switches on a click, and for the limiter sliders
    (valueLabel) draws the value itself and types a new one on double-click.

    The owner installs the look on its slider, then calls attach() (outside paint); setGeometry()
    re-applies the value box's size after each layout. The look holds the slider weakly and
    detaches itself from it when destroyed, whichever goes first.
*/
class SliderLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Label::Listener,
                  public juce::KeyListener,
                  public juce::Slider::Listener
{
public:
    SliderLAF (int style, bool stepped, bool valueLabel);
    ~SliderLAF() override;

    /** Makes the slider the one this look drives: listens to its mouse, keys and value and sets
        up its value box. Call after installing the look on the slider.
    */
    void attach (juce::Slider&);

    /** The slider's size and the frames' drawn width, height and centre (0: from the size). */
    void setGeometry (float width, float height, float frameWidth, float frameHeight, float centreX, float centreY);
    void hideValueBox();
    /** Draw the forced frame instead of the position's one (a knob swap's double). */
    void setAnimationMode();
    void setForcedFrame (int frame);
    int getForcedFrame() const noexcept { return forcedFrame; }
    /** The frame drawn last for the slider's own position. */
    int getLastFrame() const noexcept { return lastFrame; }
    /** The frames run from last to first as the value rises. */
    void setReversedFrames();

    /** The text a limiter slider shows for its value. */
    juce::String getSliderValueText (juce::Slider&);

    int getStyle() const noexcept { return style; }
    int getFrameCount() const noexcept { return frameCount; }
    /** The strip's frames at the size this look draws them. */
    const DrawnStrip& getStrip() const noexcept { return strip; }

    // juce::Component: the slider's mouse events
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // juce::Slider::LookAndFeelMethods
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // juce::TextEditor::LookAndFeelMethods
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    void timerCallback (int timerId) override;

    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
    void sliderValueChanged (juce::Slider*) override {}

    enum TimerIds { fadeInTimer = 0, fadeOutTimer = 1, exitCheckTimer = 2 };

private:
    void detach();
    void applyTextBoxStyle();
    float widestValueText (juce::Slider&) const;
    bool fadeApplies() const;

    const int style;
    const bool stepped, valueLabel;
    const int frameCount;   // the style's, or 100 without a strip
    DrawnStrip strip;
    int stepCount = 3;
    bool reversedFrames = false;
    bool showValueBox = true;
    bool animation = false;
    int forcedFrame = 0;
    int lastFrame = -1;
    juce::Point<float> size { 90.0f, 90.0f };
    float frameWidth = 0.0f;
    juce::Point<float> centre;
    juce::Component::SafePointer<juce::Slider> slider;
    juce::Component::SafePointer<juce::Label> valueBox;
    juce::Font font { 17.0f };
    juce::Rectangle<int> textBox;
};
} // namespace LAFs
