#pragma once

#include "dsp/colour/SaturationLevelFollower.h"

#include <juce_core/juce_core.h>

#include <array>

// The slow states an engine hands to its replacement, or keeps across a re-run of its recent
// input: what a fresh engine cannot rebuild from 16 ms of audio.
struct ContinuitySnapshot
{
    // One of the limiter's four detectors: its smoothed level and its last reduction.
    struct DetectorRecord
    {
        float level = 0.0f;
        float reduction = 0.0f;
        bool saved = false;
    };

    std::array<DetectorRecord, 4> detectors;
    SaturationLevelFollower::Snapshot saturation;
};

// What an engine switch captures from the running engine and writes into the new one.
struct CapturedContinuity
{
    // The DC removers of one TX unit.
    struct TxRecord
    {
        std::array<double, 2> dcStates {};
        bool saved = false;
    };

    ContinuitySnapshot snapshot;
    std::array<TxRecord, 2> tx;
    juce::int64 driftClock = 0;
};
