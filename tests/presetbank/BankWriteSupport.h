#pragma once

#include "presetbank/BankTree.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetFile.h"
#include "presetbank/SafeWrites.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>

namespace banktest
{
// The names in a snapshot that mark a write's leftover temporary.
inline juce::StringArray temporariesInTree (const DiskTree& tree)
{
    juce::StringArray names;

    for (const auto& [path, value] : tree)
        if (path.contains ("_temp") || q19p::isWriteTemporaryName (path.fromLastOccurrenceOf ("/", false, false)))
            names.add (path);

    return names;
}

// A hook that fails the n-th time (counted from 0) the step comes up, and lets every other step pass.
inline q19p::FileStepHook failingAt (q19p::FileStep failing, int occurrence = 0)
{
    return [failing, occurrence, seen = 0] (q19p::FileStep step) mutable
    {
        return step != failing || seen++ != occurrence;
    };
}

// The steps of one atomic write, in order, with a name for traces.
struct NamedStep
{
    const char* name;
    q19p::FileStep step;
};

inline const NamedStep writeSteps[] = {
    { "creating the temporary", q19p::FileStep::open },   { "writing it", q19p::FileStep::write },
    { "flushing it", q19p::FileStep::flush },             { "checking its size", q19p::FileStep::sizeCheck },
    { "putting it in place", q19p::FileStep::rename },
};

inline PresetData readBack (const juce::File& file)
{
    PresetData preset;
    EXPECT_TRUE (q19p::readPresetFile (file, preset)) << file.getFullPathName();
    return preset;
}
} // namespace banktest
