// The iterated-sine curve for vectors of vectorLanes doubles, each lane holding a single-precision
// value. Included, with no guard, once for each set of instructions (dsp/core/BothVectorWidths.h in
// IteratedSine.cpp; vectorLanes, std::abs and the x86 intrinsics declared there): compiled once for
// the baseline, a function would lower wide vectors to narrow ones. No fused multiply-add is
// formed, so every width gives the scalar curve's results to the bit.

typedef double Doubles __attribute__ ((vector_size (vectorLanes * sizeof (double))));

// sin x for |x| <= 2 by its Taylor series to x^21 (truncation below 4e-16): far inside half a
// single-precision step, so rounded to single precision it is the correctly rounded sine but for
// arguments within about 1e-16 of a rounding boundary. The series in x^2 goes by Estrin's scheme,
// pairs of terms joined by powers of x^4 and x^8, for a short chain of dependent steps.
template <typename T>
[[gnu::always_inline]] inline T sinePolynomial (T x) noexcept
{
    constexpr double c3 = -1.0 / 6.0, c5 = 1.0 / 120.0, c7 = -1.0 / 5040.0, c9 = 1.0 / 362880.0, c11 = -1.0 / 39916800.0,
                     c13 = 1.0 / 6227020800.0, c15 = -1.0 / 1307674368000.0, c17 = 1.0 / 355687428096000.0,
                     c19 = -1.0 / 121645100408832000.0, c21 = 1.0 / 51090942171709440000.0;
    const T s = x * x;
    const T s2 = s * s;
    const T s4 = s2 * s2;
    const T low = (s * c5 + c3) + s2 * (s * c9 + c7);
    const T high = (s * c13 + c11) + s2 * (s * c17 + c15);
    const T p = (low + s4 * high) + (s4 * s4) * (s * c21 + c19);
    return x + x * s * p;
}

constexpr float polynomialLimit = 2.0f;

#include "dsp/core/SinglePrecisionLanes.h"

template <typename V = Doubles>
[[gnu::always_inline]] inline Floats loadLanes (const float* source) noexcept
{
    if constexpr (sizeof (V) == sizeof (__m256d))
        return (Floats) _mm_loadu_ps (source);
    else
        return (Floats) _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (source)));
}

template <typename V = Doubles>
[[gnu::always_inline]] inline void storeLanes (float* destination, Floats x) noexcept
{
    if constexpr (sizeof (V) == sizeof (__m256d))
        _mm_storeu_ps (destination, (__m128) x);
    else
        _mm_store_sd (reinterpret_cast<double*> (destination), _mm_castps_pd ((__m128) x));
}

[[gnu::always_inline]] inline Floats sineOf (Floats x) noexcept
{
    return narrowed (sinePolynomial (widened (x)));
}

// The curve in three steps, one sine each, every operation between the sines a single-precision
// one, for a float or for Floats. b lies in [-1, 1], so the later sines' arguments lie in
// [-1.1, 1.9].
template <typename F, typename Sine>
[[gnu::always_inline]] inline F firstStep (F v, Sine sine) noexcept
{
    return sine (v);
}

template <typename F, typename Sine>
[[gnu::always_inline]] inline F secondStep (F b, Sine sine) noexcept
{
    const auto b2 = b * b;
    const auto b4 = b2 * b2;
    return sine (b4 * b4 + b - 0.1f);
}

template <typename F, typename Sine>
[[gnu::always_inline]] inline F lastStep (F c, Sine sine) noexcept
{
    const auto c2 = c * c;
    const auto d = sine (c2 * c2 + c - 0.1f);
    return d * d + d - 0.1f;
}

template <typename F, typename Sine>
[[gnu::always_inline]] inline F iteratedCurve (F v, Sine sine) noexcept
{
    return lastStep (secondStep (firstStep (v, sine), sine), sine);
}

// The curve of values[i] into curves[i] for i < count rounded down to whole vectors, when every
// value lies within the polynomial's range; returns how many were done (none otherwise). Each step
// goes over all vectors before the next, so that the processor overlaps many vectors' chains of
// dependent operations.
inline int curveRun (const float* values, float* curves, int count) noexcept
{
    const int whole = count / vectorLanes * vectorLanes;
    for (int i = 0; i < whole; ++i)
        if (! (std::abs (values[i]) <= polynomialLimit))
            return 0;

    const auto sine = [] (Floats x) { return sineOf (x); };
    for (int i = 0; i < whole; i += vectorLanes)
        storeLanes (curves + i, firstStep (loadLanes (values + i), sine));
    for (int i = 0; i < whole; i += vectorLanes)
        storeLanes (curves + i, secondStep (loadLanes (curves + i), sine));
    for (int i = 0; i < whole; i += vectorLanes)
        storeLanes (curves + i, lastStep (loadLanes (curves + i), sine));
    return whole;
}
