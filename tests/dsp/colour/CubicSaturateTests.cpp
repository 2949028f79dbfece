/*
 * Checks numerically that multiplying by oneThird may replace the division by 3 in a clipper pass,
 * and that cubicSaturate gives a pair the same results as single values.
 */
#include "dsp/colour/CubicSaturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// One pass of the clipper with v^2 / 3 as the quotient it stands for.
float passByQuotient (float v)
{
    // The square is rounded to single precision before widening, in both helpers, so only the
    // quotient and the product can make them differ.
    const float square = v * v;
    return static_cast<float> (1.5 * static_cast<double> (v) * (1.0 - static_cast<double> (square) / 3.0));
}

float passByProduct (float v)
{
    const float square = v * v;
    return static_cast<float> (1.5 * static_cast<double> (v) * (1.0 - static_cast<double> (square) * oneThird));
}
} // namespace

TEST (CubicSaturate, APassByTheProductWithAThirdIsTheQuotientsOrOneSinglePrecisionStepAway)
{
    // Every 61st single-precision value of [0, 1]: 17 million of the 2^30.
    int differing = 0;
    // Non-negative floats sort like their bit patterns, so counting up to 0x3f800000, the pattern
    // of 1.0f, climbs through [0, 1].
    for (std::uint32_t bits = 0; bits <= 0x3f800000u; bits += 61)
    {
        float v;
        std::memcpy (&v, &bits, sizeof (v));
        const float exact = passByQuotient (v);
        const float product = passByProduct (v);
        if (product != exact)
        {
            ++differing;
            // A pass maps [0, 1] into itself, so nextafter toward 2 steps upward.
            EXPECT_EQ (std::abs (product - exact), std::nextafter (std::abs (exact), 2.0f) - std::abs (exact)) << v;
        }
    }
    EXPECT_LE (differing, 10);
}

TEST (CubicSaturate, PairsGiveTheSingleValuesResults)
{
    for (const float v : { -5.0f, -1.0f, -0.7319f, -0.2f, 0.0f, 1.0e-30f, 0.01f, 0.5f, 0.8f, 1.0f, 3.0f })
    {
        // Opposite signs in the two lanes would expose swapped lanes.
        const auto pair = cubicSaturate (DoublePair::of (v, -v));
        EXPECT_EQ ((float) pair[0], cubicSaturate (v)) << v;
        EXPECT_EQ ((float) pair[1], cubicSaturate (-v)) << v;
    }
}
