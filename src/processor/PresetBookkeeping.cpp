// The processor's record of the current preset: which file is loaded, the file a restored session
// named but that is gone, the baseline and the go-back record. Every accessor holds the preset
// lock for its whole body, so no caller sees a half-updated record.

#include "processor/PluginProcessor.h"

#include "presetbank/DiskNames.h"
#include "presetbank/FileOperations.h"

namespace
{
bool isSameOrInside (const juce::String& path, const juce::File& file)
{
    return path.isNotEmpty() && (juce::File (path) == file || juce::File (path).isAChildOf (file));
}

// A remembered path below a renamed or moved folder follows it; any other stays as it is.
void followFolder (juce::String& path, const juce::File& oldFolder, const juce::File& newFolder)
{
    if (path.startsWith (juce::File::addTrailingSeparator (oldFolder.getFullPathName())))
        path = followRenamedPath (path, oldFolder, newFolder);
}
} // namespace

void PluginProcessor::setCurrentPresetFile (const juce::File& file, const juce::String& name)
{
    setCurrentPreset (file, name, q19p::lastWriteTimeMs (file));
}

void PluginProcessor::setCurrentPreset (const juce::File& file, const juce::String& name, juce::int64 lastWriteMs)
{
    const juce::ScopedLock lock (presetLock);
    // The name is shown and stored in the session: bytes of a file name that are not text stand as "?".
    currentPreset = { file.getFullPathName(), q19p::readableText (name), lastWriteMs };
    missingPreset = {};
}

void PluginProcessor::setCurrentPresetIdentity (const PresetIdentity& identity)
{
    const juce::ScopedLock lock (presetLock);
    currentPreset = identity;
}

juce::String PluginProcessor::getCurrentPresetName()
{
    const juce::ScopedLock lock (presetLock);
    return currentPreset.name;
}

juce::File PluginProcessor::getCurrentPresetPath()
{
    const juce::ScopedLock lock (presetLock);
    return currentPreset.path.isNotEmpty() ? juce::File (currentPreset.path) : juce::File();
}

juce::int64 PluginProcessor::getCurrentPresetTime()
{
    const juce::ScopedLock lock (presetLock);
    return currentPreset.lastWriteMs;
}

PresetIdentity PluginProcessor::getCurrentPresetIdentity()
{
    const juce::ScopedLock lock (presetLock);
    return currentPreset;
}

void PluginProcessor::forgetCurrentPresetFile()
{
    const juce::ScopedLock lock (presetLock);
    currentPreset.path.clear();
    currentPreset.lastWriteMs = 0;
    missingPreset = {};
    clearStateBeforeLoad();
}

void PluginProcessor::setMissingPresetPath (const juce::File& file, const juce::String& name, juce::int64 lastWriteMs)
{
    const juce::ScopedLock lock (presetLock);
    missingPreset = { file.getFullPathName(), q19p::readableText (name), lastWriteMs };
}

juce::File PluginProcessor::getMissingPresetPath()
{
    const juce::ScopedLock lock (presetLock);
    return missingPreset.path.isNotEmpty() && currentPreset.name == missingPreset.name ? juce::File (missingPreset.path)
                                                                                       : juce::File();
}

WalkNeighbours PluginProcessor::getWalkNeighbours()
{
    const juce::ScopedLock lock (presetLock);
    return walkNeighbours;
}

void PluginProcessor::setWalkNeighbours (const WalkNeighbours& neighbours)
{
    const juce::ScopedLock lock (presetLock);
    walkNeighbours = neighbours;
}

std::map<juce::String, float> PluginProcessor::getBaselineValues()
{
    const juce::ScopedLock lock (presetLock);
    return baseline;
}

int PluginProcessor::getBaselineGeneration()
{
    const juce::ScopedLock lock (presetLock);
    return baselineGeneration;
}

void PluginProcessor::replaceBaselineIfUnchanged (const std::map<juce::String, float>& values, int generation)
{
    const juce::ScopedLock lock (presetLock);

    if (! values.empty() && generation == baselineGeneration && values != baseline)
        baseline = values;
}

void PluginProcessor::clearStateBeforeLoad()
{
    const juce::ScopedLock lock (presetLock);
    stateBeforeLoad = {};
}

void PluginProcessor::dropStateBeforeLoadFor (const juce::File& file)
{
    const juce::ScopedLock lock (presetLock);

    if (! stateBeforeLoad.present || file == juce::File())
        return;

    if (isSameOrInside (stateBeforeLoad.path, file) || isSameOrInside (currentPreset.path, file))
        clearStateBeforeLoad();
}

void PluginProcessor::rewritePresetPaths (const juce::File& oldFile, const juce::File& newFile)
{
    const juce::ScopedLock lock (presetLock);
    abSlots.rewritePresetPaths (oldFile, newFile, {}, 0, 0);

    if (stateBeforeLoad.present && stateBeforeLoad.path.isNotEmpty())
        if (const auto moved = followRenamedPath (stateBeforeLoad.path, oldFile, newFile); moved.isNotEmpty())
            stateBeforeLoad.path = moved;

    // A preset deleted from a folder that is renamed or moved afterwards is stepped from in the
    // folder's new place. A neighbour moved on its own is not followed: the walk goes on from the
    // deleted preset's place, where that neighbour no longer stands.
    followFolder (missingPreset.path, oldFile, newFile);
    followFolder (walkNeighbours.previous, oldFile, newFile);
    followFolder (walkNeighbours.next, oldFile, newFile);
}
