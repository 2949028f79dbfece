// The TX stage's cubic curve on stereo runs, in vectors of vectorLanes doubles: the first half of
// the lanes channel 0's samples, the second half channel 1's. Included, with no guard, once for
// each set of instructions (dsp/core/BothVectorWidths.h in T517.cpp; the x86 intrinsics and
// oneThird declared there). Every lane as the pair path gives it, to the bit.

typedef double Doubles __attribute__ ((vector_size (vectorLanes * sizeof (double))));
constexpr int samplesPerVector = vectorLanes / 2;

// Each lane rounded to single precision and widened again, one instruction each way (GCC lowers
// the same through vector extensions to stores and loads). A template, so that only the width in
// use is compiled.
template <typename V>
[[gnu::always_inline]] inline V roundedToFloat (V x) noexcept
{
    if constexpr (sizeof (V) == sizeof (__m256d))
        return (V) _mm256_cvtps_pd (_mm256_cvtpd_ps ((__m256d) x));
    else
        return (V) _mm_cvtps_pd (_mm_cvtpd_ps ((__m128d) x));
}

[[gnu::always_inline]] inline Doubles splat (double x) noexcept
{
    return Doubles {} + x;
}

// cubicSaturate of each lane.
[[gnu::always_inline]] inline Doubles cubicSaturate (Doubles v) noexcept
{
    const Doubles low = v < -1.0 ? splat (-1.0) : v; // std::max (v, -1)
    v = 1.0 < low ? splat (1.0) : low;               // std::min (.., 1)

    for (int pass = 0; pass < 3; ++pass)
    {
        const auto square = roundedToFloat (v * v);
        v = roundedToFloat (1.5 * v * (1.0 - square * oneThird));
    }

    return v;
}

// channel0[k] in the first half of the lanes, channel1[k] in the second.
[[gnu::always_inline]] inline Doubles byChannel (const double* channel0, const double* channel1) noexcept
{
    Doubles v {};
    for (int k = 0; k < samplesPerVector; ++k)
    {
        v[k] = channel0[k];
        v[samplesPerVector + k] = channel1[k];
    }
    return v;
}

[[gnu::always_inline]] inline Doubles perChannel (const double (&values)[2]) noexcept
{
    Doubles v {};
    for (int k = 0; k < samplesPerVector; ++k)
    {
        v[k] = values[0];
        v[samplesPerVector + k] = values[1];
    }
    return v;
}

// Sample i of both channels through the curve with the amounts a (per channel; the dry part
// 1 - a rounded to single precision), the input gains drives[i] and the output gains makeups[i]
// times the channel factors, for count rounded down to whole vectors; returns how many samples
// were done.
inline int cubicRun (double* left, double* right, int count, const double* drives, const double* makeups,
                     const double (&amounts)[2], const double (&driveFactors)[2], const double (&makeupFactors)[2],
                     double curveGain) noexcept
{
    const auto a = perChannel (amounts), dry = roundedToFloat (1.0 - a);
    const auto driveFactor = perChannel (driveFactors), makeupFactor = perChannel (makeupFactors);

    int i = 0;
    for (; i + samplesPerVector <= count; i += samplesPerVector)
    {
        const auto x = byChannel (left + i, right + i);
        const auto wet = roundedToFloat (a * x);
        const auto v = roundedToFloat (byChannel (drives + i, drives + i) * driveFactor * wet);
        const auto shaped = roundedToFloat (cubicSaturate (v) * curveGain);
        const auto y = byChannel (makeups + i, makeups + i) * makeupFactor * shaped + dry * x;
        for (int k = 0; k < samplesPerVector; ++k)
        {
            left[i + k] = y[k];
            right[i + k] = y[samplesPerVector + k];
        }
    }
    return i;
}
