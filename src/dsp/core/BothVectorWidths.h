// Compiles the kernel header named by Q19_VECTOR_KERNELS twice, with no include guard: into
// namespace baseline with vectorLanes 2 (SSE2, on every x86-64 processor) and into namespace avx
// with vectorLanes 4 and AVX code, chosen at run time (VectorInstructions). Include it inside a
// namespace of the kernels' own within an anonymous namespace (a folder's files compile together,
// so two kernel sets must not meet), after what the kernels need. Functions compiled once for the
// baseline would lower wide vectors to narrow ones; AVX code never reaches a baseline function.

namespace baseline
{
constexpr int vectorLanes = 2;
#include Q19_VECTOR_KERNELS
} // namespace baseline

#if defined(__x86_64__)
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx")
 #endif
namespace avx
{
constexpr int vectorLanes = 4;
#include Q19_VECTOR_KERNELS
} // namespace avx
 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#else
namespace avx = baseline;
#endif
