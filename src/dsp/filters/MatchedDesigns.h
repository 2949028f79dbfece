#pragma once

#include <complex>

// Second-order coefficient designs whose magnitude stays close to the analog prototype up to
// Nyquist. Poles always come from mapping the analog poles through z = e^{sT}; the designs differ
// in how the numerator is fitted. All are pure functions of (rate, frequency, Q[, gain]).
//
// A biquad is N(z)/D(z), N = b0 + b1 z^-1 + b2 z^-2, D = 1 + a1 z^-1 + a2 z^-2.
namespace MatchedDesigns
{
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// The analog poles mapped through z = e^{sT}, with the pieces the numerator fits reuse.
struct MatchedPoles
{
    double omega0 = 0.0;        // cutoff in radians per sample, after clamping
    double sigma = 0.0;         // pole radius exponent: r = e^-sigma
    double omegaD = 0.0;        // pole angle
    double r = 1.0;
    double oneMinusR = 0.0;     // 1 - r, kept precise at low frequencies
    double a1 = 0.0, a2 = 0.0;
    double dcDenominator = 0.0; // D(1) = 1 + a1 + a2, kept precise at low frequencies
};

// Trapezoidal state-variable form: y = m0 x + m1 band + m2 low.
struct SvfCoefficients
{
    double g = 0.0, k = 0.0, m0 = 0.0, m1 = 0.0, m2 = 0.0;
};

// The band of a high shelf 1 + C HP, normalised by C; turned into state-variable weights by the
// shelf section.
struct ShelfBand
{
    double p0 = 0.0, p1 = 0.0, p2 = 0.0, p3 = 0.0, p4 = 0.0;
};

// First-order numerator factor R0 + R1 z^-1 that multiplies a matched high-pass.
struct TiltFactor
{
    double r0 = 0.0, r1 = 0.0;
};

// What the rate alone fixes of the tilt correction: its frequency in radians per sample, the
// reciprocal of its sine, its cosine, the sine and cosine of its half and the squared sinc of its
// half. Sections that redesign every sample compute it once per rate.
struct TiltPoint
{
    double omega = 0.0, inverseSine = 0.0, cosine = 1.0, halfSine = 0.0, halfCosine = 1.0, sincSquared = 1.0;
};

// What a rate and a Q fix of every design (radians per hertz, the clamps, the damping and the
// damped pole angle per radian of cutoff). Sections that redesign before every sample keep one.
struct PoleShape
{
    double radiansPerHz = 0.0, maximumCutoff = 0.0;
    double onePointLimit = 0.0; // above this frequency designLowPass takes the two-point fit
    double fitQ = 0.0, zeta = 0.0, dampedRatio = 0.0;
};

// A matched high-pass as the state-variable section realises it: the poles and the numerator
// factor (R1 = 0 without tilt).
struct HighPassDesign
{
    MatchedPoles poles;
    TiltFactor numerator;
};

PoleShape poleShapeFor (double sampleRate, double q);

MatchedPoles matchedPoles (double sampleRate, double frequency, double q);

// Magnitude fitted at two frequencies, unity at DC; the frequency may exceed the pole clamp.
BiquadCoefficients designLowPassTwoPoint (double sampleRate, double frequency, double q);
BiquadCoefficients designLowPassTwoPoint (const PoleShape& shape, double frequency);

// Unity at DC and the prototype's complex value at the cutoff.
BiquadCoefficients designLowPassOnePoint (double sampleRate, double frequency, double q);
BiquadCoefficients designLowPassOnePoint (const PoleShape& shape, double frequency);

// The low-pass a section runs: the two-point fit at low processing rates, and wherever the
// one-point fit would rise above unity below its cutoff.
BiquadCoefficients designLowPass (double sampleRate, double frequency, double q, bool lowRateDesign);
BiquadCoefficients designLowPass (const PoleShape& shape, double frequency, bool lowRateDesign);

// Double zero at DC, magnitude matched at the cutoff.
BiquadCoefficients designHighPass (double sampleRate, double frequency, double q);
BiquadCoefficients designHighPass (const PoleShape& shape, double frequency);

// The high-pass numerator corrected to match the prototype in complex value near the band top.
TiltFactor designHighPassTilt (double sampleRate, double frequency, double q);

TiltPoint tiltPointAt (double sampleRate);

// designHighPass and designHighPassTilt with their poles, from one evaluation of the poles.
HighPassDesign designHighPassWithPoles (const PoleShape& shape, double frequency);
HighPassDesign designTiltedHighPassWithPoles (const PoleShape& shape, double frequency, const TiltPoint& tiltPoint);

// The band of the high shelf 1 + addedGain HP, fitted in magnitude like the two-point low-pass.
ShelfBand designShelfBand (double sampleRate, double frequency, double q, double addedGain);
ShelfBand designShelfBand (const PoleShape& shape, double frequency, double addedGain);

// Exactly the biquad's transfer function in state-variable form (for designs with N(1) = D(1)).
SvfCoefficients toSvfCoefficients (const BiquadCoefficients& biquad);

// sinh(z)/z, by its series near 0.
std::complex<double> sinhc (std::complex<double> z);
} // namespace MatchedDesigns
