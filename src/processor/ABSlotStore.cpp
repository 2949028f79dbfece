/*
 * Keeps two settings side by side while the processor holds the one being heard. The active slot
 * is only a stored copy, which falls behind the live parameters until switchToSlot leaves it and
 * saves them. A switch restores a slot's snapshot and preset identity, whereas its name and
 * reference values are just carried along for callers to read or edit. When preset files move,
 * rewritePresetPaths keeps the stored identities pointing at them.
 */
#include "processor/ABSlotStore.h"

#include "processor/PluginProcessor.h"

ABSlotStore::ABSlotStore (PluginProcessor& ownerToUse) : owner (ownerToUse) {}

void ABSlotStore::saveLiveStateInto (Slot& slot)
{
    slot.snapshot = owner.captureCurrentState();
    slot.filled = true;
    slot.identity = owner.getCurrentPresetIdentity();
}

int ABSlotStore::switchToSlot (int target)
{
    if (target == current || target < 0 || target > 1)
        return 0;

    auto& left = slots[(size_t) current];
    auto& entered = slots[(size_t) target];
    // Must come before the restore below, which overwrites the live parameters. The slot's name
    // and reference values stay as they were last stored.
    saveLiveStateInto (left);
    current = target;

    if (entered.filled)
    {
        owner.setParameterValues (entered.snapshot);
        owner.setCurrentPresetIdentity (entered.identity);
        return 2;
    }

    // A slot never filled takes the whole of the one just left, name and reference values
    // included. The processor already plays that state, so nothing is restored.
    entered = left;
    return 1;
}

void ABSlotStore::copyToOtherSlot()
{
    const auto& active = slots[(size_t) current];
    auto& other = slots[(size_t) (1 - current)];

    saveLiveStateInto (other);
    other.name = active.name;
    other.values = active.values;
}

void ABSlotStore::storeCurrentInActiveSlot (const juce::String& name)
{
    auto& active = slots[(size_t) current];
    active.snapshot = owner.captureCurrentState();
    active.filled = true;
    active.name = name;
    active.values = captureParameterValues();
}

void ABSlotStore::seedBothSlots (const juce::String& name)
{
    Slot seed;
    saveLiveStateInto (seed);
    seed.name = name;
    seed.values = captureParameterValues();
    slots = { seed, seed };
}

ABSlotStore::ValueMap ABSlotStore::captureParameterValues() const
{
    ValueMap values;
    auto& state = owner.getValueTreeState();

    for (auto* parameter : owner.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            if (const auto* raw = state.getRawParameterValue (withId->getParameterID()))
                values[withId->getParameterID()] = raw->load();

    return values;
}

ABSlotStore::ValueMap& ABSlotStore::getSlotValues (int index)
{
    return slots[slotIndex (index)].values;
}

juce::String& ABSlotStore::getSlotName (int index)
{
    return slots[slotIndex (index)].name;
}

const PresetData& ABSlotStore::getSlotSnapshot (int index) const
{
    return slots[slotIndex (index)].snapshot;
}

const PresetIdentity& ABSlotStore::getSlotIdentity (int index) const
{
    return slots[slotIndex (index)].identity;
}

bool ABSlotStore::isSlotFilled (int index) const
{
    return slots[slotIndex (index)].filled;
}

void ABSlotStore::rewritePresetPaths (const juce::File& oldFile, const juce::File& newFile, const juce::String& newName,
                                      juce::int64 oldTime, juce::int64 newTime)
{
    for (auto& slot : slots)
    {
        auto& identity = slot.identity;

        if (identity.path.isEmpty())
            continue;

        const auto newPath = followRenamedPath (identity.path, oldFile, newFile);

        if (newPath.isEmpty())
            continue;

        // True only for a slot whose preset is oldFile itself. After a folder rename, the presets
        // inside it get new paths but keep their names.
        if (juce::File (identity.path) == oldFile && newName.isNotEmpty())
        {
            // Compared before identity.name changes below, because the old name is what shows
            // whether the slot still displays its preset's name. A slot under another name keeps
            // it.
            if (slot.name == identity.name)
                slot.name = newName;

            identity.name = newName;
        }

        identity.path = newPath;

        // An oldTime of 0 leaves the stored time alone, as does a slot that recorded a different
        // write time.
        if (oldTime != 0 && identity.lastWriteMs == oldTime)
            identity.lastWriteMs = newTime;
    }
}
