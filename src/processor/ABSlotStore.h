#pragma once

#include "presetbank/PresetRecords.h"

#include <array>
#include <map>

class PluginProcessor;

// The two settings (A and B) the user flips between. Each slot keeps a snapshot of the preset
// parameters, a display name, reference values of every parameter and the preset file it came from.
// Message thread only; the store takes no lock itself, except through the processor's accessors.
class ABSlotStore
{
public:
    using ValueMap = std::map<juce::String, float>;

    explicit ABSlotStore (PluginProcessor& owner);

    // Leaves the active slot for target: 0 when target is the active slot or no slot, 2 when the
    // target's snapshot was restored, 1 when the target started as a copy of the slot just left.
    int switchToSlot (int target);

    // Makes the other slot hold the live state, under the active slot's name and values.
    void copyToOtherSlot();

    // The live state becomes the active slot's snapshot and reference values, under name.
    void storeCurrentInActiveSlot (const juce::String& name);

    // Both slots take the live state, one identity and name; the active slot stays.
    void seedBothSlots (const juce::String& name);

    // The plain value of every parameter with an id that the value-tree state knows.
    ValueMap captureParameterValues() const;

    // Slot accessors; an index below 0 means slot A, above 1 slot B.
    ValueMap& getSlotValues (int index);
    juce::String& getSlotName (int index);
    const PresetData& getSlotSnapshot (int index) const;
    const PresetIdentity& getSlotIdentity (int index) const;
    bool isSlotFilled (int index) const;
    int getCurrentSlot() const noexcept { return current; }

    // Identities follow a file or folder renamed or moved in the bank (the caller holds the preset
    // lock). A slot of oldFile itself takes newName; times equal to oldTime (not 0) become newTime.
    void rewritePresetPaths (const juce::File& oldFile, const juce::File& newFile, const juce::String& newName,
                             juce::int64 oldTime, juce::int64 newTime);

private:
    struct Slot
    {
        PresetData snapshot;
        bool filled = false;
        juce::String name { "INIT" };
        ValueMap values;
        PresetIdentity identity;
    };

    static size_t slotIndex (int index) noexcept { return index <= 0 ? 0 : 1; }
    void saveLiveStateInto (Slot& slot);

    PluginProcessor& owner;
    std::array<Slot, 2> slots;
    int current = 0;

    JUCE_DECLARE_NON_COPYABLE (ABSlotStore)
};
