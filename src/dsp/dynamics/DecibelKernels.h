// The limiter's decibel conversions for vectors of vectorLanes doubles. Included, with no guard,
// once for each set of instructions (dsp/core/BothVectorWidths.h in DynamicsProcessor.cpp;
// std::memcpy declared there). Every lane as DynamicsProcessor's pair conversions give it, to the
// bit.

namespace lanes
{
#include "dsp/core/LaneMathKernels.h"
} // namespace lanes

typedef double Doubles __attribute__ ((vector_size (vectorLanes * sizeof (double))));

// squareToDecibels of squares[i] into levels[i]; count is a whole number of vectors.
inline void squaresToDecibels (const double* squares, double* levels, int count) noexcept
{
    constexpr double decibelsPerNeperOfPower = 4.3429448190325182765; // 10 / ln 10
    const auto floor = lanes::splat<Doubles> (-100.0), one = lanes::splat<Doubles> (1.0);
    for (int i = 0; i < count; i += vectorLanes)
    {
        const auto square = lanes::load<Doubles> (squares + i);
        const auto positive = square > 0.0;
        const auto level = decibelsPerNeperOfPower * lanes::log (positive ? square : one);
        const auto limited = level < floor ? floor : level;
        lanes::store (levels + i, positive ? limited : floor);
    }
}

// e^(ln 10 exponents[i]) into powers[i]; count is a whole number of vectors.
inline void powersOfTen (const double* exponents, double* powers, int count) noexcept
{
    constexpr double ln10 = 2.30258509299404568402;
    for (int i = 0; i < count; i += vectorLanes)
        lanes::store (powers + i, lanes::exp (ln10 * lanes::load<Doubles> (exponents + i)));
}
