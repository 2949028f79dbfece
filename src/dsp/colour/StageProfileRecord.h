#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

// The twenty component values of the analog stage's transformer model, in their fixed 176-byte
// little-endian form: tag "Q19A", 32-bit version 1, 32-bit size 176, 4 reserved bytes, then the
// values d0 ... d19 as IEEE-754 doubles. A zeroed record carries no profile.
struct StageProfileRecord
{
    static constexpr std::size_t byteSize = 176;
    static constexpr int numValues = 20;
    static constexpr std::size_t valuesOffset = 16;

    // What each value is to the model.
    enum Value
    {
        smallestThreshold,    // d0: smallest hysteresis threshold
        thresholdRatio,       // d1: largest / smallest threshold, spaced geometrically
        totalWeight,          // d2: total weight of the hysteresis operators
        firstLogWeight,       // d3 ... d8: natural-log weight points across the operators
        linearDivisor = 9,    // d9: divisor of the linear magnetising term
        knee,                 // d10: saturation knee; 25 times it is the reset bound
        exponent,             // d11: saturation exponent
        creepTime,            // d12: creep time constant in seconds (<= 0: hard play limits)
        sourceTerm,           // d13: source resistance P = (d13 + 9.9) / 100
        loadTerm,             // d14: load resistance Q = d14 + 1500
        firstLossResistance,  // d15: first loss branch, off when <= 0
        firstLossInductance,  // d16
        secondLossResistance, // d17: second loss branch, off when <= 0
        secondLossInductance, // d18
        shuntResistance       // d19: across the winding, none when <= 0
    };
    static constexpr int numLogWeights = 6;

    double value (int index) const noexcept;

    std::array<juce::uint8, byteSize> bytes {};
};

// Checks bytes as a stage profile record and copies them to out when they are one: exactly 176
// bytes, the tag, version 1, size 176 and twenty finite values. The values' meaning is not judged
// here (see AnalogStage::findUnrunnableValue). A refused record leaves out untouched and, when
// reason is given, says why.
bool parseStageProfileRecord (const void* data, std::size_t size, StageProfileRecord& out,
                              juce::String* reason = nullptr);

// The record with the given values, tag, version and size.
StageProfileRecord makeStageProfileRecord (const std::array<double, StageProfileRecord::numValues>& values) noexcept;

// The product's transformer: the record every engine's analog stage is prepared from.
const StageProfileRecord& getShippedStageProfile() noexcept;
