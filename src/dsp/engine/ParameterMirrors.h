#pragma once

#include "vocabulary/Identifiers.h"

#include <array>
#include <atomic>

// One atomic float per parameter value the audio path may read, in one block. Written by the
// processor's parameterChanged on any thread, read by the engine on the audio thread without locks.
// Each cell starts at its parameter's default, which the parameter layout reads back as the default.
using ParameterMirror = std::atomic<float>;

class ParameterMirrors
{
public:
    ParameterMirrors();

    // The cell of a parameter id, or null for an id without one ("qv_q19_infodump", "qv_q19_aax").
    // Compares the text pointer first, so an id that is a copy of the constant is the fast path.
    ParameterMirror* find (const juce::String& id) noexcept;
    const ParameterMirror* find (const juce::String& id) const noexcept;

    // The cell of an id known to have one.
    ParameterMirror& operator[] (const juce::String& id) noexcept;
    const ParameterMirror& operator[] (const juce::String& id) const noexcept;

    static constexpr int numCells = 50;

private:
    struct Cell
    {
        const juce::String* id;
        ParameterMirror value;
    };

    int indexOf (const juce::String& id) const noexcept;

    std::array<Cell, numCells> cells;
};
