#include "dsp/colour/IteratedSine.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

namespace
{
#define Q19_VECTOR_KERNELS "dsp/colour/IteratedSineKernels.h"
#include "dsp/core/BothVectorWidths.h"
#undef Q19_VECTOR_KERNELS

float sineOf (float x) noexcept
{
    if (std::abs (x) <= baseline::polynomialLimit)
        return static_cast<float> (baseline::sinePolynomial (static_cast<double> (x)));
    return std::sin (x);
}
} // namespace

float IteratedSine::curve (float v) noexcept
{
    return baseline::iteratedCurve (v, sineOf);
}

void IteratedSine::curveRun (const float* values, float* curves, int count, bool useAvx) noexcept
{
    for (int i = 0; i < count;)
    {
        i += useAvx ? avx::curveRun (values + i, curves + i, count - i) : baseline::curveRun (values + i, curves + i, count - i);

        // What the vectors left: a vector with an argument beyond the polynomial's range, or the tail.
        for (const int end = std::min (count, i + 16); i < end; ++i)
            curves[i] = curve (values[i]);
    }
}
