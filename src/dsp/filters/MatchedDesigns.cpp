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

// The sine and cosine of half an angle. Every angle the designs need is a half-angle sum or
// difference of a few such pairs, so one sine-cosine pair replaces a trigonometric call per use:
// sin w = 2 sin(w/2) cos(w/2), 1 - cos w = 2 sin^2(w/2).
struct HalfAngle
{
    double sine, cosine;
};

HalfAngle halfAngleOf (double w) { return { std::sin (0.5 * w), std::cos (0.5 * w) }; }

// The half angle of a + b and of a - b from the half angles of a and b.
HalfAngle sumOf (HalfAngle a, HalfAngle b)
{
    return { a.sine * b.cosine + a.cosine * b.sine, a.cosine * b.cosine - a.sine * b.sine };
}

HalfAngle differenceOf (HalfAngle a, HalfAngle b)
{
    return { a.sine * b.cosine - a.cosine * b.sine, a.cosine * b.cosine + a.sine * b.sine };
}

// The plain complex product. The operator also recovers infinities (with a check and a library
// call on every product), which finite design values never need.
std::complex<double> times (std::complex<double> a, std::complex<double> b)
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

double sineOfWhole (HalfAngle h) { return 2.0 * h.sine * h.cosine; }

// phi(w) = sin^2(w/2): 1 - cos w without the cancellation near 0.
double phi (HalfAngle h) { return square (h.sine); }

// sin(w/2)/(w/2), the zero-order-hold factor of a difference.
double halfAngleSinc (HalfAngle h, double w) { return w == 0.0 ? 1.0 : h.sine / (0.5 * w); }

const HalfAngle nyquistFitHalfAngle = halfAngleOf (nyquistFitOmega);

// The poles with the half angle of their angle, which the numerator fits reuse.
struct PolesAndAngle
{
    MatchedPoles poles;
    HalfAngle damped; // of omegaD
};

PolesAndAngle polesAndAngle (const PoleShape& shape, double frequency)
{
    PolesAndAngle result;
    auto& p = result.poles;
    p.omega0 = shape.radiansPerHz * std::clamp (frequency, 1.0, shape.maximumCutoff);
    p.sigma = shape.zeta * p.omega0;
    p.omegaD = shape.dampedRatio * p.omega0;

    // e^-sigma from the same call as its precise complement.
    const auto rMinusOne = std::expm1 (-p.sigma);
    p.r = 1.0 + rMinusOne;
    p.oneMinusR = -rMinusOne;

    result.damped = halfAngleOf (p.omegaD);
    p.a1 = -2.0 * p.r * (1.0 - 2.0 * phi (result.damped));
    p.a2 = square (p.r);
    p.dcDenominator = 4.0 * p.r * phi (result.damped) + square (p.oneMinusR);
    return result;
}

// The prototype's frequency in radians per sample, from the unclamped frequency.
double prototypeOmegaOf (const PoleShape& shape, double frequency) { return shape.radiansPerHz * std::max (frequency, 1.0); }

// |D(e^{jw})|^2 of the matched poles, in a form that keeps precision near DC.
double denominatorPower (const PolesAndAngle& pa, HalfAngle w)
{
    const auto& p = pa.poles;
    const auto oneMinusRSquared = square (p.oneMinusR);
    return (4.0 * p.r * phi (differenceOf (pa.damped, w)) + oneMinusRSquared)
         * (4.0 * p.r * phi (sumOf (pa.damped, w)) + oneMinusRSquared);
}

// |r sinhc(z1) sinhc(z2)| / sinc^2(w0/2), the gain of the matched high-pass, in real arithmetic:
// with sinh(sigma/2) = (1 - r)/(2 sqrt r) and |sinh(x + jy)|^2 = sinh^2 x + sin^2 y, the product
// of the two sinh magnitudes is sqrt(P(w0))/(4r), and |z1 z2| = |2 z1| |2 z2| / 4.
double highPassGain (const PolesAndAngle& pa)
{
    const auto& p = pa.poles;
    const auto w = p.omega0;
    const auto cutoff = halfAngleOf (w);
    const auto twiceZProduct = (square (p.sigma) + square (p.omegaD + w)) * (square (p.sigma) + square (p.omegaD - w));
    return 0.25 * square (w) * std::sqrt (denominatorPower (pa, cutoff) / (twiceZProduct * square (square (cutoff.sine))));
}

// r sinhc(z1) sinhc(z2) / sinc^2 at the tilt point, as a complex value, in real arithmetic: with
// x = -sigma/2, sinh x = -(1 - r)/(2 sqrt r) and cosh x = (1 + r)/(2 sqrt r), so
// r sinh(x + jy1) sinh(x + jy2) = N1 N2 / 4 with N = -(1 - r) cos y + j (1 + r) sin y.
TiltFactor tiltFactor (const PolesAndAngle& pa, const TiltPoint& tilt)
{
    const auto& p = pa.poles;
    const HalfAngle tiltHalf { tilt.halfSine, tilt.halfCosine };
    const auto upper = sumOf (pa.damped, tiltHalf);        // y1 = -(wd + wt)/2
    const auto lower = differenceOf (pa.damped, tiltHalf); // y2 = (wd - wt)/2
    const std::complex<double> n1 { -p.oneMinusR * upper.cosine, -(1.0 + p.r) * upper.sine };
    const std::complex<double> n2 { -p.oneMinusR * lower.cosine, (1.0 + p.r) * lower.sine };
    const std::complex<double> twiceZ1 { -p.sigma, -(p.omegaD + tilt.omega) };
    const std::complex<double> twiceZ2 { -p.sigma, p.omegaD - tilt.omega };

    // N1 N2 / (2 z1 2 z2), dividing through the conjugate to stay in plain multiplications.
    const auto denominator = times (twiceZ1, twiceZ2);
    const auto scale = 1.0 / ((square (denominator.real()) + square (denominator.imag())) * tilt.sincSquared);
    const auto w = times (times (n1, n2), std::conj (denominator)) * scale;

    const auto r1 = -w.imag() * tilt.inverseSine;
    return { w.real() - tilt.cosine * r1, r1 };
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

PoleShape poleShapeFor (double sampleRate, double q)
{
    PoleShape shape;
    shape.radiansPerHz = twoPi / sampleRate;
    shape.maximumCutoff = maximumCutoffRatio * sampleRate;
    shape.onePointLimit = onePointMaxRatio * sampleRate;
    shape.fitQ = std::max (q, minimumQ);
    shape.zeta = 1.0 / (2.0 * shape.fitQ);
    shape.dampedRatio = std::sqrt (1.0 - square (shape.zeta));
    return shape;
}

MatchedPoles matchedPoles (double sampleRate, double frequency, double q)
{
    return polesAndAngle (poleShapeFor (sampleRate, q), frequency).poles;
}

BiquadCoefficients designLowPassTwoPoint (double sampleRate, double frequency, double q)
{
    return designLowPassTwoPoint (poleShapeFor (sampleRate, q), frequency);
}

BiquadCoefficients designLowPassTwoPoint (const PoleShape& shape, double frequency)
{
    const auto pa = polesAndAngle (shape, frequency);
    const auto& p = pa.poles;
    const auto a0 = p.dcDenominator;
    const auto omegaM = std::min (p.omega0, twoPointMaxOmega);
    const auto fitHalfAngle = halfAngleOf (omegaM);
    const auto prototypeOmega = prototypeOmegaOf (shape, frequency);
    const auto qFit = shape.fitQ;
    const auto t = phi (fitHalfAngle);
    const auto u = phi (nyquistFitHalfAngle);

    const auto ma = denominatorPower (pa, fitHalfAngle) / lowPassPrototypePowerInverse (omegaM / prototypeOmega, qFit)
                  - square (a0) * (1.0 - t);
    const auto mb = denominatorPower (pa, nyquistFitHalfAngle) / lowPassPrototypePowerInverse (nyquistFitOmega / prototypeOmega, qFit)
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
    return designLowPassOnePoint (poleShapeFor (sampleRate, q), frequency);
}

BiquadCoefficients designLowPassOnePoint (const PoleShape& shape, double frequency)
{
    const auto pa = polesAndAngle (shape, frequency);
    const auto& p = pa.poles;
    const auto x = -p.oneMinusR;
    const auto e = p.r;

    // D(e^{j w0}) as the product of its two pole factors.
    const auto cutoff = halfAngleOf (p.omega0);
    const auto below = differenceOf (pa.damped, cutoff); // (wd - w0)/2
    const auto above = sumOf (pa.damped, cutoff);        // (wd + w0)/2
    const std::complex<double> lower { 2.0 * e * phi (below) - x, -e * sineOfWhole (below) };
    const std::complex<double> upper { 2.0 * e * phi (above) - x, e * sineOfWhole (above) };
    const std::complex<double> prototypeAtCutoff { 0.0, -shape.fitQ };
    const auto v = times (times (lower, upper), prototypeAtCutoff);
    const auto bigB = p.dcDenominator - v.real();
    const auto bigR = v.imag();

    const auto oneMinusCos = 2.0 * phi (cutoff);
    const auto sinW = sineOfWhole (cutoff);
    const auto sinTwoW = 2.0 * sinW * (1.0 - oneMinusCos);
    const auto inverseC = -0.5 / (sinW * oneMinusCos);
    const auto b1 = (sinTwoW * bigB + 2.0 * square (sinW) * bigR) * inverseC;
    const auto b2 = (-oneMinusCos * bigR - sinW * bigB) * inverseC;
    return { p.dcDenominator - b1 - b2, b1, b2, p.a1, p.a2 };
}

BiquadCoefficients designLowPass (double sampleRate, double frequency, double q, bool lowRateDesign)
{
    return designLowPass (poleShapeFor (sampleRate, q), frequency, lowRateDesign);
}

BiquadCoefficients designLowPass (const PoleShape& shape, double frequency, bool lowRateDesign)
{
    if (lowRateDesign || frequency > shape.onePointLimit)
        return designLowPassTwoPoint (shape, frequency);

    return designLowPassOnePoint (shape, frequency);
}

HighPassDesign designHighPassWithPoles (const PoleShape& shape, double frequency)
{
    const auto pa = polesAndAngle (shape, frequency);
    return { pa.poles, { highPassGain (pa), 0.0 } };
}

HighPassDesign designTiltedHighPassWithPoles (const PoleShape& shape, double frequency, const TiltPoint& tiltPoint)
{
    const auto pa = polesAndAngle (shape, frequency);
    return { pa.poles, tiltFactor (pa, tiltPoint) };
}

BiquadCoefficients designHighPass (double sampleRate, double frequency, double q)
{
    return designHighPass (poleShapeFor (sampleRate, q), frequency);
}

BiquadCoefficients designHighPass (const PoleShape& shape, double frequency)
{
    const auto design = designHighPassWithPoles (shape, frequency);
    const auto gain = design.numerator.r0;
    return { gain, -2.0 * gain, gain, design.poles.a1, design.poles.a2 };
}

TiltPoint tiltPointAt (double sampleRate)
{
    TiltPoint tilt;
    tilt.omega = twoPi * std::min (tiltMaxRatio * sampleRate, tiltMaxFrequency) / sampleRate;
    const auto half = halfAngleOf (tilt.omega);
    tilt.halfSine = half.sine;
    tilt.halfCosine = half.cosine;
    tilt.inverseSine = 1.0 / std::sin (tilt.omega);
    tilt.cosine = std::cos (tilt.omega);
    tilt.sincSquared = square (halfAngleSinc (half, tilt.omega));
    return tilt;
}

TiltFactor designHighPassTilt (double sampleRate, double frequency, double q)
{
    return designTiltedHighPassWithPoles (poleShapeFor (sampleRate, q), frequency, tiltPointAt (sampleRate)).numerator;
}

ShelfBand designShelfBand (double sampleRate, double frequency, double q, double addedGain)
{
    return designShelfBand (poleShapeFor (sampleRate, q), frequency, addedGain);
}

ShelfBand designShelfBand (const PoleShape& shape, double frequency, double addedGain)
{
    constexpr double minimumMagnitude = 1e-4;
    if (std::abs (addedGain) < minimumMagnitude)
        addedGain = addedGain < 0.0 ? -minimumMagnitude : minimumMagnitude;
    const auto c = std::max (addedGain, -0.999);

    const auto pa = polesAndAngle (shape, frequency);
    const auto& p = pa.poles;
    const auto a0 = p.dcDenominator;
    const auto omegaM = std::min (0.6 * p.omega0, 0.5 * pi);
    const auto fitHalfAngle = halfAngleOf (omegaM);
    const auto prototypeOmega = prototypeOmegaOf (shape, frequency);
    const auto qFit = shape.fitQ;
    const auto t = phi (fitHalfAngle);
    const auto u = phi (nyquistFitHalfAngle);

    const auto shelfPower = [c, qFit] (double rho)
    {
        return (square (1.0 - (c + 1.0) * square (rho)) + square (rho) / square (qFit))
             * (1.0 / lowPassPrototypePowerInverse (rho, qFit));
    };

    const auto ma = denominatorPower (pa, fitHalfAngle) * shelfPower (omegaM / prototypeOmega) - square (a0) * (1.0 - t);
    const auto mb = denominatorPower (pa, nyquistFitHalfAngle) * shelfPower (nyquistFitOmega / prototypeOmega) - square (a0) * (1.0 - u);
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
