#pragma once

#include "dsp/core/DoublePair.h"

#include <cstring>

// exp, log, log1p and tanh for both lanes of a pair at once, in baseline vector instructions (the
// functions of LaneMathKernels.h, which AVX kernels compile again for four lanes): the library
// functions take one double per call, and these sit in per-sample loops at the oversampled rate.
// Their error bounds are tested against long double references (DoublePairMathTests).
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

namespace lanes
{
#include "dsp/core/LaneMathKernels.h"
} // namespace lanes

inline DoublePair abs (DoublePair x) noexcept
{
    return { lanes::abs (x.v) };
}

inline DoublePair copySign (DoublePair magnitude, DoublePair x) noexcept
{
    return { lanes::copySign (magnitude.v, x.v) };
}

inline DoublePair exp (DoublePair x) noexcept
{
    return { lanes::exp (x.v) };
}

inline DoublePair log (DoublePair x) noexcept
{
    return { lanes::log (x.v) };
}

inline DoublePair log1p (DoublePair y) noexcept
{
    return { lanes::log1p (y.v) };
}

inline DoublePair tanh (DoublePair x) noexcept
{
    return { lanes::tanh (x.v) };
}
} // namespace pairMath
