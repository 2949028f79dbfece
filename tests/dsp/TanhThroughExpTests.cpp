#include "dsp/TanhThroughExp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (TanhThroughExp, StaysWithin1e15OfTheLibraryTanhEverywhere)
{
    // Dense steps through the curved part, then out to where both are exactly +-1, and the small
    // arguments where the difference form loses relative (not absolute) accuracy.
    double worst = 0.0;
    const auto check = [&worst] (double x)
    {
        worst = std::max (worst, std::abs (tanhThroughExp (x) - std::tanh (x)));
        worst = std::max (worst, std::abs (tanhThroughExp (-x) - std::tanh (-x)));
    };
    for (int i = 0; i <= 4'000'000; ++i)
        check (i * 1.0e-5);
    for (double x = 40.0; x < 1.0e6; x *= 1.5)
        check (x);
    for (double x = 1.0e-300; x < 1.0; x *= 3.0)
        check (x);
    EXPECT_LT (worst, 1.0e-15);
}

TEST (TanhThroughExp, KeepsSignsLimitsAndNonNumbers)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ (tanhThroughExp (0.0), 0.0);
    EXPECT_EQ (tanhThroughExp (800.0), 1.0);
    EXPECT_EQ (tanhThroughExp (-infinity), -1.0);
    EXPECT_EQ (tanhThroughExp (infinity), 1.0);
    EXPECT_TRUE (std::isnan (tanhThroughExp (std::numeric_limits<double>::quiet_NaN())));
    EXPECT_LT (tanhThroughExp (-1.0e-3), 0.0);
}
