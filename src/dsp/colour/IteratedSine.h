#pragma once

// The TX stage's iterated-sine curve in single precision: b = sin v, c = sin (b^8 + b - 0.1),
// d = sin (c^4 + c - 0.1), d^2 + d - 0.1. Its sines are a polynomial in double precision rounded to
// single precision (the library's sinf for |v| > 2): within one single-precision step of sinf,
// equal to it but for arguments near a rounding boundary. One value at a time, or a run in vectors
// (AVX or SSE2) with the same results to the bit.
namespace IteratedSine
{
float curve (float v) noexcept;

// curve (values[i]) into curves[i] for every i < count.
void curveRun (const float* values, float* curves, int count, bool useAvx) noexcept;
} // namespace IteratedSine
