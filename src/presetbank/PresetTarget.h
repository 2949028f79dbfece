#pragma once

#include "presetbank/PresetRecords.h"

#include <juce_core/juce_core.h>

// The plug-in state as the bank sees it: what a preset is loaded into and whose parameter ranges a
// written file follows. The processor implements it. Message thread, except findParameterRange,
// which any thread may call.
class PresetTarget
{
public:
    virtual ~PresetTarget() = default;

    // The range of a parameter id, null for an id of no parameter.
    virtual const juce::NormalisableRange<float>* findParameterRange (const juce::String& id) const = 0;

    virtual void rememberStateBeforeLoad() = 0;
    virtual void applyPreset (const PresetData& preset, const juce::String& name) = 0;
    virtual void setCurrentPreset (const juce::File& file, const juce::String& name, juce::int64 lastWriteMs) = 0;
    virtual PresetIdentity getCurrentPresetIdentity() = 0;
    // The loaded preset's file that has gone (deleted here, or gone before a session was restored)
    // while its name is still the current one; the empty file when there is none.
    virtual juce::File getMissingPresetPath() = 0;
    // The loaded preset's neighbours. They live with the instance, not with a window, so that a
    // window opened later steps from a gone preset as the window that remembered them would have.
    virtual WalkNeighbours getWalkNeighbours() = 0;
    virtual void setWalkNeighbours (const WalkNeighbours& neighbours) = 0;
};
