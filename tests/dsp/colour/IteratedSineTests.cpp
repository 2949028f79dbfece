#include "dsp/colour/IteratedSine.h"
#include "dsp/core/VectorInstructions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// The curve with single-precision steps and the given sine of a single-precision value.
template <typename Sine>
float curveWith (float v, Sine sine)
{
    const float b = sine (v);
    const float b2 = b * b;
    const float b4 = b2 * b2;
    const float c = sine (b4 * b4 + b - 0.1f);
    const float c2 = c * c;
    const float d = sine (c2 * c2 + c - 0.1f);
    return d * d + d - 0.1f;
}

float librarySine (float x)
{
    return std::sin (x);
}

// Correctly rounded where the curve's own sine works (|x| <= 2), the library's beyond.
float correctlyRoundedSine (float x)
{
    return std::abs (x) <= 2.0f ? static_cast<float> (std::sin ((long double) x)) : std::sin (x);
}

// The curve in long double throughout.
long double curveExact (long double v)
{
    const auto b = std::sin (v);
    const auto c = std::sin (std::pow (b, 8.0L) + b - 0.1L);
    const auto d = std::sin (std::pow (c, 4.0L) + c - 0.1L);
    return d * d + d - 0.1L;
}

std::vector<float> arguments()
{
    std::vector<float> values;
    std::mt19937 random (38);
    std::uniform_real_distribution<float> wide (-3.0f, 3.0f), narrow (-0.2f, 0.2f);
    for (int i = 0; i < 200000; ++i)
        values.push_back (i % 2 == 0 ? wide (random) : narrow (random));
    for (float special : { 0.0f, -0.0f, 2.0f, -2.0f, 2.0000002f, -2.0000002f, 1.0e-30f, 100.0f })
        values.push_back (special);
    return values;
}

bool sameBits (float x, float y)
{
    return std::memcmp (&x, &y, sizeof (float)) == 0;
}
} // namespace

TEST (IteratedSine, roundsItsSinesCorrectlyAndFollowsTheLibrarySineWithinAFewSteps)
{
    int equal = 0;
    const auto values = arguments();
    for (const auto v : values)
    {
        const auto ours = IteratedSine::curve (v);
        equal += sameBits (ours, curveWith (v, correctlyRoundedSine)) ? 1 : 0;
        // The library's sinf is a step off in about 1 % of arguments; a step of a sine moves the
        // curve by a few steps at its level (|curve| < 2).
        ASSERT_NEAR (ours, curveWith (v, librarySine), 16.0 * std::ldexp (1.0, -24)) << v;
    }
    // Unequal only where a sine's exact value lies within about 1e-16 of a rounding boundary.
    EXPECT_GE (equal, (int) values.size() - 2);
}

TEST (IteratedSine, staysWithinSinglePrecisionOfTheExactCurve)
{
    for (const auto v : arguments())
        ASSERT_NEAR ((long double) IteratedSine::curve (v), curveExact (v), 2.0e-6L) << v;
}

TEST (IteratedSine, runsInEitherVectorWidthGiveTheCurveToTheBit)
{
    auto values = arguments();
    values.insert (values.begin() + 5, 50.0f); // beyond the polynomial, inside a vector
    for (const bool avx : { false, true })
    {
        if (avx && ! VectorInstructions::useAvx())
            continue;
        for (const int count : { (int) values.size(), 7, 3 })
        {
            std::vector<float> curves ((size_t) count);
            IteratedSine::curveRun (values.data(), curves.data(), count, avx);
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE (sameBits (curves[(size_t) i], IteratedSine::curve (values[(size_t) i]))) << values[(size_t) i] << (avx ? " avx" : " sse2");
        }
    }
}
