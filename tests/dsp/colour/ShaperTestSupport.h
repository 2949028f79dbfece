#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

// Independent references for the shaping stages: the static curves written out in double
// precision, their Fourier coefficients by numerical integration over one period of a sine, the
// harmonics of a processed periodic signal, and one-pole responses in closed form.
namespace ShaperTestSupport
{
using Complex = std::complex<double>;

constexpr double pi = 3.14159265358979323846;

inline double minus4dB() { return std::pow (10.0, -0.2); }
inline double plus4dB() { return std::pow (10.0, 0.2); }
inline double decibelsToGain (double decibels) { return std::pow (10.0, decibels / 20.0); }

// The soft clipper: limit to +-1, then three passes of 1.5 v (1 - v^2 / 3).
inline double cubicCurve (double v)
{
    v = std::clamp (v, -1.0, 1.0);
    for (int pass = 0; pass < 3; ++pass)
        v = 1.5 * v * (1.0 - v * v / 3.0);
    return v;
}

// The iterated sine before its DC removal.
inline double iteratedSineCurve (double v)
{
    const auto b = std::sin (v);
    const auto c = std::sin (std::pow (b, 8.0) + b - 0.1);
    const auto d = std::sin (std::pow (c, 4.0) + c - 0.1);
    return d * d + d - 0.1;
}

// The complex Fourier coefficient of harmonic k of g (theta) over one period, scaled so that
// A sin (theta) has coefficient -jA at k = 1 (the same scaling as harmonicOf below). Trapezoidal
// integration of a smooth periodic function converges exponentially.
inline Complex fourierCoefficient (const std::function<double (double)>& g, int k, int points = 8192)
{
    Complex sum = 0.0;
    for (int i = 0; i < points; ++i)
    {
        const auto theta = 2.0 * pi * i / points;
        sum += g (theta) * std::polar (1.0, -k * theta);
    }
    return sum * (k == 0 ? 1.0 : 2.0) / static_cast<double> (points);
}

// Harmonic k of samples [start, start + length) of a signal whose period is `period` samples; the
// phase is that of a sine sin (2 pi n / period) started at n = 0, so start is a whole period.
inline Complex harmonicOf (const std::vector<double>& samples, int start, int length, int period, int k)
{
    Complex sum = 0.0;
    for (int n = start; n < start + length; ++n)
        sum += samples[(size_t) n] * std::polar (1.0, -2.0 * pi * k * n / period);
    return sum * (k == 0 ? 1.0 : 2.0) / static_cast<double> (length);
}

inline double omegaOf (double frequency, double rate) { return 2.0 * pi * frequency / rate; }

// The frequency nearest f that fits a whole number of cycles into the 16384-sample fit window of
// FilterTestSupport::measureGain, so that the harmonics a shaper adds do not leak into the fit.
inline double wholeCyclesFrequency (double f, double rate)
{
    constexpr double window = 16384.0;
    return std::max (1.0, std::round (f * window / rate)) * rate / window;
}

// s := v + c (s - v): (1 - c) / (1 - c z^-1).
inline Complex onePoleLowPass (double c, double omega)
{
    return (1.0 - c) / (1.0 - c * std::polar (1.0, -omega));
}

inline double onePoleCoefficient (double frequency, double rate)
{
    return std::exp (-2.0 * pi * frequency / rate);
}

inline std::vector<double> sine (double amplitude, int period, int length)
{
    std::vector<double> samples ((size_t) length);
    for (int n = 0; n < length; ++n)
        samples[(size_t) n] = amplitude * std::sin (2.0 * pi * n / period);
    return samples;
}

// The law values of the asymmetric saturator at an amount x in 0..1.
struct SaturatorLaws
{
    explicit SaturatorLaws (double x)
        : cut (decibelsToGain (-6.0 * x) - 1.0),
          drive (decibelsToGain (18.0 * x)),
          bias (x / 2.0),
          out (decibelsToGain (-6.5 * x)),
          boost (decibelsToGain (3.0 * x) - 1.0),
          top (1.0 - 0.7 * x)
    {
        const auto t = std::min (x / 0.2, 1.0);
        wet = t * t * (3.0 - 2.0 * t);
    }

    double cut, drive, bias, out, boost, top, wet;
};

// The saturator's filters before the curve: a low shelf of `cut` below 180 Hz.
inline Complex saturatorInputShelf (const SaturatorLaws& laws, double rate, double omega)
{
    return 1.0 + laws.cut * onePoleLowPass (onePoleCoefficient (180.0, rate), omega);
}

// ...and after it: the 10 Hz DC blocker, a low shelf of `boost` below 180 Hz and the 6 kHz high
// shelf that keeps `top` of the highs.
inline Complex saturatorOutputFilters (const SaturatorLaws& laws, double rate, double omega)
{
    const auto dcBlocker = 1.0 - onePoleLowPass (onePoleCoefficient (10.0, rate), omega);
    const auto lowShelf = 1.0 + laws.boost * onePoleLowPass (onePoleCoefficient (180.0, rate), omega);
    const auto highShelf = laws.top + (1.0 - laws.top) * onePoleLowPass (onePoleCoefficient (6000.0, rate), omega);
    return dcBlocker * lowShelf * highShelf;
}

// Small signals see the curve as its unit slope, the bias taken out again, and the
// antiderivative quotient as the average of two successive samples; with the dry mix the whole
// saturator is this chain of one-pole filters.
inline Complex saturatorSmallSignal (double x, double rate, double frequency, double drive, double makeup)
{
    const SaturatorLaws laws (x);
    const auto omega = omegaOf (frequency, rate);
    const auto twoSampleAverage = (1.0 + std::polar (1.0, -omega)) / 2.0;
    const auto wet = saturatorInputShelf (laws, rate, omega) * laws.drive * drive * twoSampleAverage
                   * makeup * laws.out * saturatorOutputFilters (laws, rate, omega);
    return 1.0 + laws.wet * (wet - 1.0);
}

} // namespace ShaperTestSupport
