#pragma once

#include "editor/ButtonLAF.h"
#include "editor/ControlWidgets.h"
#include "editor/GRMeter.h"
#include "editor/GridMeterGUI.h"
#include "editor/HoldToBypass.h"
#include "editor/SliderLAF.h"
#include "editor/SliderLinker.h"
#include "editor/SurfaceLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class PluginProcessor;

/** The control surface laid over the whole design space: every knob, fader, switch, LED and hot
    spot of the strip, bound to its parameter, with the surface's own behaviour (hot spots, mode
    visibility, knob swaps, eco, GCC, hold-to-bypass, the limiter's displays).

    A control's component name is its parameter id, or "tt_..." for a control without one.
    Message thread only; what it reads of the processor are atomics.
*/
class PluginGUI : public juce::AudioProcessorEditor,
                  public juce::Slider::Listener,
                  public juce::Button::Listener,
                  public juce::MultiTimer
{
public:
    explicit PluginGUI (PluginProcessor& processor);
    ~PluginGUI() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback (int timerID) override;

    /** Called with the slot the A/B switch asks for (0 = A, 1 = B). */
    std::function<void (int)> onABSwitch;
    /** Called by the A/B copy button. */
    std::function<void()> onABCopy;
    /** Called with a sentence for the help line: what became of a typed value that was not taken. */
    std::function<void (const juce::String&)> onMessage;
    /** Called with a sentence given earlier that no longer holds, to be taken off the line. */
    std::function<void (const juce::String&)> onMessageWithdrawn;

    /** Clicks on the Mid/Side knob buttons animate the knob swap only while set; the window
        clears it while it replays those clicks after a preset load.
    */
    bool userActionMode = false;

    /** With fewer than two input channels hides the stereo-only controls. */
    void hideStereoOnlyControls();
    /** 0 with fewer than two input channels, else the routing switch's position (0 DI, 1 Mid, 2 Side). */
    int currentRoutingMode() const;
    void setEcoState (int mode);
    void updateSaturationOrderButtons();

    juce::ToggleButton& getABSwitch() noexcept { return abSwitch; }
    juce::ToggleButton& getABCopyButton() noexcept { return abCopy; }
    juce::Slider* findSlider (const juce::String& name) const;
    juce::Button* findButton (const juce::String& name) const;
    juce::Component* findControl (const juce::String& name) const;
    LAFs::SliderLAF* findSliderLook (const juce::String& name) const;
    LAFs::ButtonLAF* findButtonLook (const juce::String& name) const;
    meters::GRMeter& getGainReductionMeter() noexcept { return grMeter; }
    GridMeterGUI& getMeterPanel() noexcept { return meterPanel; }
    HoldToBypass& getHoldToBypass() noexcept { return holdToBypass; }
    juce::Rectangle<int> getGccTextBox() const noexcept { return gccTextBox; }
    float getShownGccDb() const noexcept { return gccShownDb; }

    /** The eco mode a click moves to: HD (0) -> OFF (2) -> ECO (1) -> HD. */
    static int nextEcoMode (int mode) noexcept;
    /** The GCC difference as shown: one decimal, 0 below 0.05 dB. */
    static float roundedGccDb (float differenceDb) noexcept;
    /** The GCC LED's level at a position of its 2000 ms cycle. */
    static float gccGlowLevelAt (int phaseMs) noexcept;
    /** The limiter release as shown: one decimal below 100 ms, whole milliseconds from there on. */
    static juce::String releaseText (double milliseconds);
    /** The frame a knob shows for its value: the look's frame count over the knob's proportion. */
    static int frameForValue (juce::Slider&, int frameCount);

    enum TimerIds { surfaceTimer = 0, driveSwapTimer = 8, outSwapTimer = 9 };
    static constexpr int surfaceTickMs = 30;

private:
    struct KnobSwap
    {
        const char* button;
        const char* mainKnob;
        const char* msKnob;
        const char* animationDouble;
        int timerId;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> ramp;
    };

    void createControls();
    void createSlider (const SurfaceLayout::Control&);
    void createToggle (const SurfaceLayout::Control&);
    void createAttachments();
    void readTypedValues (juce::Slider&);
    void setupSlider (juce::Slider&, LAFs::SliderLAF&);
    void setupToggle (juce::Button&, LAFs::ButtonLAF&, bool clickNow);
    void placeSlider (juce::Rectangle<int> design, juce::Slider&, LAFs::SliderLAF&);
    void placeToggle (juce::Rectangle<int> design, juce::Button&, LAFs::ButtonLAF&);
    juce::Rectangle<int> toPixels (juce::Rectangle<int> design) const noexcept;

    void startKnobSwap (KnobSwap&);
    void stepKnobSwap (KnobSwap&);
    void showStackedKnob (const KnobSwap&);
    void applyVisibilityRules();
    void applyMixAvailability();
    void applyLimiterSwitch();
    void fallBackLater (juce::Button&);

    void notifyHostOfStateChange();
    void pressGcc();
    void checkGccWait();
    juce::String mixLeavesNothingToMatch();
    void report (const juce::String& text);
    void updateGccDisplay();
    void updateDualMonoButton();
    void updateHostBypassLook();
    void updateHoldToBypass();
    void showHeldOut (const juce::String& control, bool heldOut);

    bool isBypassedOrIdle() const;
    float gainReduction() const;
    float meterReading (bool combined, Globals::MeasuringPoints, Globals::LevelType, int channel) const;
    bool hasStereoInput() const;
    bool isOn (const juce::String& buttonName) const;
    /** Shows or hides a control, with the legend that goes with it. */
    void show (const juce::String& name, bool visible);
    juce::Rectangle<float> legendArea (const SurfaceLayout::HidingLegend&) const noexcept;

    PluginProcessor& pluginProcessor;
    // Deleted after the controls, like the gain-reduction meter.
    GridMeterGUI meterPanel;

    // Looks outlive their controls: declared first, destroyed last.
    std::map<juce::String, std::unique_ptr<LAFs::SliderLAF>> sliderLooks;
    std::map<juce::String, std::unique_ptr<LAFs::ButtonLAF>> buttonLooks;

    std::map<juce::String, std::unique_ptr<juce::Slider>> sliders;
    std::map<juce::String, std::unique_ptr<juce::Button>> buttons;
    juce::ToggleButton abSwitch, abCopy;
    juce::ToggleButton infoDumpToggle;
    meters::GRMeter grMeter;

    std::unique_ptr<SliderLinker> driveLinker, outLinker;
    HoldToBypass holdToBypass;

    // Deleted first, before any control they write.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    std::array<KnobSwap, 2> swaps;
    // A GCC press that waits for the measurement, and Main Out's value when it was pressed.
    struct GccWait
    {
        bool waiting = false;
        float mainOutAtPress = 0.0f;
    };
    GccWait gccWait;
    juce::String lastTypedValueMessage; // what the line was told of the last typed value, if anything
    float gccShownDb = 0.0f;
    bool gccGlowOn = false;
    int gccGlowPhaseMs = 0;
    juce::Rectangle<int> gccTextBox;
    std::vector<juce::Image> legendPictures; // one per SurfaceLayout::hidingLegends() entry
    int ecoShown = -1;
    bool hostBypassShown = false;
    bool windowWasFocused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGUI)
};
