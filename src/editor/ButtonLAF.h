#pragma once

#include "editor/DrawnStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
/** The look of one toggle of the window, chosen by a style number: a vector look drawn from
    paths (power, polarity, dual mono, A/B, copy, menu, limiter, eco) or a two-frame picture
    strip (frame 0 off, frame 1 on). One object per button.

    Besides drawing, it listens to its button's mouse releases: a momentary look sets the button
    off momentaryDelay ms after each release, a blinking look alternates its "on" picture every
    500 ms from the first release on. Style 8 paints a glowing LED over its picture.

    The owner installs the look on its button and calls attach() (outside paint); the look holds
    the button weakly and detaches itself from it when destroyed, whichever goes first.
*/
class ButtonLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer
{
public:
    explicit ButtonLAF (int style, bool blinks = false, bool momentary = false);
    ~ButtonLAF() override;

    /** Makes the button the one this look watches and repaints (as its mouse listener). */
    void attach (juce::Button&);

    /** Where and how large the picture is drawn inside the button; 0 means the button's own. */
    void setGeometry (float width, float height, float drawWidth, float drawHeight, float centreX, float centreY);
    /** Style 25: non-zero names slot A for the copy arrow; style 38: the eco mode shown; style 1:
        non-zero while the host bypasses the plug-in, which lights the power button dimly while the
        button itself is off.
    */
    void setState (int value);
    /** Style 25: whether the letter shown is "A". */
    bool showsLetterA() const noexcept { return copyFromA; }
    /** Style 8's LED glow, clamped to 0..1; repaints the glow's area only when the level changed. */
    void setGlowLevel (float level);
    float getGlowLevel() const noexcept { return glowLevel; }

    /** Hands the look its button and starts the fall-back to off after momentaryDelay ms, as a
        mouse release would (used when the button is switched on by code).
    */
    void startMomentaryFallback (juce::Button&);
    bool isMomentary() const noexcept { return momentary; }

    int getStyle() const noexcept { return style; }
    bool isVectorStyle() const noexcept;
    /** The picture's two frames (off, on) at the size this look draws them. */
    const DrawnStrip& getStrip() const noexcept { return strip; }

    /** Where style 8's LED lies in the button (empty before setGeometry or without a picture). */
    juce::Rectangle<float> getGlowBox() const;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;

    enum TimerIds { momentaryTimer = 3, blinkTimer = 4 };
    static constexpr int momentaryDelay = 300;
    static constexpr int blinkInterval = 500;

private:
    void detach();
    void blinkStep();
    juce::Rectangle<float> pictureBox (juce::Rectangle<float> buttonBounds) const;
    juce::Rectangle<float> glowBoxIn (juce::Rectangle<float> picture) const;
    void drawGlow (juce::Graphics&, juce::Rectangle<float> glowBox) const;
    void drawVectorLook (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) const;
    void drawABSwitch (juce::Graphics&, juce::ToggleButton&, juce::Rectangle<float> box, juce::Colour fill,
                       juce::Colour border, bool enabled) const;

    const int style;
    const bool blinks, momentary;
    float glowLevel = 0.0f;
    bool copyFromA = false;
    int ecoState = 0;
    bool hostBypassing = false;
    bool blinkPhase = true;
    juce::Component::SafePointer<juce::Button> button;
    static constexpr int frameCount = 2;
    DrawnStrip strip;
    int onFrame = 1;   // the frame drawn while on: 0 at every other blink step
    juce::Point<float> drawCentre;
    juce::Rectangle<float> drawSize;
};
} // namespace LAFs
