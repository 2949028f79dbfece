// The gain computer of DynamicsProcessor for vectors of vectorLanes doubles, the left and the
// right processor's samples in alternate lanes. Included, with no guard, once for each set of
// instructions (dsp/core/BothVectorWidths.h in DynamicsProcessor.cpp; std::memcpy, the x86
// intrinsics and GainComputerLanes declared there). Every lane as DynamicsProcessor::process
// gives it, to the bit: the single-precision steps are single-precision vector operations.

namespace lanes
{
#include "dsp/core/LaneMathKernels.h"
} // namespace lanes

typedef double Doubles __attribute__ ((vector_size (vectorLanes * sizeof (double))));
#include "dsp/core/SinglePrecisionLanes.h"

template <typename V, typename T>
[[gnu::always_inline]] inline V alternating (const T (&values)[2]) noexcept
{
    V v {};
    for (int lane = 0; lane < (int) (sizeof (V) / sizeof (v[0])); ++lane)
        v[lane] = values[lane % 2];
    return v;
}

// From the detected squares: each lane's reduction (dB, 0 or below; 0 where the square is under
// the knee for certain) and the gain it asks for, for count lanes (a whole number of vectors).
// Three loops, the logarithms, the reductions, the powers: each step's chain of dependent
// operations is short, so that the processor overlaps many vectors of it.
inline void reductionsAndGains (const double* squares, double* levels, float* reductions, double* gains, int count,
                                const GainComputerLanes& settings) noexcept
{
    constexpr double decibelsPerNeperOfPower = 4.3429448190325182765; // 10 / ln 10
    constexpr double ln10 = 2.30258509299404568402;
    const auto floor = lanes::splat<Doubles> (-100.0), one = lanes::splat<Doubles> (1.0), zero = lanes::splat<Doubles> (0.0);

    for (int i = 0; i < count; i += vectorLanes)
    {
        const auto square = lanes::load<Doubles> (squares + i);
        const auto positive = square > 0.0;
        const auto logarithm = decibelsPerNeperOfPower * lanes::log (positive ? square : one);
        lanes::store (levels + i, positive ? (logarithm < floor ? floor : logarithm) : floor);
    }

    const auto threshold = alternating<Doubles> (settings.threshold), quietSquare = alternating<Doubles> (settings.quietSquare);
    const auto slope = alternating<Floats> (settings.slope), halfSlope = alternating<Floats> (settings.halfSlope);
    const auto halfKnee = alternating<Floats> (settings.halfKnee), knee = alternating<Floats> (settings.knee);
    const auto zeros = Floats {};
    for (int i = 0; i < count; i += vectorLanes)
    {
        const auto diff = narrowed (lanes::load<Doubles> (levels + i) - threshold);
        const auto kneeReduction = (diff + halfKnee) * (diff + halfKnee) * halfSlope / knee;
        const auto reduction = diff <= -halfKnee ? zeros : (diff <= halfKnee ? kneeReduction : diff * slope);
        const auto kept = narrowed (lanes::load<Doubles> (squares + i) < quietSquare ? zero : widened (reduction));
        std::memcpy (reductions + i, &kept, sizeof (float) * vectorLanes);
    }

    for (int i = 0; i < count; i += vectorLanes)
    {
        Floats reduction {};
        std::memcpy (&reduction, reductions + i, sizeof (float) * vectorLanes);
        const auto power = lanes::exp (ln10 * widened (reduction / 20.0f));
        lanes::store (gains + i, widened (reduction) <= -100.0 ? zero : widened (narrowed (power)));
    }
}
