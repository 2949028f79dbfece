/*
 * Compares the sine/cosine pair and the expm1 of a negated argument with the standard library.
 * Inside the ranges 0 to pi/2 and 0 to 4, a dense set of probe points is scanned for the worst
 * error, which is held under a bound. Just outside and far outside those ranges the results must
 * equal the library's exactly.
 */
#include "dsp/filters/DesignMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// A million evenly spread points, the points either side of every grid point of both tables (where
// the remainder changes sign), and tiny values down to the smallest normal numbers, where only a
// relative error bound means anything.
std::vector<double> probePoints (double top)
{
    std::vector<double> points;
    constexpr int evenPoints = 1000000;
    for (int i = 0; i <= evenPoints; ++i)
        points.push_back (top * i / evenPoints);

    for (const double step : { pi / 64.0, 1.0 / 32.0 })
        for (double gridPoint = step; gridPoint < top; gridPoint += step)
            for (const double side : { -1.0, 1.0 })
                points.push_back (gridPoint + side * gridPoint * 1e-15);

    for (double tiny = 1e-300; tiny < 1e-2; tiny *= 1.5)
        points.push_back (tiny);

    return points;
}

double relativeError (double value, double reference)
{
    // The probe points start at x = 0, where sine and expm1 are exactly zero, so the absolute
    // error stands in there for a division by zero.
    return reference == 0.0 ? std::abs (value) : std::abs (value - reference) / std::abs (reference);
}
} // namespace

TEST (DesignMath, SineAndCosineStayWithinTheirStatedBoundsAcrossTheQuarterTurn)
{
    double worstSine = 0.0, worstCosine = 0.0;
    for (const auto x : probePoints (0.5 * pi))
    {
        const auto [sine, cosine] = DesignMath::sinCos (x);
        worstSine = std::max (worstSine, relativeError (sine, std::sin (x)));
        // The cosine falls to about 6e-17 at pi/2, where a relative error would blow up on mere
        // rounding, so its error is absolute.
        worstCosine = std::max (worstCosine, std::abs (cosine - std::cos (x)));
    }

    EXPECT_LT (worstSine, 1e-15);
    EXPECT_LT (worstCosine, 3e-16);
}

TEST (DesignMath, Expm1StaysWithinItsStatedBoundUpTo4)
{
    double worst = 0.0;
    for (const auto x : probePoints (4.0))
        worst = std::max (worst, relativeError (DesignMath::expm1OfNegative (x), std::expm1 (-x)));

    EXPECT_LT (worst, 1e-15);
}

TEST (DesignMath, OutsideTheirRangesTheyAreTheLibraryFunctions)
{
    for (const double x : { -1e-9, -0.5, 0.5 * pi + 1e-9, 3.0, 100.0 })
    {
        const auto [sine, cosine] = DesignMath::sinCos (x);
        EXPECT_EQ (sine, std::sin (x)) << x;
        EXPECT_EQ (cosine, std::cos (x)) << x;
    }

    for (const double x : { -1e-9, -1.0, 4.0 + 1e-9, 40.0 })
        EXPECT_EQ (DesignMath::expm1OfNegative (x), std::expm1 (-x)) << x;
}
