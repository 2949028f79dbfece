#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/core/DoublePair.h"

#include <array>

// One channel of biquad in transposed direct form II whose coefficients glide to each newly
// assigned set, so a filter can be redesigned while it plays without a click.
class MSmoother
{
public:
    // The rate given is the smoothing rate: it sets how fast a new coefficient set is reached.
    void prepare (const juce::dsp::ProcessSpec& smoothingSpec) noexcept;

    // Takes effect at the next run: at once for the first set after preparation or reset, else by
    // gliding from the set in effect. a0 = 0 gives an all-zero set.
    void setCoefficients (double b0, double b1, double b2, double a0, double a1, double a2) noexcept;

    // Filters in place; afterwards states too small to matter are set to 0.
    void process (double* samples, int numSamples) noexcept;
    // process on two channels at once, each through its own smoother, in the lanes of a pair: the
    // same results, with the two chains of dependent steps overlapped.
    static void processPair (MSmoother& left, MSmoother& right, double* leftSamples, double* rightSamples, int numSamples) noexcept;

    // Clears the state; the next assigned set takes effect at once.
    void reset() noexcept;

    double getSmoothingStep() const noexcept { return smoothingStep; }
    double getGlidePosition() const noexcept { return position; }

private:
    using CoefficientSet = std::array<double, 5>; // b0, b1, b2, a1, a2

    void takeAssignedCoefficients() noexcept;
    void advanceGlide() noexcept;

    static constexpr CoefficientSet passThrough { 1.0, 0.0, 0.0, 0.0, 0.0 };

    CoefficientSet assigned = passThrough;
    CoefficientSet from = passThrough, to = passThrough, inEffect = passThrough;
    double s1 = 0.0, s2 = 0.0;
    double position = 0.0;
    double smoothingStep = 0.0;
    bool firstUpdate = true;
};
