#pragma once

// Which vector instructions the hot loops of the DSP are compiled for when a stage is prepared:
// AVX (four doubles) where the processor has it, else SSE2 (two doubles, every x86-64 processor).
// Both paths give results within the bounds their stages state; tests force the baseline to
// compare the two on one machine.
namespace VectorInstructions
{
// True when AVX is there and the baseline is not forced.
bool useAvx() noexcept;

// For tests: every stage prepared from now on takes the baseline path (or the fastest again).
void forceBaseline (bool baseline) noexcept;
} // namespace VectorInstructions
