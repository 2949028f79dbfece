#include "dsp/filters/DesignMath.h"

#include <array>
#include <cmath>

namespace DesignMath
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Sine and cosine: grid step pi/32, so the remainder r is at most pi/64 = 0.049 and the first
// omitted Taylor terms, r^9/9! and r^10/10!, are below 5e-18 and 3e-20.
constexpr double angleStep = pi / 32.0;
constexpr int angleSteps = 16; // pi/2
constexpr double quarterTurn = angleSteps * angleStep;

struct AngleTable
{
    // The step split in two so that k times the high part is exact for every grid index k: the
    // remainder x - k step then takes one rounding of the tiny low part only.
    double stepHigh, stepLow;
    std::array<double, angleSteps + 1> sine, cosine;
};

// Built on first use (also during other files' static initialisation).
const AngleTable& angleTable()
{
    static const AngleTable table = []
    {
        AngleTable t;
        t.stepHigh = std::ldexp (std::nearbyint (std::ldexp (angleStep, 44)), -44);
        t.stepLow = angleStep - t.stepHigh;
        for (int k = 0; k <= angleSteps; ++k)
        {
            t.sine[(size_t) k] = std::sin (k * angleStep);
            t.cosine[(size_t) k] = std::cos (k * angleStep);
        }
        return t;
    }();
    return table;
}

// expm1: grid step 1/16, so |r| <= 1/32 and the first omitted term, r^9/9!, is below 8e-20 (2.5e-18
// of r). Grid points k/16 and the remainder k/16 - x are exact (Sterbenz). In
// expm1(-x) = e^{-k/16} expm1(r) + expm1(-k/16) the table term is zero or at least twice the other,
// so the sum loses at most one bit.
constexpr double exponentStep = 1.0 / 16.0;
constexpr int exponentSteps = 64; // 4

struct ExponentTable
{
    std::array<double, exponentSteps + 1> exp, expm1;
};

const ExponentTable& exponentTable()
{
    static const ExponentTable table = []
    {
        ExponentTable t;
        for (int k = 0; k <= exponentSteps; ++k)
        {
            t.exp[(size_t) k] = std::exp (-k * exponentStep);
            t.expm1[(size_t) k] = std::expm1 (-k * exponentStep);
        }
        return t;
    }();
    return table;
}
} // namespace

SinCos sinCos (double x) noexcept
{
    if (! (x >= 0.0 && x <= quarterTurn))
        return { std::sin (x), std::cos (x) };

    const auto& table = angleTable();
    const auto k = (size_t) (x * (1.0 / angleStep) + 0.5);
    const auto r = (x - (double) k * table.stepHigh) - (double) k * table.stepLow;
    // The series in powers of r^2 and r^4 side by side (Estrin's scheme), for a short dependency chain.
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto sinR = r + r * r2 * ((-1.0 / 6.0 + r2 * (1.0 / 120.0)) + r4 * (-1.0 / 5040.0));
    const auto cosR = (1.0 - 0.5 * r2) + r4 * ((1.0 / 24.0 - r2 * (1.0 / 720.0)) + r4 * (1.0 / 40320.0));
    const auto s = table.sine[k], c = table.cosine[k];
    return { s * cosR + c * sinR, c * cosR - s * sinR };
}

double expm1OfNegative (double x) noexcept
{
    if (! (x >= 0.0 && x <= exponentSteps * exponentStep))
        return std::expm1 (-x);

    const auto k = (size_t) (x * (1.0 / exponentStep) + 0.5);
    const auto r = (double) k * exponentStep - x;
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto expm1R = r * (((1.0 + r * (1.0 / 2.0)) + r2 * (1.0 / 6.0 + r * (1.0 / 24.0)))
                             + r4 * ((1.0 / 120.0 + r * (1.0 / 720.0)) + r2 * (1.0 / 5040.0 + r * (1.0 / 40320.0))));
    const auto& table = exponentTable();
    return table.exp[k] * expm1R + table.expm1[k];
}
} // namespace DesignMath
