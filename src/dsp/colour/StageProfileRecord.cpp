#include "dsp/colour/StageProfileRecord.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr char tag[] = "Q19A";
constexpr juce::uint32 version = 1;

void writeLittleEndian (juce::uint8* destination, juce::uint64 bits, int numBytes) noexcept
{
    for (int i = 0; i < numBytes; ++i)
        destination[i] = (juce::uint8) (bits >> (8 * i));
}

const char* findFault (const juce::uint8* bytes, std::size_t size) noexcept
{
    if (bytes == nullptr)
        return "no data";
    if (size != StageProfileRecord::byteSize)
        return "the record is not 176 bytes long";
    if (std::memcmp (bytes, tag, 4) != 0)
        return "the tag is not \"Q19A\"";
    if (juce::ByteOrder::littleEndianInt (bytes + 4) != version)
        return "the version is not 1";
    if (juce::ByteOrder::littleEndianInt (bytes + 8) != StageProfileRecord::byteSize)
        return "the declared size is not 176";

    StageProfileRecord record;
    std::memcpy (record.bytes.data(), bytes, StageProfileRecord::byteSize);
    for (int k = 0; k < StageProfileRecord::numValues; ++k)
        if (! std::isfinite (record.value (k)))
            return "a component value is not a finite number";

    return nullptr;
}
} // namespace

double StageProfileRecord::value (int index) const noexcept
{
    jassert (index >= 0 && index < numValues);
    const auto bits = juce::ByteOrder::littleEndianInt64 (bytes.data() + valuesOffset + 8 * (std::size_t) index);
    double result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

bool parseStageProfileRecord (const void* data, std::size_t size, StageProfileRecord& out, juce::String* reason)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (const auto* fault = findFault (bytes, size))
    {
        if (reason != nullptr)
            *reason = fault;
        return false;
    }

    std::memcpy (out.bytes.data(), bytes, StageProfileRecord::byteSize);
    return true;
}

StageProfileRecord makeStageProfileRecord (const std::array<double, StageProfileRecord::numValues>& values) noexcept
{
    StageProfileRecord record;
    std::memcpy (record.bytes.data(), tag, 4);
    writeLittleEndian (record.bytes.data() + 4, version, 4);
    writeLittleEndian (record.bytes.data() + 8, StageProfileRecord::byteSize, 4);

    for (int k = 0; k < StageProfileRecord::numValues; ++k)
    {
        juce::uint64 bits;
        std::memcpy (&bits, &values[(std::size_t) k], sizeof (bits));
        writeLittleEndian (record.bytes.data() + StageProfileRecord::valuesOffset + 8 * (std::size_t) k, bits, 8);
    }

    return record;
}

const StageProfileRecord& getShippedStageProfile() noexcept
{
    // A 1:1 line input transformer on a 50 % nickel-iron core (400 turns, 28.3 mm^2), fed from a
    // 150 ohm source into a 1.5 kohm load. Flux values are in tesla, currents in amperes.
    static constexpr double sourceResistance = 150.0;
    static constexpr double loadResistance = 1500.0;

    static const auto record = makeStageProfileRecord ({
        2.0e-4,                               // d0: smallest hysteresis threshold, 0.2 mT
        2000.0,                               // d1: thresholds up to 0.4 T, past which the loop closes
        5.65e-4,                              // d2: operator weight, A/T; with d9 a 15 H initial inductance
        0.0, 0.25, 0.5, 0.5, 0.0, -1.0,       // d3-d8: most hysteresis between a few mT and 0.1 T
        60.0,                                 // d9: 60 H once every operator is saturated (maximum permeability)
        1.2,                                  // d10: saturation knee, 1.2 T
        6.0,                                  // d11: saturation exponent
        1.0e-4,                               // d12: 100 us magnetic creep
        100.0 * sourceResistance - 9.9,       // d13: source resistance term
        loadResistance - 1500.0,              // d14: load resistance term
        12000.0, 1.5,                         // d15, d16: lamination eddy currents, corner 1.3 kHz
        33000.0, 10.0,                        // d17, d18: slower eddy-current path, corner 525 Hz
        10000.0                               // d19: 10 kohm across the winding
    });
    return record;
}
