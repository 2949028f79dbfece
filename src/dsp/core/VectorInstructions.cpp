/*
 * AVX is reported only when the processor supports it and the atomic flag does not force the
 * baseline; builds for other architectures report false.
 */
#include "dsp/core/VectorInstructions.h"

#include <atomic>

namespace
{
std::atomic<bool> baselineForced { false };

bool processorHasAvx() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports ("avx");
#else
    return false;
#endif
}
} // namespace

bool VectorInstructions::useAvx() noexcept
{
    return processorHasAvx() && ! baselineForced.load();
}

void VectorInstructions::forceBaseline (bool baseline) noexcept
{
    baselineForced.store (baseline);
}
