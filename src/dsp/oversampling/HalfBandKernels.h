// The half-band stages' inner loops for vectors of vectorLanes doubles. Included, with no guard,
// once for each set of instructions (dsp/core/BothVectorWidths.h in HalfBandOversampler.cpp):
// a template compiled for the baseline would lower wider vectors to narrow ones
// before it is inlined where AVX is on. Expects Run, std::memcpy and vectorLanes declared.

// A typedef, not an alias template: GCC drops vector_size from a dependent alias.
typedef double Vector __attribute__ ((vector_size (vectorLanes * sizeof (double))));
static_assert (sizeof (Vector) == vectorLanes * sizeof (double));

template <typename V>
constexpr int lanesOf = (int) (sizeof (V) / sizeof (double));

template <typename V>
[[gnu::always_inline]] inline V load (const double* source) noexcept
{
    V v;
    std::memcpy (&v, source, sizeof v);
    return v;
}

template <typename V>
[[gnu::always_inline]] inline void store (double* destination, V v) noexcept
{
    std::memcpy (destination, &v, sizeof v);
}

// The outer taps of several consecutive groups of outputs at once, so that their additions
// overlap. Each output sums its tap pairs from the first on, as JUCE's stages do, so the result
// is the same to the bit whatever the vector width.
template <typename V, int groups>
[[gnu::always_inline]] inline void outerSums (const Run& run, int i, V (&sums)[(size_t) groups]) noexcept
{
    constexpr int lanes = lanesOf<V>;
    const auto* w = run.work + i;

    for (int g = 0; g < groups; ++g)
        sums[g] = (load<V> (w + g * lanes) + load<V> (w + g * lanes + run.span)) * run.taps[0];

    for (int j = 1; j < run.numTaps; ++j)
        for (int g = 0; g < groups; ++g)
            sums[g] += (load<V> (w + g * lanes + j) + load<V> (w + g * lanes + run.span - j)) * run.taps[j];
}

// Output pairs: the filtered sample, then the centre tap's branch, a delayed input sample.
template <typename V>
[[gnu::always_inline]] inline void storeInterleaved (double* out, V filtered, V delayed) noexcept
{
    if constexpr (lanesOf<V> == 1)
    {
        out[0] = filtered;
        out[1] = delayed;
    }
    else if constexpr (lanesOf<V> == 2)
    {
        store (out, V (__builtin_shufflevector (filtered, delayed, 0, 2)));
        store (out + 2, V (__builtin_shufflevector (filtered, delayed, 1, 3)));
    }
    else
    {
        store (out, V (__builtin_shufflevector (filtered, delayed, 0, 4, 1, 5)));
        store (out + 4, V (__builtin_shufflevector (filtered, delayed, 2, 6, 3, 7)));
    }
}

// Outputs from i on in steps of groups vectors, while whole steps fit; returns where it stopped.
template <bool upward, typename V, int groups>
[[gnu::always_inline]] inline int runFrom (const Run& run, int i, int numSamples) noexcept
{
    constexpr int lanes = lanesOf<V>;

    for (; i + groups * lanes <= numSamples; i += groups * lanes)
    {
        V sums[(size_t) groups];
        outerSums<V, groups> (run, i, sums);

        for (int g = 0; g < groups; ++g)
        {
            const auto at = i + g * lanes;
            const auto centre = load<V> (run.odd + at);

            if constexpr (upward)
                storeInterleaved (run.out + 2 * at, sums[g], centre);
            else
                store (run.out + at, V (sums[g] + centre * 0.5));
        }
    }
    return i;
}

// Four vectors at a time keep the adders busy; the rest goes one vector, then one sample, at a time.
template <bool upward>
void runAll (const Run& run, int numSamples) noexcept
{
    auto i = runFrom<upward, Vector, 4> (run, 0, numSamples);
    i = runFrom<upward, Vector, 1> (run, i, numSamples);
    runFrom<upward, double, 1> (run, i, numSamples);
}

void up (const Run& run, int numSamples) noexcept { runAll<true> (run, numSamples); }
void down (const Run& run, int numSamples) noexcept { runAll<false> (run, numSamples); }
