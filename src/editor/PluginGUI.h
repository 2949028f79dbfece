#pragma once

#include "editor/ButtonLAF.h"
#include "editor/SurfaceLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class PluginProcessor;

/** The control surface laid over the whole design space: every knob, fader, switch and LED of
    the strip drawn from its film strip at its design rectangle for the parameter's value.
*/
class PluginGUI : public juce::AudioProcessorEditor,
                  public juce::MultiTimer
{
public:
    explicit PluginGUI (PluginProcessor& processor);
    ~PluginGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerID) override;

    /** Called with the slot the A/B switch asks for (0 = A, 1 = B). */
    std::function<void (int)> onABSwitch;
    /** Called by the A/B copy button. */
    std::function<void()> onABCopy;

    juce::ToggleButton& getABSwitch() noexcept { return *vectorButtons.at ("tt_ab"); }
    juce::ToggleButton& getABCopyButton() noexcept { return *vectorButtons.at ("tt_abcopy"); }

    /** The frame of a control's strip that shows its parameter's current value. */
    const juce::Image* currentFrame (const SurfaceLayout::Control&) const;
    /** Where a control's picture is drawn, in design units. */
    static juce::Rectangle<float> pictureBounds (const SurfaceLayout::Control&, juce::Rectangle<int> stripFrame);
    /** Whether a control is shown for the current parameter values. */
    bool isControlShown (const SurfaceLayout::Control&) const;

private:
    /** Tells the host that state it cannot see as a parameter changed (a resize, the eco mode). */
    void notifyHostOfStateChange();
    float parameterProportion (const juce::String& id) const;
    bool parameterIsOn (const juce::String& id) const;
    float valuesSignature() const;
    void refreshButtonStates();

    PluginProcessor& pluginProcessor;
    std::map<int, std::vector<juce::Image>> sliderFrames, buttonFrames;
    std::vector<std::unique_ptr<LAFs::ButtonLAF>> looks;
    std::map<juce::String, std::unique_ptr<juce::ToggleButton>> vectorButtons;
    float lastSignature = 0.0f;
};
