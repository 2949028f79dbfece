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

// e^x within 1.5 ulp for -708 <= x <= 709; beyond, the value at the nearer bound (finite, never 0),
// and a non-number stays one. x = n ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two parts, so r is
// exact), e^r by its Taylor series to r^13 (truncation below 5e-18), times 2^n set in the exponent bits.
inline DoublePair exp (DoublePair x) noexcept
{
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2High = 6.93147180369123816490e-01; // 32 low bits zero: n ln2High is exact
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double shifter = 6755399441055744.0;         // 1.5 * 2^52: adding it rounds to a whole number

    const auto clamped = DoublePair::min (DoublePair::max (x, DoublePair::both (-708.0)), DoublePair::both (709.0));
    const auto shifted = log2e * clamped + DoublePair::both (shifter);
    const auto n = shifted - DoublePair::both (shifter);
    const auto r = (clamped - ln2High * n) - ln2Low * n;

    // Pairs of terms, summed by powers of r^2 and r^4 (Estrin's scheme) for a shorter chain of
    // dependent steps than Horner's; the largest terms, 1 + r + r^2 (...), are added last.
    const auto term = [] (int k) { double f = 1.0; for (int i = 2; i <= k; ++i) f *= i; return DoublePair::both (1.0 / f); };
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto p23 = term (2) + term (3) * r;
    const auto p45 = term (4) + term (5) * r;
    const auto p67 = term (6) + term (7) * r;
    const auto p89 = term (8) + term (9) * r;
    const auto p1011 = term (10) + term (11) * r;
    const auto p1213 = term (12) + term (13) * r;
    const auto p8to13 = p89 + r2 * (p1011 + r2 * p1213);
    const auto p4to13 = (p45 + r2 * p67) + r4 * p8to13;
    const auto p = DoublePair::both (1.0) + (r + r2 * (p23 + r2 * p4to13));

    // The whole number n sits in the low bits of shifted; 2^n is (n + 1023) in the exponent field.
    const Bits wholeNumber = bitsOf (shifted) - bitsOf (DoublePair::both (shifter));
    return p * fromBits ((wholeNumber + 1023) << 52);
}

// log (1 + f) for sqrt 2 / 2 - 1 <= f <= sqrt 2 - 1, within 1 ulp, as in fdlibm's log:
// s = f / (2 + f), log (1 + f) = f - (f^2 / 2 - s (f^2 / 2 + R (s^2))), R minimax with
// |error| < 2^-58.45.
inline DoublePair logOfOnePlusReduced (DoublePair f) noexcept
{
    constexpr double lg1 = 6.666666666666735130e-01, lg2 = 3.999999999940941908e-01, lg3 = 2.857142874366239149e-01,
                     lg4 = 2.222219843214978396e-01, lg5 = 1.818357216161805012e-01, lg6 = 1.531383769920937332e-01,
                     lg7 = 1.479819860511658591e-01;

    const auto s = f / (DoublePair::both (2.0) + f);
    const auto z = s * s;
    const auto w = z * z;
    const auto evenTerms = w * (DoublePair::both (lg2) + w * (DoublePair::both (lg4) + w * DoublePair::both (lg6)));
    const auto oddTerms = z * (DoublePair::both (lg1) + w * (DoublePair::both (lg3) + w * (DoublePair::both (lg5) + w * DoublePair::both (lg7))));
    const auto r = oddTerms + evenTerms;
    const auto halfSquare = 0.5 * (f * f);
    return f - (halfSquare - s * (halfSquare + r));
}

constexpr double ln2 = 0.69314718055994530942;
constexpr double rootTwo = 1.41421356237309504880;

// log (1 + y) for 0 <= y <= 1: within 1 ulp where y <= sqrt 2 - 1, within 2.5e-16 absolute above,
// where 1 + y = 2 (1 + f) with f = (y - 1) / 2.
inline DoublePair log1p (DoublePair y) noexcept
{
    const auto halved = (Bits) (y.v > rootTwo - 1.0);
    const auto f = select (halved, (y - DoublePair::both (1.0)) * DoublePair::both (0.5), y);
    return fromBits (bitsOf (DoublePair::both (ln2)) & halved) + logOfOnePlusReduced (f);
}

// log x for normal positive x, within 1.5 ulp: x = 2^k (1 + f) with
// sqrt 2 / 2 <= 1 + f < sqrt 2 (f exact), k ln 2 in two parts.
inline DoublePair log (DoublePair x) noexcept
{
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    const Bits exponentField { 0x7ff0000000000000LL, 0x7ff0000000000000LL };

    const auto bits = bitsOf (x);
    const auto mantissa = fromBits ((bits & ~exponentField) | bitsOf (DoublePair::both (1.0))); // 1 <= m < 2
    const auto high = (Bits) (mantissa.v >= rootTwo);
    const auto reduced = select (high, mantissa * DoublePair::both (0.5), mantissa);
    const auto exponent = ((bits & exponentField) >> 52) - 1023 - high; // high is -1 where set
    DoublePair k;
    k.v = __builtin_convertvector (exponent, DoublePair::Lanes);
    const auto f = reduced - DoublePair::both (1.0);
    return ln2High * k + (logOfOnePlusReduced (f) + ln2Low * k);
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
