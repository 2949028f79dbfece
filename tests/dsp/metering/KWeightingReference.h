#pragma once

#include "dsp/FilterTestSupport.h"

#include <cmath>
#include <complex>

// The K-weighting of ITU-R BS.1770 as an independent reference: the stages published for 48 kHz,
// and the analog prototypes they come from (a +4 dB high shelf near 1682 Hz and a 38 Hz high-pass),
// evaluated in closed form at the frequency a bilinear design pre-warped at the corner maps f to.
namespace KWeightingReference
{
using Complex = std::complex<double>;
using FilterTestSupport::pi;

// BS.1770-4, Tables 1 and 2.
const MatchedDesigns::BiquadCoefficients publishedPreFilter { 1.53512485958697, -2.69169618940638, 1.19839281085285,
                                                              -1.69065929318241, 0.73248077421585 };
const MatchedDesigns::BiquadCoefficients publishedHighPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

// Corners in Hz; the shelf's gain in dB at high frequencies, its band gain that gain raised to a power.
struct Prototype
{
    double corner, q, gainDecibels = 0.0, bandExponent = 0.0;
};

constexpr Prototype shelfStage { 1681.974450955533, 0.7071752369554193, 3.999843853973347, 0.499666774155 };
constexpr Prototype highPassStage { 38.13547087602444, 0.5003270373253953 };

// tan(pi f / fs) / tan(pi f0 / fs): the normalised analog frequency of f after pre-warping at f0.
inline double warped (double f, double f0, double sampleRate)
{
    return std::tan (pi * f / sampleRate) / std::tan (pi * f0 / sampleRate);
}

inline Complex shelf (double f, double sampleRate)
{
    const auto& p = shelfStage;
    const double high = std::pow (10.0, p.gainDecibels / 20.0);
    const double band = std::pow (high, p.bandExponent);
    const Complex s { 0.0, warped (f, p.corner, sampleRate) };
    return (high * s * s + band * s / p.q + 1.0) / (s * s + s / p.q + 1.0);
}

// The high-pass numerator 1, -2, 1 is left unnormalised: its gain is the bilinear denominator's
// 1 + K/Q + K^2 at every rate.
inline Complex unnormalisedHighPass (double f, double sampleRate)
{
    const auto& p = highPassStage;
    const double k = std::tan (pi * p.corner / sampleRate);
    const Complex s { 0.0, warped (f, p.corner, sampleRate) };
    return (1.0 + k / p.q + k * k) * s * s / (s * s + s / p.q + 1.0);
}

// The same high-pass keeping the 48 kHz stage's gain at Nyquist at every rate.
inline Complex nyquistMatchedHighPass (double f, double sampleRate)
{
    const auto& c = publishedHighPass;
    const double nyquistGain = (c.b0 - c.b1 + c.b2) / (1.0 - c.a1 + c.a2);
    const Complex s { 0.0, warped (f, highPassStage.corner, sampleRate) };
    return nyquistGain * s * s / (s * s + s / highPassStage.q + 1.0);
}

// The power gain of the whole weighting at f, as the tracker designs it.
inline double powerGain (double f, double sampleRate)
{
    return std::norm (shelf (f, sampleRate) * unnormalisedHighPass (f, sampleRate));
}
} // namespace KWeightingReference
