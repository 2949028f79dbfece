#include "dsp/colour/IteratedSine.h"

#include <cmath>
#include <immintrin.h>

namespace
{
namespace sineKernels
{
#define Q19_VECTOR_KERNELS "dsp/colour/IteratedSineKernels.h"
#include "dsp/core/BothVectorWidths.h"
#undef Q19_VECTOR_KERNELS
} // namespace sineKernels

float sineOf (float x) noexcept
{
    if (std::abs (x) <= sineKernels::baseline::polynomialLimit)
        return static_cast<float> (sineKernels::baseline::sinePolynomial (static_cast<double> (x)));
    return std::sin (x);
}
} // namespace

float IteratedSine::curve (float v) noexcept
{
    return sineKernels::baseline::iteratedCurve (v, [] (float x) { return sineOf (x); });
}

void IteratedSine::curveRun (const float* values, float* curves, int count, bool useAvx) noexcept
{
    // What the vectors leave: the tail, or every value when one lies beyond the polynomial's range.
    const int done = useAvx ? sineKernels::avx::curveRun (values, curves, count) : sineKernels::baseline::curveRun (values, curves, count);
    for (int i = done; i < count; ++i)
        curves[i] = curve (values[i]);
}
