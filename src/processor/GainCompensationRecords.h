#pragma once

#include <juce_core/juce_core.h>

#include <array>

// A consistent copy of the engine's loudness statistics, as gain compensation reads them.
struct LoudnessStats
{
    enum State { nothingMeasured = 0, collecting = 1, ready = 2 };
    using Values = std::array<double, 4>;

    juce::int32 state = nothingMeasured;
    // 1 when every attempt met the audio thread writing, else 0.
    juce::int32 readFailed = 0;
    // The statistics generation the values belong to.
    juce::uint32 generation = 0;
    // Input, processed, cross and aligned dry energy.
    Values values {};
};

// What gain compensation would set, for the editor.
struct GccDisplay
{
    float targetDb = 0.0f;
    // targetDb minus the current Main Out level in dB.
    float differenceDb = 0.0f;
    juce::int32 state = LoudnessStats::nothingMeasured;
};
