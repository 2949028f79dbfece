#pragma once

#include "dsp/core/DoublePair.h"

#include <cstring>

// exp, log1p and tanh for both lanes of a pair at once, in baseline vector instructions: the
// library functions take one double per call, and these sit in per-sample loops at the
// oversampled rate. Error bounds below are tested against long double references
// (DoublePairMathTests).
namespace pairMath
{
typedef long long Bits __attribute__ ((vector_size (16)));

inline Bits bitsOf (DoublePair x) noexcept
{
    Bits bits;
    std::memcpy (&bits, &x.v, sizeof (bits));
    return bits;
}

inline DoublePair fromBits (Bits bits) noexcept
{
    DoublePair x;
    std::memcpy (&x.v, &bits, sizeof (bits));
    return x;
}

// Lane by lane: a where the mask lane is set (all ones), else b.
inline DoublePair select (Bits mask, DoublePair a, DoublePair b) noexcept
{
    return fromBits ((bitsOf (a) & mask) | (bitsOf (b) & ~mask));
}

inline DoublePair abs (DoublePair x) noexcept
{
    return fromBits (bitsOf (x) & Bits { 0x7fffffffffffffffLL, 0x7fffffffffffffffLL });
}

// |magnitude| with the sign of x, as std::copysign.
inline DoublePair copySign (DoublePair magnitude, DoublePair x) noexcept
{
    const Bits signBit { (long long) 0x8000000000000000ULL, (long long) 0x8000000000000000ULL };
    return fromBits ((bitsOf (magnitude) & ~signBit) | (bitsOf (x) & signBit));
}

namespace lanes
{
#include "dsp/core/LaneMathKernels.h"
} // namespace lanes


inline DoublePair exp (DoublePair x) noexcept
{
    return { lanes::exp (x.v) };
}

inline DoublePair logOfOnePlusReduced (DoublePair f) noexcept
{
    return { lanes::logOfOnePlusReduced (f.v) };
}

constexpr double ln2 = 0.69314718055994530942;
using lanes::rootTwo;

// log (1 + y) for 0 <= y <= 1: within 1 ulp where y <= sqrt 2 - 1, within 2.5e-16 absolute above,
// where 1 + y = 2 (1 + f) with f = (y - 1) / 2.
inline DoublePair log1p (DoublePair y) noexcept
{
    const auto halved = (Bits) (y.v > rootTwo - 1.0);
    const auto f = select (halved, (y - DoublePair::both (1.0)) * DoublePair::both (0.5), y);
    return fromBits (bitsOf (DoublePair::both (ln2)) & halved) + logOfOnePlusReduced (f);
}

inline DoublePair log (DoublePair x) noexcept
{
    return { lanes::log (x.v) };
}

// tanh (x) as sign (x) (1 - 2 / (e^(2|x|) + 1)): one exp and one division. Its absolute error
// stays below 1e-15 (tested against std::tanh); the relative error near 0 is larger, so it serves
// only where the result is added to values of order 1, never divided by. Large |x| gives exactly
// +-1, a non-number stays one.
inline DoublePair tanh (DoublePair x) noexcept
{
    const auto magnitude = DoublePair::both (1.0) - DoublePair::both (2.0) / (exp (2.0 * abs (x)) + DoublePair::both (1.0));
    return copySign (magnitude, x);
}
} // namespace pairMath
