/*
 * Checks the parser and the builder of the 176-byte stage profile record against bytes laid out by
 * hand: a 4-byte tag, a version, the declared size, 4 ignored bytes and 20 doubles from offset 16.
 * A table of edited copies goes through the parser, and separate tests cover the order of its
 * checks, the builder's exact bytes and the shipped profile.
 */
#include "dsp/colour/StageProfileRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A well-formed record, byte by byte, written without the code under test.
std::vector<juce::uint8> wellFormedBytes (std::size_t size = 176)
{
    std::vector<juce::uint8> bytes (size, 0);
    std::memcpy (bytes.data(), "Q19A", 4);
    bytes[4] = 1;
    bytes[8] = 176;
    // At size 175 the loop stops before the twentieth value, which would end at byte 176, so
    // nothing is written past the vector.
    for (std::size_t k = 0; k < 20 && 16 + 8 * k + 8 <= size; ++k)
    {
        const double value = 1.0 + (double) k;
        std::memcpy (bytes.data() + 16 + 8 * k, &value, 8); // the test machine is little-endian
    }
    return bytes;
}

// k must lie in 0..19; value 19 fills bytes 168 to 175, the last of the record.
void putValue (std::vector<juce::uint8>& bytes, int k, double value)
{
    std::memcpy (bytes.data() + 16 + 8 * k, &value, 8);
}

struct RecordCase
{
    // Becomes part of the test's name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    std::vector<juce::uint8> bytes;
    bool accepted;
};

std::vector<RecordCase> recordCases()
{
    const auto edited = [] (auto edit)
    {
        auto bytes = wellFormedBytes();
        edit (bytes);
        return bytes;
    };
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    // versionInHighByte leaves byte 4 at 1, so a parser reading only the low byte would accept it.
    // Non-finite values sit at the first, a middle and the last place, so checking one end is not
    // enough.
    return {
        { "wellFormed", wellFormedBytes(), true },
        { "size175", wellFormedBytes (175), false },
        { "size177", wellFormedBytes (177), false },
        { "tagInOtherCase", edited ([] (auto& b) { b[3] = 'a'; }), false },
        { "tagAllLowerCase", edited ([] (auto& b) { std::memcpy (b.data(), "q19a", 4); }), false },
        { "version2", edited ([] (auto& b) { b[4] = 2; }), false },
        { "versionInHighByte", edited ([] (auto& b) { b[7] = 1; }), false },
        { "declaredSize175", edited ([] (auto& b) { b[8] = 175; }), false },
        { "reservedBytesSet", edited ([] (auto& b) { std::memset (b.data() + 12, 0xab, 4); }), true },
        { "firstValueInfinite", edited ([&] (auto& b) { putValue (b, 0, infinity); }), false },
        { "middleValueNegativeInfinite", edited ([&] (auto& b) { putValue (b, 9, -infinity); }), false },
        { "lastValueNaN", edited ([] (auto& b) { putValue (b, 19, std::nan ("")); }), false },
        { "denormalValue", edited ([] (auto& b) { putValue (b, 5, std::numeric_limits<double>::denorm_min()); }), true },
        { "negativeValue", edited ([] (auto& b) { putValue (b, 12, -3.0); }), true },
        { "zeroValues", edited ([] (auto& b) { std::memset (b.data() + 16, 0, 160); }), true },
    };
}

class StageProfileParsing : public testing::TestWithParam<RecordCase>
{
};

TEST_P (StageProfileParsing, AcceptsExactlyTheWellFormedRecordsAndLeavesOutUntouchedOtherwise)
{
    const auto& c = GetParam();
    StageProfileRecord out;
    // A marker pattern makes even a partial write by a refused parse visible.
    out.bytes.fill (0x5a);
    const auto before = out.bytes;

    juce::String reason;
    EXPECT_EQ (parseStageProfileRecord (c.bytes.data(), c.bytes.size(), out, &reason), c.accepted);

    if (c.accepted)
    {
        // The comparison covers the reserved bytes too, so the 0xab of reservedBytesSet must be
        // copied as it is.
        EXPECT_EQ (std::memcmp (out.bytes.data(), c.bytes.data(), 176), 0);
        EXPECT_TRUE (reason.isEmpty());
    }
    else
    {
        EXPECT_EQ (out.bytes, before);
        EXPECT_FALSE (reason.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, StageProfileParsing, testing::ValuesIn (recordCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (StageProfileRecord, NullDataIsRefused)
{
    StageProfileRecord out;
    // The size is right, which leaves the null pointer as the ground for refusal. Omitting the
    // reason argument must work as well.
    EXPECT_FALSE (parseStageProfileRecord (nullptr, 176, out));
}

TEST (StageProfileRecord, SizeIsCheckedBeforeTheTag)
{
    StageProfileRecord out;
    juce::String reason;
    auto bytes = wellFormedBytes (175);
    // Size and tag are now both wrong, and the reason text tells which check came first.
    std::memcpy (bytes.data(), "XXXX", 4);
    EXPECT_FALSE (parseStageProfileRecord (bytes.data(), bytes.size(), out, &reason));
    EXPECT_TRUE (reason.contains ("176 bytes")) << reason;
}

TEST (StageProfileRecord, BuiltRecordHasTheFixedLittleEndianLayout)
{
    std::array<double, 20> values {};
    // Runs from 0.125 down to -9.375, all different and exact in binary, so a swapped or rounded
    // value shows.
    for (int k = 0; k < 20; ++k)
        values[(size_t) k] = -0.5 * k + 0.125;

    const auto record = makeStageProfileRecord (values);
    const auto expected = [&]
    {
        auto bytes = wellFormedBytes();
        for (int k = 0; k < 20; ++k)
            putValue (bytes, k, values[(size_t) k]);
        return bytes;
    }();

    EXPECT_EQ (std::memcmp (record.bytes.data(), expected.data(), 176), 0);
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ (record.value (k), values[(size_t) k]);
}

TEST (StageProfileRecord, ShippedProfilePassesTheParser)
{
    const auto& shipped = getShippedStageProfile();
    StageProfileRecord out;
    EXPECT_TRUE (parseStageProfileRecord (shipped.bytes.data(), shipped.bytes.size(), out));
}
} // namespace
