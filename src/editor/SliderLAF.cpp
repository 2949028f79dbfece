#include "editor/SliderLAF.h"

namespace LAFs
{
SliderLAF::SliderLAF (int s, bool isStepped, bool drawsValue)
    : style (s), stepped (isStepped), valueLabel (drawsValue)
{
}

SliderLAF::~SliderLAF() { detach(); }
void SliderLAF::attach (juce::Slider&) {}
void SliderLAF::detach() {}
void SliderLAF::setGeometry (float, float, float, float, float, float) {}
void SliderLAF::hideValueBox() { showValueBox = false; }
void SliderLAF::setAnimationMode() { animation = true; }
void SliderLAF::setForcedFrame (int frame) { forcedFrame = frame; }
void SliderLAF::setReversedFrames() { reversedFrames = true; }
juce::String SliderLAF::getSliderValueText (juce::Slider&) { return {}; }
void SliderLAF::mouseMove (const juce::MouseEvent&) {}
void SliderLAF::mouseEnter (const juce::MouseEvent&) {}
void SliderLAF::mouseExit (const juce::MouseEvent&) {}
void SliderLAF::mouseDown (const juce::MouseEvent&) {}
void SliderLAF::mouseDrag (const juce::MouseEvent&) {}
void SliderLAF::mouseDoubleClick (const juce::MouseEvent&) {}
void SliderLAF::drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) {}
juce::Label* SliderLAF::createSliderTextBox (juce::Slider& s) { return LookAndFeel_V4::createSliderTextBox (s); }
juce::Slider::SliderLayout SliderLAF::getSliderLayout (juce::Slider& s) { return LookAndFeel_V4::getSliderLayout (s); }
void SliderLAF::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) {}
void SliderLAF::timerCallback (int) {}
void SliderLAF::editorHidden (juce::Label*, juce::TextEditor&) {}
void SliderLAF::applyTextBoxStyle() {}
bool SliderLAF::fadeApplies() const { return false; }
void SliderLAF::drawFrame (juce::Graphics&, int, juce::Rectangle<float>) const {}
} // namespace LAFs
