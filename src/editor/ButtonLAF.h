#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
/** The look of one toggle of the window, chosen by a style number: a vector look drawn from
    paths (power, polarity, dual mono, A/B, copy, menu, limiter, eco) or a two-frame picture
    strip (frame 0 off, frame 1 on). One object per button.
*/
class ButtonLAF : public juce::LookAndFeel_V4
{
public:
    explicit ButtonLAF (int style);

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    /** Where and how large the picture is drawn inside the button; 0 means the button's own. */
    void setGeometry (float width, float height, float drawWidth, float drawHeight, float centreX, float centreY);
    /** Style 25: which slot the copy arrow names; style 38: the eco mode shown. */
    void setState (int value);

    int getStyle() const noexcept { return style; }
    bool isVectorStyle() const noexcept;

private:
    void drawVectorLook (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) const;
    void drawABSwitch (juce::Graphics&, juce::ToggleButton&, juce::Rectangle<float> box, juce::Colour fill,
                       juce::Colour border, bool enabled) const;

    const int style;
    juce::Image offImage, onImage;
    juce::Point<float> drawCentre;
    juce::Rectangle<float> drawSize;
    bool copyFromA = true;
    int ecoState = 0;
};
} // namespace LAFs
