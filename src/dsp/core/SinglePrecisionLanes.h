// Single-precision lanes beside vectors of doubles, for kernels whose steps round through single
// precision. Included, with no guard, into a kernel's namespace after its Doubles (a vector of
// vectorLanes doubles) and the x86 intrinsics are declared.

// Four single-precision lanes, of which the baseline uses the low two.
typedef float Floats __attribute__ ((vector_size (4 * sizeof (float))));

// The conversions as single instructions (GCC lowers them through vector extensions to stores and
// loads); templates, so that only the width in use is compiled.
template <typename V = Doubles>
[[gnu::always_inline]] inline Floats narrowed (V x) noexcept
{
    if constexpr (sizeof (V) == sizeof (__m256d))
        return (Floats) _mm256_cvtpd_ps ((__m256d) x);
    else
        return (Floats) _mm_cvtpd_ps ((__m128d) x);
}

template <typename V = Doubles>
[[gnu::always_inline]] inline V widened (Floats x) noexcept
{
    if constexpr (sizeof (V) == sizeof (__m256d))
        return (V) _mm256_cvtps_pd ((__m128) x);
    else
        return (V) _mm_cvtps_pd ((__m128) x);
}
