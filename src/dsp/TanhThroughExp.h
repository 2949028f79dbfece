#pragma once

#include <cmath>

// tanh (x) as sign (x) (1 - 2 / (e^(2|x|) + 1)): one exp and one division, about half the work of
// std::tanh. Its absolute error stays below 1e-15 (tested against std::tanh); the relative error
// near 0 is larger, so it serves only where the result is added to values of order 1, never
// divided by. Large |x| gives exactly +-1, a non-number stays one.
inline double tanhThroughExp (double x) noexcept
{
    const double magnitude = 1.0 - 2.0 / (std::exp (2.0 * std::abs (x)) + 1.0);
    return std::copysign (magnitude, x);
}
