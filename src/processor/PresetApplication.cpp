// Presets applied to and captured from the parameters, the go-back of a load, the Default preset
// the bank keeps for new instances, and the editor's view of the state tree.

#include "processor/PluginProcessor.h"

#include "presetbank/BankPaths.h"
#include "presetbank/FactoryDefault.h"
#include "presetbank/FileOperations.h"
#include "presetbank/GlobalSettings.h"
#include "presetbank/PresetFile.h"
#include "presetbank/PresetNames.h"
#include "presetbank/SafeWrites.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace
{
const juce::String versionCodeText { "459010" };
const juce::String defaultPresetName { "Default" };
const juce::String defaultPresetNote { "Loaded on every new instance of Q19 Zarith. Each install replaces it with the "
                                       "factory Default; save your own start point under a new name." };
const juce::String invalidTree { "InvalidTree" };

// What interrupted writes left behind, in every folder that writes put temporaries into: the bank's
// root and the settings folder at the start of each instance, the bank's other folders (a walk of the
// whole bank) once per process.
void removeStaleWriteTemporaries (const juce::File& bankRoot)
{
    static std::once_flag wholeBank;

    q19p::removeStaleTemporaries (bankRoot);

    if (const auto settings = globalSettingsFile(); settings != juce::File())
        q19p::removeStaleTemporaries (settings.getParentDirectory());

    std::call_once (wholeBank, [&] { q19p::removeStaleTemporariesBelow (bankRoot); });
}

// Whether setting the parameter to the normalised x with host notification leaves exactly v as its
// plain value, through the store, the host's read-back and the value-tree state's read-back.
bool reproduces (const juce::RangedAudioParameter& parameter, float x, float v)
{
    const auto& range = parameter.getNormalisableRange();
    const auto snap = [&range] (float value) { return range.snapToLegalValue (value); };
    const auto stored = snap (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, x)));
    const auto readBack = range.convertTo0to1 (snap (stored));
    return snap (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, readBack))) == v;
}

// The normalised value to set for v: its plain conversion, or the nearest float step above or below
// (up to 16 each way) that brings a value stored with full float precision back bit-exact.
float normalisedValueFor (const juce::RangedAudioParameter& parameter, float v)
{
    const auto& range = parameter.getNormalisableRange();
    const auto n = range.convertTo0to1 (range.snapToLegalValue (v));

    if (dynamic_cast<const juce::AudioParameterFloat*> (&parameter) == nullptr || reproduces (parameter, n, v))
        return n;

    auto up = n;
    auto down = n;

    for (int round = 0; round < 16; ++round)
    {
        up = std::nextafter (up, 2.0f);
        if (up <= 1.0f && reproduces (parameter, up, v))
            return up;

        down = std::nextafter (down, -1.0f);
        if (down >= 0.0f && reproduces (parameter, down, v))
            return down;
    }

    return n;
}

void setWithGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

bool matchesChild (const juce::ValueTree& child, const juce::String& id, const juce::String& type)
{
    return child.getType().toString().equalsIgnoreCase (type) && child.getProperty ("id").toString().equalsIgnoreCase (id);
}

// Places the factory Default where nothing stands, then rewrites that same file from the current
// values with the factory note and tags. Neither step replaces another's Default; a failed rewrite
// deletes only the file placed here.
bool makeDefaultFromCurrentValues (const juce::File& file, PresetData candidate, PluginProcessor& processor)
{
    if (file == juce::File() || q19p::createBankFolder (file.getParentDirectory()).failed())
        return false;

    const auto placed = writeFactoryDefaultPreset (file);

    if (! placed)
        return false;

    PresetData factory;

    if (q19p::readPresetFile (file, factory))
    {
        candidate.description = factory.description;
        candidate.tags = factory.tags;
    }

    if (q19p::writePresetFile (file, candidate, &processor, *placed, false))
        return true;

    q19p::deleteIfSameInode (file, *placed);
    return false;
}
} // namespace

//==============================================================================
const juce::NormalisableRange<float>* PluginProcessor::findParameterRange (const juce::String& id) const
{
    const auto* parameter = valueTreeState.getParameter (id);
    return parameter != nullptr ? &parameter->getNormalisableRange() : nullptr;
}

bool PluginProcessor::isNonPresetParameter (const juce::String& id)
{
    using namespace ParamIDs;
    static const juce::StringArray nonPreset { infoDump, gainReduction, scEnable, scSource, scFilter,
                                               scLevel,  scAttack,      scRelease, scAmount, scDrive };
    return nonPreset.contains (id);
}

int PluginProcessor::getRole() const
{
    if (getBusCount (true) == 0 || getChannelCountOfBus (true, 0) <= 1)
        return 0;

    const auto mode = std::nearbyint (mirrors[ParamIDs::midside].load());
    return mode == 1.0f || mode == 2.0f ? (int) mode : 0;
}

PresetData PluginProcessor::capturePreset (const juce::String& name, const juce::String& note, bool noRole) const
{
    PresetData preset;
    const auto role = getRole();
    preset.hasRole = ! noRole && role != 0;
    preset.role = preset.hasRole ? role : 0;

    for (auto* parameter : getParameters())
    {
        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr || isNonPresetParameter (withId->getParameterID()))
            continue;

        const auto& id = withId->getParameterID();

        if (id == ParamIDs::midside)
        {
            if (! noRole)
                preset.values[id] = (float) role;
        }
        else if (const auto* raw = valueTreeState.getRawParameterValue (id))
        {
            preset.values[id] = raw->load();
        }
    }

    preset.extras[StateKeys::versionCode] = versionCodeText;
    preset.name = q19p::applyRoleSuffix (name, preset.hasRole, role);
    preset.description = q19p::applyRoleSentence (note, preset.hasRole, role);
    return preset;
}

PresetData PluginProcessor::captureCurrentState() const
{
    auto snapshot = capturePreset ({}, {}, false);
    snapshot.values.erase (ParamIDs::bypass);
    snapshot.extras.clear();
    return snapshot;
}

void PluginProcessor::setParameterValues (const PresetData& preset)
{
    disarmGccForNewState();

    for (const auto& [id, value] : preset.values)
    {
        auto* parameter = isNonPresetParameter (id) ? nullptr : valueTreeState.getParameter (id);

        if (parameter == nullptr || valueTreeState.getRawParameterValue (id)->load() == value)
            continue;

        setWithGesture (*parameter, normalisedValueFor (*parameter, value));
    }

    putSwitchesOnTheirStates();
    requestEngineReset();
}

// A switch keeps any position a host gives it while that reads the same state, and the value-tree
// state compares plain values, so a switch that already reads its new state would keep a position
// such as 0.19 for off. Hosts read positions: each switch is put exactly on 0 or 1.
void PluginProcessor::putSwitchesOnTheirStates()
{
    for (auto* parameter : getParameters())
    {
        const auto position = parameter->getValue();
        const auto exact = position >= 0.5f ? 1.0f : 0.0f;

        if (parameter->isBoolean() && position != exact)
            parameter->setValueNotifyingHost (exact);
    }
}

void PluginProcessor::applyPreset (const PresetData& preset, const juce::String& name)
{
    auto complete = preset;

    // A parameter the preset lacks returns to its default; bypass and the channel mode stay as they
    // are, so a preset saved without a role leaves the mode alone.
    for (auto* parameter : getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto& id = ranged->getParameterID();

        if (! isNonPresetParameter (id) && id != ParamIDs::bypass && id != ParamIDs::midside)
            complete.values.try_emplace (id, ranged->convertFrom0to1 (ranged->getDefaultValue()));
    }

    setParameterValues (complete);
    abSlots.storeCurrentInActiveSlot (name);
    refreshAfterPresetLoad();
}

void PluginProcessor::applyPresetMode (const PresetData& preset)
{
    const auto stored = preset.values.find (ParamIDs::midside);
    auto* parameter = valueTreeState.getParameter (ParamIDs::midside);

    if (stored == preset.values.end() || parameter == nullptr
        || valueTreeState.getRawParameterValue (ParamIDs::midside)->load() == stored->second)
        return;

    setWithGesture (*parameter, parameter->convertTo0to1 (stored->second));
}

void PluginProcessor::refreshAfterPresetLoad()
{
    const juce::ScopedLock lock (presetLock);

    if (const auto& values = abSlots.getSlotValues (abSlots.getCurrentSlot()); ! values.empty())
        baseline = values;

    // An editor's write-back of a baseline it read before this load must not undo it.
    ++baselineGeneration;
}

void PluginProcessor::rememberStateBeforeLoad()
{
    const juce::ScopedLock lock (presetLock);
    stateBeforeLoad = { true, capturePreset ({}, {}, false),
                        currentPreset.name.isNotEmpty() ? currentPreset.name : juce::String ("INIT"),
                        currentPreset.path, currentPreset.lastWriteMs };
}

bool PluginProcessor::restoreStateBeforeLoad()
{
    GoBackRecord record;

    {
        const juce::ScopedLock lock (presetLock);

        if (! stateBeforeLoad.present)
            return false;

        record = std::exchange (stateBeforeLoad, {});
    }

    setParameterValues (record.preset);
    setCurrentPresetIdentity ({ record.path, record.name, record.lastWriteMs });
    abSlots.storeCurrentInActiveSlot (record.name);
    refreshAfterPresetLoad();
    return true;
}

//==============================================================================
void PluginProcessor::loadStartupDefaultOnce()
{
    if (std::exchange (startupDefaultDone, true))
        return;

    const auto file = q19p::getDefaultPresetFile();
    // Taken before the read, as a load from the bank takes it: a write in between shows as a change.
    const auto fileTime = q19p::lastWriteTimeMs (file);
    PresetData preset;

    if (! q19p::readPresetFile (file, preset) || preset.values.empty())
        return;

    // The start-up Default never changes bypass.
    if (const auto* bypass = valueTreeState.getRawParameterValue (ParamIDs::bypass))
        preset.values[ParamIDs::bypass] = bypass->load();
    else
        preset.values.erase (ParamIDs::bypass);

    applyPreset (preset, defaultPresetName);
    // The bar names the Default as the loaded preset, so it is one: SAVE writes over its file, the
    // browser shows its row selected, and sessions and both slots remember where it came from.
    setCurrentPreset (file, defaultPresetName, fileTime);
    abSlots.seedBothSlots (defaultPresetName);
}

void PluginProcessor::ensureDefaultPreset()
{
    const auto file = q19p::getDefaultPresetFile();

    if (file != juce::File())
    {
        removeStaleWriteTemporaries (file.getParentDirectory());

        // An existing Default is never touched.
        if (q19p::inspect (file).isFile)
            return;
    }

    if (makeDefaultFromCurrentValues (file, capturePreset (defaultPresetName, defaultPresetNote, true), *this))
        return;

    // A Default that another instance made meanwhile is theirs, and no failure of this one.
    if (const auto now = q19p::inspect (file); now.isFile && now.ownerCanWrite)
        return;

    const juce::ScopedLock lock (presetLock);
    pendingEditorMessage = q19p::defaultWriteFailureMessage (file);
}

juce::String PluginProcessor::takePendingEditorMessage()
{
    const auto settingsNotice = takeSettingsNotice();
    const juce::ScopedLock lock (presetLock);
    const auto own = std::exchange (pendingEditorMessage, {});
    return own.isEmpty() || settingsNotice.isEmpty() ? own + settingsNotice : own + " " + settingsNotice;
}

//==============================================================================
bool PluginProcessor::isFreshInstanceState()
{
    const juce::ScopedLock lock (presetLock);
    const auto& state = valueTreeState.state;
    return ! sessionRestored && ! state.hasProperty (StateKeys::width)
        && ! state.getChildWithName ("VERSION").isValid() && getStoredEditorWidth().isEmpty();
}

juce::String PluginProcessor::getStoredEditorWidth()
{
    const juce::ScopedLock lock (presetLock);

    for (const auto& child : valueTreeState.state)
        if (child.hasType (StateKeys::extra) && child.getProperty ("id").toString().equalsIgnoreCase (StateKeys::width))
            return child.getProperty ("value").toString();

    return {};
}

void PluginProcessor::writeStateProperty (const juce::var& value, const juce::String& id, const juce::String& type)
{
    const juce::ScopedLock lock (presetLock);
    auto state = valueTreeState.state;
    bool found = false;

    for (auto child : state)
    {
        if (matchesChild (child, id, type))
        {
            child.setProperty ("value", value, nullptr);
            found = true;
        }
    }

    if (! found)
    {
        juce::ValueTree child (type);
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        state.appendChild (child, nullptr);
    }
}

int PluginProcessor::readEditorWidthProperty()
{
    const juce::ScopedLock lock (presetLock);
    return (int) valueTreeState.state.getProperty (StateKeys::width, 0);
}

void PluginProcessor::writeEditorWidthProperty (int width)
{
    const juce::ScopedLock lock (presetLock);
    auto state = valueTreeState.state;

    // A width stored as text (a restored session) is the same width when it reads as that number.
    if (! state.hasProperty (StateKeys::width) || (int) state.getProperty (StateKeys::width) != width)
        state.setProperty (StateKeys::width, width, nullptr);
}

juce::var PluginProcessor::readStateProperty (const juce::String& id, const juce::String& type)
{
    const juce::ScopedLock lock (presetLock);
    const auto& state = valueTreeState.state;

    if (! state.getChildWithName (type).isValid())
        return invalidTree;

    for (const auto& child : state)
        if (matchesChild (child, id, type))
            return child.getProperty ("value");

    return invalidTree;
}
