/*
 * Measures how far exp, log1p, log and tanh on a pair of doubles stray from the standard library's
 * results. The accuracy tests sweep their ranges with a lambda that keeps the worst error seen and
 * assert on it at the end, so a failure reports the size of the error and not the argument. Tanh
 * is held against the double library function, the others against long double. Further tests pin
 * infinities, NaN and exact zeros.
 */
#include "dsp/core/DoublePairMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The distance of x from the exact value in units of the last place of x's magnitude.
double ulpsFrom (double x, long double exact)
{
    const double reference = (double) exact;
    // The gap to the next double above: 2^-52 for a reference of 1.0, 2^-51 from 2.0 up to 4.0. A
    // reference of zero gives the smallest subnormal, so the divisor is still not zero.
    const double unit = std::nextafter (std::abs (reference), std::numeric_limits<double>::infinity()) - std::abs (reference);
    return (double) (std::abs ((long double) x - exact) / unit);
}
} // namespace

TEST (DoublePairMath, ExpStaysWithinOneAndAHalfUlpOfTheExactValueOverItsRange)
{
    double worst = 0.0;
    const auto check = [&worst] (double x)
    {
        const auto e = pairMath::exp (DoublePair::of (x, -x));
        worst = std::max ({ worst, ulpsFrom (e[0], std::exp ((long double) x)), ulpsFrom (e[1], std::exp ((long double) -x)) });
    };
    // Even steps reach 700; the geometric loop after them covers tiny arguments, which even steps
    // would skip.
    for (int i = 0; i <= 2'000'000; ++i)
        check (i * 3.5e-4);
    for (double x = 1.0e-300; x < 1.0; x *= 1.7)
        check (x);
    // exp (-708) is about 3.3e-308, still above the smallest normal double, 2.2e-308.
    check (708.0);
    check (0.0);
    EXPECT_LT (worst, 1.5);
}

TEST (DoublePairMath, ExpHoldsItsBoundsAndNonNumbers)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const auto e = pairMath::exp (DoublePair::of (infinity, -infinity));
    // Infinite arguments give the results of the end points 709 and -708, so the output stays
    // finite and above zero.
    EXPECT_EQ (e[0], pairMath::exp (DoublePair::both (709.0))[0]);
    EXPECT_EQ (e[1], pairMath::exp (DoublePair::both (-708.0))[0]);
    EXPECT_GT (e[1], 0.0);
    EXPECT_TRUE (std::isfinite (e[0]));
    EXPECT_TRUE (std::isnan (pairMath::exp (DoublePair::both (std::numeric_limits<double>::quiet_NaN()))[1]));
}

TEST (DoublePairMath, Log1pStaysWithinItsBoundsOnZeroToOne)
{
    double worstUlps = 0.0;     // below sqrt 2 - 1
    double worstAbsolute = 0.0; // above
    const auto check = [&] (double y)
    {
        const auto l = pairMath::log1p (DoublePair::both (y))[0];
        const auto exact = std::log1p ((long double) y);
        // Near zero the logarithm is itself tiny, so the error is counted in ulps; above the split
        // the result lies between 0.3466 and 0.6931 and an absolute bound serves.
        if (y <= 0.41421356237309503)
            worstUlps = std::max (worstUlps, ulpsFrom (l, exact));
        else
            worstAbsolute = std::max (worstAbsolute, (double) std::abs ((long double) l - exact));
    };
    for (int i = 0; i <= 2'000'000; ++i)
        check (i / 2'000'000.0);
    for (double y = 1.0e-300; y < 1.0; y *= 1.3)
        check (y);
    check (0.41421356237309503);
    // The next double falls in the other branch, so both sides of the split are tried at its very
    // edge.
    check (std::nextafter (0.41421356237309503, 1.0));
    EXPECT_EQ (pairMath::log1p (DoublePair::both (0.0))[0], 0.0);
    EXPECT_LT (worstUlps, 1.0);
    EXPECT_LT (worstAbsolute, 2.5e-16);
}

TEST (DoublePairMath, LogStaysWithinOneAndAHalfUlpOfTheExactValueForNormalNumbers)
{
    double worst = 0.0;
    const auto check = [&worst] (double x)
    {
        const auto inverse = 1.0 / x;
        const auto l = pairMath::log (DoublePair::of (x, inverse));
        worst = std::max ({ worst, ulpsFrom (l[0], std::log ((long double) x)), ulpsFrom (l[1], std::log ((long double) inverse)) });
    };
    // Steps from 0.5 to 2.5 are dense around 1, where the logarithm passes through zero and an ulp
    // shrinks with it.
    for (int i = 0; i <= 2'000'000; ++i)
        check (0.5 + i * 1.0e-6);
    for (double x = 1.0e-300; x < 1.0e300; x *= 1.37)
        check (x);
    EXPECT_EQ (pairMath::log (DoublePair::both (1.0))[0], 0.0);
    EXPECT_LT (worst, 1.5);
}

TEST (DoublePairMath, TanhStaysWithin1e15OfTheLibraryTanhEverywhere)
{
    // Dense steps through the curved part, then out to where both are exactly +-1, and the small
    // arguments where the difference form loses relative (not absolute) accuracy.
    double worst = 0.0;
    const auto check = [&worst] (double x)
    {
        const auto t = pairMath::tanh (DoublePair::of (x, -x));
        worst = std::max ({ worst, std::abs (t[0] - std::tanh (x)), std::abs (t[1] - std::tanh (-x)) });
    };
    for (int i = 0; i <= 4'000'000; ++i)
        check (i * 1.0e-5);
    for (double x = 40.0; x < 1.0e6; x *= 1.5)
        check (x);
    for (double x = 1.0e-300; x < 1.0; x *= 3.0)
        check (x);
    EXPECT_LT (worst, 1.0e-15);
}

TEST (DoublePairMath, TanhKeepsSignsLimitsAndNonNumbers)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const auto tanhOf = [] (double x) { return pairMath::tanh (DoublePair::both (x))[0]; };
    EXPECT_EQ (tanhOf (0.0), 0.0);
    EXPECT_EQ (tanhOf (800.0), 1.0);
    EXPECT_EQ (tanhOf (-infinity), -1.0);
    EXPECT_EQ (tanhOf (infinity), 1.0);
    EXPECT_TRUE (std::isnan (tanhOf (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_LT (tanhOf (-1.0e-3), 0.0);
}
