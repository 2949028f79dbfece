// The asymmetric saturator's curve, its antiderivative and tanh for any vector of doubles V, and
// runs of them in vectors of vectorLanes doubles. Included, with no guard, once for each set of
// instructions (dsp/core/BothVectorWidths.h in AsymmetricSaturator.cpp; std::memcpy declared
// there). Every width gives the pair's results to the bit.

namespace lanes
{
#include "dsp/core/LaneMathKernels.h"
} // namespace lanes

typedef double Doubles __attribute__ ((vector_size (vectorLanes * sizeof (double))));

constexpr double negativeKnee = 0.6;

// The curve: tanh, its negative half bent at negativeKnee of the positive one.
template <typename V>
[[gnu::always_inline]] inline V shapeOf (V v) noexcept
{
    const auto positive = v >= 0.0;
    const V t = lanes::tanh (positive ? v : v / negativeKnee);
    return positive ? t : negativeKnee * t;
}

// log cosh v, written so that it does not overflow for large v.
template <typename V>
[[gnu::always_inline]] inline V logCosh (V v) noexcept
{
    const V magnitude = lanes::abs (v);
    return lanes::log1p (lanes::exp (-2.0 * magnitude)) + magnitude - lanes::ln2;
}

// The curve's antiderivative.
template <typename V>
[[gnu::always_inline]] inline V antiderivativeOf (V v) noexcept
{
    const auto positive = v >= 0.0;
    const V l = logCosh (positive ? v : v / negativeKnee);
    return positive ? l : negativeKnee * negativeKnee * l;
}

// |tanh| of each value, for count rounded down to whole vectors; returns how many were done.
inline int rectifiedTanhs (const double* values, double* results, int count) noexcept
{
    int i = 0;
    for (; i + vectorLanes <= count; i += vectorLanes)
        lanes::store (results + i, lanes::abs (lanes::tanh (lanes::load<Doubles> (values + i))));
    return i;
}

// The antiderivative of each argument and the curve of each bias argument (in place), for count
// rounded down to whole vectors; returns how many were done.
inline int curveValues (const double* arguments, double* antiderivatives, double* biasValues, int count) noexcept
{
    int i = 0;
    for (; i + vectorLanes <= count; i += vectorLanes)
    {
        lanes::store (antiderivatives + i, antiderivativeOf (lanes::load<Doubles> (arguments + i)));
        lanes::store (biasValues + i, shapeOf (lanes::load<Doubles> (biasValues + i)));
    }
    return i;
}
