// The session chunk the host saves with its project: written and read on any thread the host
// chooses, each under the preset lock for its whole body. A restore re-seeds the A/B slots, which
// only the message thread touches, so a restore on another thread leaves that to the slot seeder.

#include "processor/PluginProcessor.h"

#include "presetbank/BankPaths.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetNames.h"
#include "processor/SessionChunk.h"

#include <cmath>

namespace
{
const juce::String noPresetName { "INIT" };
constexpr int stateFormatNumber = 1;
constexpr int stateVersion = 7;

bool onMessageThread()
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (presetLock);
    auto state = valueTreeState.copyState();

    // Without a current file the session names the missing one, with its time, while its name is current.
    const auto namesMissing = currentPreset.path.isEmpty() && getMissingPresetPath() != juce::File();
    const auto& loaded = namesMissing ? missingPreset : currentPreset;
    state.setProperty (StateKeys::loadedName, currentPreset.name, nullptr);
    state.setProperty (StateKeys::loadedPath, q19p::bankPathOf (juce::File (loaded.path)), nullptr);
    state.setProperty (StateKeys::loadedTime, juce::String (loaded.lastWriteMs), nullptr);
    state.setProperty (StateKeys::formatNumber, stateFormatNumber, nullptr);
    state.setProperty (StateKeys::version, stateVersion, nullptr);
    state.setProperty (StateKeys::versionCode, SessionChunk::versionCode, nullptr);
    state.setProperty (StateKeys::eco, requestedEcoMode.load(), nullptr);

    const auto document = state.createXml();
    SessionChunk::finishDocument (*document, baseline, [this] (const juce::String& id) -> std::optional<float>
    {
        if (const auto* raw = valueTreeState.getRawParameterValue (id))
            return raw->load();

        return {};
    });

    copyXmlToBinary (*document, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    bool restored = false;

    {
        const juce::ScopedLock lock (presetLock);
        restored = restoreState (data, sizeInBytes);
    }

    if (restored && onMessageThread())
        updateLatency();
}

bool PluginProcessor::restoreState (const void* data, int sizeInBytes)
{
    auto compareValues = captureSlotValues();
    auto contents = SessionChunk::read (data, sizeInBytes);

    if (! contents)
        return false;

    valueTreeState.replaceState (juce::ValueTree::fromXml (*contents->state));
    putSwitchesOnTheirStates();
    disarmGccForNewState();

    const auto olderThanFullEco = contents->versionCode < SessionChunk::firstFullEcoVersion;
    setEcoMode (contents->ecoMode.value_or (olderThanFullEco ? 1 : 0), false);
    requestEngineReset();

    const auto& state = valueTreeState.state;
    restoreCurrentPreset (state);

    auto restoredBaseline = captureSlotValues();

    for (const auto& [id, value] : contents->baseline)
        if (const auto found = restoredBaseline.find (id); found != restoredBaseline.end())
            found->second = value;

    baseline = restoredBaseline;

    const auto seedName = currentPreset.name.isNotEmpty() ? currentPreset.name : noPresetName;
    reseedAfterRestore (seedName, contents->hasBaseline ? baseline : std::map<juce::String, float>(),
                        std::move (compareValues));

    clearStateBeforeLoad();
    restoredEditorWidth.store ((int) state.getProperty (StateKeys::width, 0));
    ++baselineGeneration;
    sessionRestored = true;
    return true;
}

// The session's preset: its name, and its file when that still lies in the bank. A file that has
// gone is remembered as missing; a path that leads out of the bank is forgotten.
void PluginProcessor::restoreCurrentPreset (const juce::ValueTree& state)
{
    currentPreset.name = q19p::sanitizeDisplayText (state.getProperty (StateKeys::loadedName).toString());
    forgetCurrentPresetFile();
    // The neighbours were those of the preset loaded before; the session's preset has none yet.
    walkNeighbours = {};

    const auto bankPath = state.getProperty (StateKeys::loadedPath).toString();
    const auto file = q19p::fileFromBankPath (bankPath);

    if (file == juce::File())
        return;

    const auto entry = q19p::inspect (file);
    const auto lastWriteMs = state.getProperty (StateKeys::loadedTime).toString().getLargeIntValue();

    if (entry.exists && ! entry.isFolder)
        setCurrentPreset (file, currentPreset.name, lastWriteMs);
    else
        setMissingPresetPath (file, currentPreset.name, lastWriteMs);
}

void PluginProcessor::reseedAfterRestore (const juce::String& name, std::map<juce::String, float> seedValues,
                                          std::map<juce::String, float> compareValues)
{
    if (onMessageThread())
    {
        reseedSlotsIfChanged (name, seedValues, compareValues);
        return;
    }

    // Several restores before the seeder runs compare against the state before the first of them.
    pendingSeedName = name;
    pendingSeedValues = std::move (seedValues);

    if (! seedPending)
    {
        pendingCompareValues = std::move (compareValues);
        seedPending = true;
    }

    slotSeeder.triggerAsyncUpdate();
}

void PluginProcessor::SlotSeeder::handleAsyncUpdate()
{
    const juce::ScopedLock lock (owner.presetLock);
    if (stopped)
        return;

    const auto name = owner.pendingSeedName;
    const auto values = owner.pendingSeedValues;
    const auto compareValues = owner.pendingCompareValues;
    owner.seedPending = false;

    owner.reseedSlotsIfChanged (name, values, compareValues);
}

void PluginProcessor::SlotSeeder::stop()
{
    const juce::ScopedLock lock (owner.presetLock);
    stopped = true;
    cancelPendingUpdate();
}

void PluginProcessor::reseedSlotsIfChanged (const juce::String& name, const std::map<juce::String, float>& newValues,
                                            const std::map<juce::String, float>& compareValues)
{
    const auto active = abSlots.getCurrentSlot();
    const auto other = 1 - active;

    if (abSlots.isSlotFilled (other) && slotValuesDiffer (abSlots.getSlotSnapshot (other).values, compareValues))
    {
        abSlots.storeCurrentInActiveSlot (name);

        if (! newValues.empty())
            abSlots.getSlotValues (active) = newValues;

        return;
    }

    abSlots.seedBothSlots (name);

    if (! newValues.empty())
        abSlots.getSlotValues (0) = abSlots.getSlotValues (1) = newValues;
}

bool PluginProcessor::slotValuesDiffer (const std::map<juce::String, float>& slotValues,
                                        const std::map<juce::String, float>& compareValues)
{
    for (const auto& [id, value] : slotValues)
    {
        const auto compared = compareValues.find (id);

        // A NaN on either side compares false, so it never counts as a difference.
        if (compared != compareValues.end()
            && std::abs (compared->second - value) > std::max (std::abs (value), 1.0f) * 0.00001f)
            return true;
    }

    return false;
}
