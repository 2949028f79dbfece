// exp, log, log1p and tanh for any vector of doubles V, every width giving the same results to the bit.
// Included, with no guard, into a namespace of its own wherever a set of instructions needs them
// (DoublePairMath.h for pairs; kernels compiled for AVX include it again inside their namespace,
// so that their copy is AVX code). Templates, always inlined: compiled once for the baseline, a
// function would lower wide vectors to narrow ones. Expects std::memcpy declared.

// The vector of integers as wide as V.
template <typename V>
struct IntegersOf;
typedef double TwoLanes __attribute__ ((vector_size (16)));
template <>
struct IntegersOf<TwoLanes>
{
    typedef long long Type __attribute__ ((vector_size (16)));
};
typedef double FourLanes __attribute__ ((vector_size (32)));
template <>
struct IntegersOf<FourLanes>
{
    typedef long long Type __attribute__ ((vector_size (32)));
};

template <typename V>
[[gnu::always_inline]] inline V splat (double x) noexcept
{
    V v {};
    for (int lane = 0; lane < (int) (sizeof (V) / sizeof (double)); ++lane)
        v[lane] = x;
    return v;
}

template <typename V>
[[gnu::always_inline]] inline V load (const double* source) noexcept
{
    V v;
    std::memcpy (&v, source, sizeof (v));
    return v;
}

template <typename V>
[[gnu::always_inline]] inline void store (double* destination, V v) noexcept
{
    std::memcpy (destination, &v, sizeof (v));
}

template <typename V, typename B = typename IntegersOf<V>::Type>
[[gnu::always_inline]] inline B bitsOf (V x) noexcept
{
    B bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

template <typename V, typename B>
[[gnu::always_inline]] inline V fromBits (B bits) noexcept
{
    V x;
    std::memcpy (&x, &bits, sizeof (bits));
    return x;
}

// e^x within 1.5 ulp for -708 <= x <= 709; beyond, the value at the nearer bound (finite, never 0),
// and a non-number stays one. x = n ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two parts, so r is
// exact), e^r by its Taylor series to r^13 (truncation below 5e-18), times 2^n set in the exponent bits.
template <typename V>
[[gnu::always_inline]] inline V exp (V x) noexcept
{
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2High = 6.93147180369123816490e-01; // 32 low bits zero: n ln2High is exact
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double shifter = 6755399441055744.0;         // 1.5 * 2^52: adding it rounds to a whole number

    const V low = splat<V> (-708.0), high = splat<V> (709.0);
    const V atLeastLow = x < low ? low : x;                    // std::max (x, low), a non-number kept
    const V clamped = high < atLeastLow ? high : atLeastLow;   // std::min (.., high)
    const V shifted = log2e * clamped + shifter;
    const V n = shifted - shifter;
    const V r = (clamped - ln2High * n) - ln2Low * n;

    // Pairs of terms, summed by powers of r^2 and r^4 (Estrin's scheme) for a shorter chain of
    // dependent steps than Horner's; the largest terms, 1 + r + r^2 (...), are added last.
    const auto term = [] (int k) { double f = 1.0; for (int i = 2; i <= k; ++i) f *= i; return 1.0 / f; };
    const V r2 = r * r;
    const V r4 = r2 * r2;
    const V p23 = term (2) + term (3) * r;
    const V p45 = term (4) + term (5) * r;
    const V p67 = term (6) + term (7) * r;
    const V p89 = term (8) + term (9) * r;
    const V p1011 = term (10) + term (11) * r;
    const V p1213 = term (12) + term (13) * r;
    const V p8to13 = p89 + r2 * (p1011 + r2 * p1213);
    const V p4to13 = (p45 + r2 * p67) + r4 * p8to13;
    const V p = 1.0 + (r + r2 * (p23 + r2 * p4to13));

    // The whole number n sits in the low bits of shifted; 2^n is (n + 1023) in the exponent field.
    const auto wholeNumber = bitsOf (shifted) - bitsOf (splat<V> (shifter));
    return p * fromBits<V> ((wholeNumber + 1023) << 52);
}

// log (1 + f) for sqrt 2 / 2 - 1 <= f <= sqrt 2 - 1, within 1 ulp, as in fdlibm's log:
// s = f / (2 + f), log (1 + f) = f - (f^2 / 2 - s (f^2 / 2 + R (s^2))), R minimax with
// |error| < 2^-58.45.
template <typename V>
[[gnu::always_inline]] inline V logOfOnePlusReduced (V f) noexcept
{
    constexpr double lg1 = 6.666666666666735130e-01, lg2 = 3.999999999940941908e-01, lg3 = 2.857142874366239149e-01,
                     lg4 = 2.222219843214978396e-01, lg5 = 1.818357216161805012e-01, lg6 = 1.531383769920937332e-01,
                     lg7 = 1.479819860511658591e-01;

    const V s = f / (2.0 + f);
    const V z = s * s;
    const V w = z * z;
    const V evenTerms = w * (lg2 + w * (lg4 + w * lg6));
    const V oddTerms = z * (lg1 + w * (lg3 + w * (lg5 + w * lg7)));
    const V r = oddTerms + evenTerms;
    const V halfSquare = 0.5 * (f * f);
    return f - (halfSquare - s * (halfSquare + r));
}

constexpr double rootTwo = 1.41421356237309504880;

// log x for normal positive x, within 1.5 ulp: x = 2^k (1 + f) with
// sqrt 2 / 2 <= 1 + f < sqrt 2 (f exact), k ln 2 in two parts.
template <typename V>
[[gnu::always_inline]] inline V log (V x) noexcept
{
    typedef typename IntegersOf<V>::Type B;
    constexpr double ln2High = 6.93147180369123816490e-01;
    constexpr double ln2Low = 1.90821492927058770002e-10;
    const B exponentField = B {} + 0x7ff0000000000000LL;

    const auto bits = bitsOf (x);
    const auto mantissa = fromBits<V> ((bits & ~exponentField) | bitsOf (splat<V> (1.0))); // 1 <= m < 2
    const auto high = (B) (mantissa >= rootTwo);
    const V halved = mantissa * 0.5;
    const V reduced = fromBits<V> ((bitsOf (halved) & high) | (bitsOf (mantissa) & ~high));
    const B exponent = ((bits & exponentField) >> 52) - 1023 - high; // high is -1 where set
    const V k = __builtin_convertvector (exponent, V);
    const V f = reduced - 1.0;
    return ln2High * k + (logOfOnePlusReduced (f) + ln2Low * k);
}

template <typename V>
[[gnu::always_inline]] inline V abs (V x) noexcept
{
    return fromBits<V> (bitsOf (x) & 0x7fffffffffffffffLL);
}

// |magnitude| with the sign of x, as std::copysign.
template <typename V>
[[gnu::always_inline]] inline V copySign (V magnitude, V x) noexcept
{
    const auto signBit = bitsOf (splat<V> (-0.0));
    return fromBits<V> ((bitsOf (magnitude) & ~signBit) | (bitsOf (x) & signBit));
}

constexpr double ln2 = 0.69314718055994530942;

// log (1 + y) for 0 <= y <= 1: within 1 ulp where y <= sqrt 2 - 1, within 2.5e-16 absolute above,
// where 1 + y = 2 (1 + f) with f = (y - 1) / 2.
template <typename V>
[[gnu::always_inline]] inline V log1p (V y) noexcept
{
    typedef typename IntegersOf<V>::Type B;
    const auto halved = (B) (y > rootTwo - 1.0);
    const V f = halved ? (y - 1.0) * 0.5 : y;
    return fromBits<V> (bitsOf (splat<V> (ln2)) & halved) + logOfOnePlusReduced (f);
}

// tanh (x) as sign (x) (1 - 2 / (e^(2|x|) + 1)): one exp and one division. Its absolute error
// stays below 1e-15 (tested against std::tanh); the relative error near 0 is larger, so it serves
// only where the result is added to values of order 1, never divided by. Large |x| gives exactly
// +-1, a non-number stays one.
template <typename V>
[[gnu::always_inline]] inline V tanh (V x) noexcept
{
    const V magnitude = 1.0 - 2.0 / (exp (2.0 * abs (x)) + 1.0);
    return copySign (magnitude, x);
}
