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
    const float b = sineOf (v);
    const float b2 = b * b;
    const float b4 = b2 * b2;
    const float c = sineOf (b4 * b4 + b - 0.1f);
    const float c2 = c * c;
    const float d = sineOf (c2 * c2 + c - 0.1f);
    return d * d + d - 0.1f;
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
