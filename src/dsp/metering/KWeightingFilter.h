#pragma once

#include "dsp/filters/MatchedDesigns.h"

// The ITU-R BS.1770 K-weighting of one channel, designed for the running rate: a high-shelf
// pre-filter followed by the RLB high-pass, each in transposed direct form II.
class KWeightingFilter
{
public:
    using Coefficients = MatchedDesigns::BiquadCoefficients;

    // The pre-filter and the high-pass through the bilinear transform, pre-warped at their corners.
    static Coefficients designPreFilter (double sampleRate) noexcept;
    // The RLB high-pass keeps its numerator 1, -2, 1 unnormalised at every rate.
    static Coefficients designHighPass (double sampleRate) noexcept;

    // New coefficients for the rate; the states are cleared.
    void setSampleRate (double sampleRate) noexcept;
    void clear() noexcept;

    double process (double x) noexcept { return highPass.process (preFilter.process (x)); }

private:
    struct Section
    {
        double process (double x) noexcept
        {
            const double y = c.b0 * x + s1;
            s1 = c.b1 * x - c.a1 * y + s2;
            s2 = c.b2 * x - c.a2 * y;
            return y;
        }

        Coefficients c;
        double s1 = 0.0, s2 = 0.0;
    };

    Section preFilter, highPass;
};
