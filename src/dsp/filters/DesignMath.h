#pragma once

// The sine, cosine and exponential the filter designs need, for the ranges they use, at a fraction
// of the cost of the general library functions: sections redesign before every sample while their
// frequency glides. Each is a correctly rounded table value at the nearest grid point times a short
// Taylor series of the remainder, so the error is a few roundings (bounds below, checked against the
// standard functions across the whole range by the tests). Outside its range each falls back to
// the standard function.
namespace DesignMath
{
struct SinCos
{
    double sine, cosine;
};

// For 0 <= x <= pi/2 (every half angle of a design lies there): relative error below 1e-15 for the
// sine and absolute error below 3e-16 (little more than an ulp of 1) for the cosine.
SinCos sinCos (double x) noexcept;

// expm1(-x), for 0 <= x <= 4 (pole radii e^-x with x up to 3): relative error below 1e-15.
double expm1OfNegative (double x) noexcept;
} // namespace DesignMath
