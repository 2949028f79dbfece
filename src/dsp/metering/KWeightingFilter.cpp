/*
 * Computes the biquad coefficients of the two K-weighting sections for a given sample rate and
 * resets their delay states. Both designs turn a stored pi times frequency into k = tan (pi f /
 * fs) and divide by a0, which makes the leading feedback coefficient 1. setSampleRate installs
 * both sets and zeroes the states, so calling it breaks the continuity of a running signal.
 */
#include "dsp/metering/KWeightingFilter.h"

#include <cmath>

namespace
{
// pi times the corner frequencies (Hz), the Q values and the shelf gains of the BS.1770 prototype.
constexpr double preFilterCorner = 5284.078578647624;
constexpr double preFilterQ = 0.7071752369554193;
constexpr double preFilterGainExponent = 0.1999921926985;
constexpr double preFilterBandExponent = 0.499666774155;
constexpr double highPassCorner = 119.80611514566837;
constexpr double highPassQ = 0.5003270373253953;
} // namespace

KWeightingFilter::Coefficients KWeightingFilter::designPreFilter (double sampleRate) noexcept
{
    const double k = std::tan (preFilterCorner / sampleRate);
    const double highGain = std::pow (10.0, preFilterGainExponent);
    const double bandGain = std::pow (highGain, preFilterBandExponent);
    const double a0 = 1.0 + k / preFilterQ + k * k;

    // The gain is 1 at DC and highGain at Nyquist: 10^0.19999 is about 1.585, a shelf of roughly 4
    // dB.
    return { (highGain + bandGain * k / preFilterQ + k * k) / a0,
             2.0 * (k * k - highGain) / a0,
             (highGain - bandGain * k / preFilterQ + k * k) / a0,
             2.0 * (k * k - 1.0) / a0,
             (1.0 - k / preFilterQ + k * k) / a0 };
}

KWeightingFilter::Coefficients KWeightingFilter::designHighPass (double sampleRate) noexcept
{
    const double k = std::tan (highPassCorner / sampleRate);
    const double a0 = 1.0 + k / highPassQ + k * k;
    return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / highPassQ + k * k) / a0 };
}

void KWeightingFilter::setSampleRate (double sampleRate) noexcept
{
    preFilter.c = designPreFilter (sampleRate);
    highPass.c = designHighPass (sampleRate);
    clear();
}

void KWeightingFilter::clear() noexcept
{
    for (auto* section : { &preFilter, &highPass })
        section->s1 = section->s2 = 0.0;
}
