// The A/B switch and copy: the editor keeps the slots' names and values in step with the preset
// bar and its baseline copy, and reports in the help line.

#include "browser/QVBankBar.h"
#include "browser/QVBankBrowser.h"
#include "editor/PluginEditor.h"

namespace
{
// Slot indexes outside 0..1 count as the nearer end.
int slotIndex (int slot)
{
    return slot >= 1 ? 1 : 0;
}

juce::String letterOf (int slot)
{
    return slotIndex (slot) == 1 ? "B" : "A";
}

int otherSlot (int slot)
{
    return 1 - slotIndex (slot);
}
} // namespace

void PluginEditor::showActiveSlot (int slot)
{
    const auto slotB = slotIndex (slot) == 1;
    gui.getABSwitch().setToggleState (slotB, juce::dontSendNotification);
    if (auto* copyLook = gui.findButtonLook ("tt_abcopy"))
        copyLook->setState (slotB ? 1 : 0); // the arrow points at the slot a copy would fill
    gui.getABCopyButton().repaint();
}

void PluginEditor::switchABSlot (int requested)
{
    const auto slot = slotIndex (requested);
    auto& slots = pluginProcessor.getABSlotStore();
    const auto active = slots.getCurrentSlot();

    if (bar == nullptr || slot == active)
    {
        showActiveSlot (active);
        return;
    }

    // The slot left keeps what the user saw: the bar's name and the loaded values.
    slots.getSlotName (active) = bar->getPresetName();
    slots.getSlotValues (active) = baselineCopy;

    if (slots.switchToSlot (slot) == 2)
    {
        const auto name = slots.getSlotName (slot);
        bar->setPresetName (name);
        browser->setLoadedName (name);
        browser->hideSavePanel();
        baselineCopy = slots.getSlotValues (slot);
        showTimedMessage ("A/B - now on " + letterOf (slot) + ": " + name + ".", timedMessageMs);
    }
    else
    {
        showTimedMessage ("A/B - " + letterOf (slot) + " started from " + letterOf (otherSlot (slot))
                              + "; change something, then compare.",
                          timedMessageMs);
    }

    showActiveSlot (slots.getCurrentSlot());
    resyncControls();
    updateModifiedMark();
}

void PluginEditor::copyABSlot()
{
    if (bar == nullptr)
        return;

    auto& slots = pluginProcessor.getABSlotStore();
    const auto active = slots.getCurrentSlot();
    slots.getSlotName (active) = bar->getPresetName();
    slots.getSlotValues (active) = baselineCopy;
    slots.copyToOtherSlot();

    showTimedMessage ("A/B - copied " + letterOf (active) + " over " + letterOf (otherSlot (active))
                          + "; both slots now match.",
                      timedMessageMs);
}
