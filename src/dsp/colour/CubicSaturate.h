#pragma once

#include "dsp/core/DoublePair.h"

#include <algorithm>

// v^2 / 3 as a product, not a division: of the 2^30 single-precision values in [0, 1] only ten
// end a pass one single-precision step away from the quotient's (CubicSaturateTests).
constexpr double oneThird = 1.0 / 3.0;

// The soft clipper shared by the saturation and TX stages: the input limited to [-1, 1], then
// three passes of v := 1.5 v (1 - v^2 / 3), which keeps +-1 fixed with a flat top. Its slope at
// rest is 1.5^3 = 3.375. Each pass squares in single precision and multiplies in double.
inline float cubicSaturate (float v) noexcept
{
    v = std::clamp (v, -1.0f, 1.0f);

    for (int pass = 0; pass < 3; ++pass)
    {
        const float square = v * v;
        v = static_cast<float> (1.5 * static_cast<double> (v) * (1.0 - static_cast<double> (square) * oneThird));
    }

    return v;
}

// cubicSaturate of two values at once, each a float held in a lane: the same results.
inline DoublePair cubicSaturate (DoublePair v) noexcept
{
    v = DoublePair::min (DoublePair::max (v, DoublePair::both (-1.0)), DoublePair::both (1.0));

    for (int pass = 0; pass < 3; ++pass)
    {
        const auto square = DoublePair::roundedToFloat (v * v);
        v = DoublePair::roundedToFloat (1.5 * v * (DoublePair::both (1.0) - square * DoublePair::both (oneThird)));
    }

    return v;
}

// The small-signal slope of cubicSaturate.
constexpr double cubicSaturateSlope = 3.375;
