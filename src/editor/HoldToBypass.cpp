/*
 * Clears a stage's enabled flag while the keys are held and notes the control in heldOut, so that
 * releaseAll() and the destructor switch back on just what update() switched off.
 */
#include "editor/HoldToBypass.h"

#include "processor/PluginProcessor.h"

const juce::StringArray& HoldToBypass::controlNames()
{
    static const juce::StringArray names { "lpfreq", "hpfreq", "dilp", "dihp", "sechpfreq", "mix", "classAB" };
    return names;
}

HoldToBypass::HoldToBypass (PluginProcessor& p, Changed onChange)
    : processor (p), changed (std::move (onChange))
{
}

HoldToBypass::~HoldToBypass()
{
    for (const auto& control : heldOut)
        processor.setStageEnabledFlag (control, true);
}

void HoldToBypass::update (juce::ModifierKeys keys, bool keysSeen, const juce::String& controlUnderMouse)
{
    // With just one of the two keys down neither value is true: stages already out stay out, and
    // no new one joins them.
    const auto holding = keysSeen && keys.isCtrlDown() && keys.isAltDown();
    const auto released = ! keysSeen || (! keys.isCtrlDown() && ! keys.isAltDown());

    // A stage that is already off is not listed, so releasing the keys cannot switch it on.
    if (holding && controlNames().contains (controlUnderMouse) && ! heldOut.contains (controlUnderMouse)
        && processor.getStageEnabledFlag (controlUnderMouse))
    {
        processor.setStageEnabledFlag (controlUnderMouse, false);
        heldOut.add (controlUnderMouse);
        changed (controlUnderMouse, true);
    }

    if (released)
        releaseAll();
}

void HoldToBypass::releaseAll()
{
    // Put back in the order the controls are checked, whatever order they were taken out in.
    for (const auto& control : controlNames())
    {
        if (! heldOut.contains (control))
            continue;

        // Removed first, so isHeldOut() answers false inside changed.
        heldOut.removeString (control);
        processor.setStageEnabledFlag (control, true);
        changed (control, false);
    }
}
