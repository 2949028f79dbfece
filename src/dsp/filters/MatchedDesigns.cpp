#include "dsp/filters/MatchedDesigns.h"

#include <algorithm>
#include <cmath>

namespace MatchedDesigns
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr double minimumQ = 0.5001;
constexpr double maximumCutoffRatio = 0.476;   // of the sample rate
constexpr double nyquistFitOmega = 0.9 * pi;   // the upper fit point of the magnitude fits
constexpr double twoPointMaxOmega = 0.55 * pi; // the lower fit point never goes above this
constexpr double tiltMaxRatio = 0.4;           // of the sample rate
constexpr double tiltMaxFrequency = 17000.0;

// Above this fraction of the rate the one-point fit rises above unity below its cutoff.
constexpr double onePointMaxRatio = 0.23;

double square (double x) { return x * x; }

// phi(w) = sin^2(w/2): 1 - cos w without the cancellation near 0.
double phi (double w) { return square (std::sin (0.5 * w)); }

// sin(w/2)/(w/2), the zero-order-hold factor of a difference.
double halfAngleSinc (double w) { return w == 0.0 ? 1.0 : std::sin (0.5 * w) / (0.5 * w); }

double clampedCutoff (double sampleRate, double frequency)
{
    return std::clamp (frequency, 1.0, maximumCutoffRatio * sampleRate);
}

// |D(e^{jw})|^2 of the matched poles, in a form that keeps precision near DC.
double denominatorPower (const MatchedPoles& p, double w)
{
    const auto oneMinusRSquared = square (p.oneMinusR);
    return (4.0 * p.r * phi (p.omegaD - w) + oneMinusRSquared)
         * (4.0 * p.r * phi (p.omegaD + w) + oneMinusRSquared);
}

// The numerator of the matched high-pass, r sinhc(z1) sinhc(z2) / sinc^2, as a complex value at w:
// with it the digital high-pass equals the prototype at w.
std::complex<double> highPassNumeratorAt (const MatchedPoles& p, double w)
{
    const std::complex<double> z1 { -0.5 * p.sigma, -0.5 * (p.omegaD + w) };
    const std::complex<double> z2 { -0.5 * p.sigma, 0.5 * (p.omegaD - w) };
    return p.r * sinhc (z1) * sinhc (z2) / square (halfAngleSinc (w));
}

// A numerator whose squared magnitude is prescribed at two frequencies (through Ma at t = phi(wm)
// and Mb at u = phi(0.9 pi)) yields its value at Nyquist and its quadratic term.
struct TwoPointFit
{
    double nyquistValue; // |N(-1)|
    double quadratic;    // B2
};

TwoPointFit solveTwoPointFit (double ma, double mb, double t, double u)
{
    const auto det = 4.0 * u * (1.0 - u) * t - 4.0 * t * (1.0 - t) * u;
    const auto nyquistSquared = (ma * 4.0 * u * (1.0 - u) - mb * 4.0 * t * (1.0 - t)) / det;
    return { std::sqrt (std::max (0.0, nyquistSquared)), (mb * t - ma * u) / det };
}

double lowPassPrototypePowerInverse (double rho, double q)
{
    return square (1.0 - square (rho)) + square (rho) / square (q);
}
} // namespace

MatchedPoles matchedPoles (double sampleRate, double frequency, double q)
{
    MatchedPoles p;
    p.omega0 = twoPi * clampedCutoff (sampleRate, frequency) / sampleRate;
    const auto zeta = 1.0 / (2.0 * std::max (q, minimumQ));
    p.sigma = zeta * p.omega0;
    p.omegaD = p.omega0 * std::sqrt (1.0 - square (zeta));
    p.r = std::exp (-p.sigma);
    p.oneMinusR = -std::expm1 (-p.sigma);
    p.a1 = -2.0 * p.r * std::cos (p.omegaD);
    p.a2 = square (p.r);
    p.dcDenominator = 4.0 * p.r * phi (p.omegaD) + square (p.oneMinusR);
    return p;
}

BiquadCoefficients designLowPassTwoPoint (double sampleRate, double frequency, double q)
{
    const auto p = matchedPoles (sampleRate, frequency, q);
    const auto a0 = p.dcDenominator;
    const auto omegaM = std::min (p.omega0, twoPointMaxOmega);
    const auto prototypeOmega = twoPi * std::max (frequency, 1.0) / sampleRate;
    const auto qFit = std::max (q, minimumQ);
    const auto t = phi (omegaM);
    const auto u = phi (nyquistFitOmega);

    const auto ma = denominatorPower (p, omegaM) / lowPassPrototypePowerInverse (omegaM / prototypeOmega, qFit)
                  - square (a0) * (1.0 - t);
    const auto mb = denominatorPower (p, nyquistFitOmega) / lowPassPrototypePowerInverse (nyquistFitOmega / prototypeOmega, qFit)
                  - square (a0) * (1.0 - u);
    const auto fit = solveTwoPointFit (ma, mb, t, u);
    const auto dn = fit.nyquistValue;

    auto e = 0.5 * (a0 - dn);
    const auto f = std::sqrt (std::max (0.0, square (e) + fit.quadratic));
    e = e >= 0.0 ? 0.5 * (e + f) : 0.5 * (e - f);
    const auto h = e != 0.0 ? -fit.quadratic / (4.0 * e) : 0.0;
    const auto e2 = 2.0 * (e - h);

    return { 0.25 * (e2 + a0 - dn), 0.5 * (a0 + dn), 0.25 * (a0 - e2 - dn), p.a1, p.a2 };
}

BiquadCoefficients designLowPassOnePoint (double sampleRate, double frequency, double q)
{
    const auto p = matchedPoles (sampleRate, frequency, q);
    const auto w0 = p.omega0;
    const auto x = -p.oneMinusR;
    const auto e = p.r;

    // D(e^{j w0}) as the product of its two pole factors.
    const std::complex<double> lower { 2.0 * e * phi (p.omegaD - w0) - x, -e * std::sin (p.omegaD - w0) };
    const std::complex<double> upper { 2.0 * e * phi (p.omegaD + w0) - x, e * std::sin (p.omegaD + w0) };
    const std::complex<double> prototypeAtCutoff { 0.0, -std::max (q, minimumQ) };
    const auto v = lower * upper * prototypeAtCutoff;
    const auto bigB = p.dcDenominator - v.real();
    const auto bigR = v.imag();

    const auto oneMinusCos = 2.0 * phi (w0);
    const auto sinW = std::sin (w0);
    const auto c = -2.0 * sinW * oneMinusCos;
    const auto b1 = (std::sin (2.0 * w0) * bigB + 2.0 * square (sinW) * bigR) / c;
    const auto b2 = (-oneMinusCos * bigR - sinW * bigB) / c;
    return { p.dcDenominator - b1 - b2, b1, b2, p.a1, p.a2 };
}

BiquadCoefficients designLowPass (double sampleRate, double frequency, double q, bool lowRateDesign)
{
    if (lowRateDesign || frequency > onePointMaxRatio * sampleRate)
        return designLowPassTwoPoint (sampleRate, frequency, q);

    return designLowPassOnePoint (sampleRate, frequency, q);
}

BiquadCoefficients designHighPass (double sampleRate, double frequency, double q)
{
    const auto p = matchedPoles (sampleRate, frequency, q);
    const auto gain = std::abs (highPassNumeratorAt (p, p.omega0));
    return { gain, -2.0 * gain, gain, p.a1, p.a2 };
}

TiltFactor designHighPassTilt (double sampleRate, double frequency, double q)
{
    const auto p = matchedPoles (sampleRate, frequency, q);
    const auto omegaT = twoPi * std::min (tiltMaxRatio * sampleRate, tiltMaxFrequency) / sampleRate;
    const auto w = highPassNumeratorAt (p, omegaT);
    const auto r1 = -w.imag() / std::sin (omegaT);
    return { w.real() - std::cos (omegaT) * r1, r1 };
}

ShelfBand designShelfBand (double sampleRate, double frequency, double q, double addedGain)
{
    constexpr double minimumMagnitude = 1e-4;
    if (std::abs (addedGain) < minimumMagnitude)
        addedGain = addedGain < 0.0 ? -minimumMagnitude : minimumMagnitude;
    const auto c = std::max (addedGain, -0.999);

    const auto p = matchedPoles (sampleRate, frequency, q);
    const auto a0 = p.dcDenominator;
    const auto omegaM = std::min (0.6 * p.omega0, 0.5 * pi);
    const auto prototypeOmega = twoPi * std::max (frequency, 1.0) / sampleRate;
    const auto qFit = std::max (q, minimumQ);
    const auto t = phi (omegaM);
    const auto u = phi (nyquistFitOmega);

    const auto shelfPower = [&] (double rho)
    {
        return (square (1.0 - (c + 1.0) * square (rho)) + square (rho) / square (qFit))
             * (1.0 / lowPassPrototypePowerInverse (rho, qFit));
    };

    const auto ma = denominatorPower (p, omegaM) * shelfPower (omegaM / prototypeOmega) - square (a0) * (1.0 - t);
    const auto mb = denominatorPower (p, nyquistFitOmega) * shelfPower (nyquistFitOmega / prototypeOmega) - square (a0) * (1.0 - u);
    const auto fit = solveTwoPointFit (ma, mb, t, u);
    const auto j = fit.nyquistValue;

    const auto kk = 0.5 * (j + a0);
    const auto m = std::sqrt (std::max (0.0, square (kk) + fit.quadratic));
    const auto k2 = 0.5 * (m + kk);

    ShelfBand band;
    band.p0 = a0;
    band.p1 = 2.0 * p.oneMinusR * (1.0 + p.r);
    band.p2 = 1.0 - p.a1 + p.a2;
    band.p3 = (2.0 * k2 + fit.quadratic / (2.0 * k2) - band.p1) / c;
    band.p4 = (j - band.p2) / c;
    return band;
}

SvfCoefficients toSvfCoefficients (const BiquadCoefficients& biquad)
{
    const auto dMinus = 1.0 - biquad.a1 + biquad.a2;
    const auto dPlus = 1.0 + biquad.a1 + biquad.a2;

    SvfCoefficients svf;
    svf.g = std::sqrt (dPlus / dMinus);
    svf.k = 2.0 * (1.0 - biquad.a2) / (svf.g * dMinus);
    svf.m0 = (biquad.b0 - biquad.b1 + biquad.b2) / dMinus;
    svf.m1 = 2.0 * (biquad.b0 - biquad.b2) / (svf.g * dMinus) - svf.k * svf.m0;
    svf.m2 = (biquad.b0 + biquad.b1 + biquad.b2) / dPlus - svf.m0;
    return svf;
}

std::complex<double> sinhc (std::complex<double> z)
{
    if (std::abs (z) < 1e-4)
    {
        const auto z2 = z * z;
        return 1.0 + z2 / 6.0 + z2 * z2 / 120.0;
    }

    return std::sinh (z) / z;
}
} // namespace MatchedDesigns
