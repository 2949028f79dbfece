#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class PluginProcessor;

/** Ctrl+Alt held over a stage's control takes the stage out of the audio until both keys are
    released; several stages can be held out at once and all come back together.

    Whatever it took out it puts back: when the keys are seen up, when the window can no longer
    see the keys (it lost focus, the mouse left it), and when it is destroyed, so a closed window
    never leaves a stage silently out of the audio or of renders. Message thread only.
*/
class HoldToBypass
{
public:
    /** The controls whose stages can be held out, in the order they are checked. */
    static const juce::StringArray& controlNames();

    /** Told whenever a control's stage was taken out (true) or put back (false). */
    using Changed = std::function<void (const juce::String& control, bool heldOut)>;

    HoldToBypass (PluginProcessor&, Changed onChange);
    ~HoldToBypass();

    /** One check: keysSeen is false when the window cannot know the key state. */
    void update (juce::ModifierKeys keys, bool keysSeen, const juce::String& controlUnderMouse);
    void releaseAll();

    bool isHeldOut (const juce::String& control) const { return heldOut.contains (control); }

private:
    PluginProcessor& processor;
    Changed changed;
    juce::StringArray heldOut;
};
