/*
 * Turns centre, Q and gain into one matched bell biquad and publishes the result through atomics.
 * setParameters limits its inputs and ends in updateDesign only if a limited value moved;
 * updateDesign designs, then publishes. prepare fixes the rate and the frequency limits, so it
 * comes before the settings. takeDesignOf copies a finished design and only publishes.
 */
#include "dsp/filters/PeakingEqSection.h"

#include <algorithm>
#include <cmath>

namespace
{
double square (double x) { return x * x; }


// Stores only changed values, so a reader polling for changes sees none while nothing moves.
void store (std::atomic<double>& cell, double value) noexcept
{
    if (cell.load (std::memory_order_relaxed) != value)
        cell.store (value, std::memory_order_relaxed);
}
} // namespace

MatchedDesigns::BiquadCoefficients PeakingEqSection::design (double omega0, double bandwidth, double gain)
{
    // G - G^2 below is 0 at a gain of 1 and its inverse infinite, so gains this close to 1 leave
    // with the default coefficients.
    if (std::abs (gain - 1.0) < 1e-6)
        return {};

    constexpr auto pi = juce::MathConstants<double>::pi;
    const auto bandGain = std::sqrt (gain);
    const auto inverseGainTerm = 1.0 / (gain - square (gain)); // needed last, computed alongside
    // (G - 1)/(G^2 - G) = 1/G: the weight of the prototype's gain at Nyquist.
    const auto e = square (bandwidth) * square (pi) / gain;
    const auto f = square (square (pi) - square (omega0));
    const auto inverseWeightSum = 1.0 / (f + e);
    const auto weightE = e * inverseWeightSum;
    const auto weightF = f * inverseWeightSum;
    const auto nyquistGain = std::sqrt (weightE * square (gain) + weightF);

    const auto tanSquaredCentre = square (std::tan (0.5 * omega0));
    const auto rootWeightF = std::sqrt (weightF);
    const auto w2 = rootWeightF * tanSquaredCentre;
    // Lower band edge: the edges lie bandwidth apart and their product is omega0^2. With omega0 =
    // 0.2 and bandwidth = 0.3 it is 0.08 / (0.5 + 0.3) = 0.1, and the upper edge 0.4. The quotient
    // avoids subtracting nearly equal numbers for wide bands.
    const auto lowerEdge = 2.0 * square (omega0) / (std::sqrt (4.0 * square (omega0) + square (bandwidth)) + bandwidth);
    const auto tanSquaredEdge = square (std::tan (0.5 * lowerEdge));

    // With w2 = sqrt(wF) tan^2(w0/2) both factors carry tan^2(w0/2), so the division by it cancels.
    const auto c1 = tanSquaredCentre * (rootWeightF * (gain - 1.0) - (square (gain) - 1.0) * weightF / (nyquistGain + gain))
                  * ((gain + 1.0) * rootWeightF - (nyquistGain + gain));
    // bandGain - nyquistGain is taken as the difference of their squares over their sum, which
    // keeps its digits when the two are close.
    const auto c2 = ((bandGain - 1.0) * w2 - ((gain - square (gain)) * weightE + weightF * (gain - 1.0)) / (nyquistGain + bandGain) * tanSquaredEdge)
                  * ((bandGain + 1.0) * w2 - (nyquistGain + bandGain) * tanSquaredEdge) / tanSquaredEdge;

    // The gain G at the centre demands b^2 - G^2 a^2 = c1, and sqrt(G) at the edge demands b^2 - G
    // a^2 = c2. Subtracting gives a^2 = (c1 - c2) / (G - G^2), and the first equation then gives
    // b^2.
    const auto dq = (c1 - c2) * inverseGainTerm;
    const auto floor = (w2 + 1.0) * 1e-12;
    // Rounding can push the squares below 0, where the root would be NaN. The floor keeps a above
    // 0, hence a2 below 1 and the poles inside the unit circle.
    const auto a = std::max (std::sqrt (std::max (0.0, dq)), floor);
    const auto b = std::max (std::sqrt (std::max (0.0, dq * square (gain) + c1)), floor);

    const auto inverseNorm = 1.0 / (a + w2 + 1.0);
    // At DC numerator and denominator both sum to 4 w2, so the gain is 1; at Nyquist they give 4
    // nyquistGain and 4.
    return { (b + w2 + nyquistGain) * inverseNorm,
             -2.0 * (nyquistGain - w2) * inverseNorm,
             (w2 + nyquistGain - b) * inverseNorm,
             -2.0 * (1.0 - w2) * inverseNorm,
             (w2 + 1.0 - a) * inverseNorm };
}

PeakingEqSection::PeakingEqSection()
{
    // The cells start at 0; this gives readers the starting settings before prepare runs.
    publish();
}

void PeakingEqSection::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    omegaPerHz = juce::MathConstants<double>::twoPi / sampleRate;
    minFrequency = sampleRate / 24576.0;
    // Puts omega0 at 2.957 at most, below pi, so tan(omega0 / 2) stays finite.
    maxFrequency = sampleRate / 2.125;
    updateDesign();
}

void PeakingEqSection::setParameters (double frequencyHz, double q, double newGain)
{
    const auto newFrequency = frequencyHz < minFrequency ? minFrequency : std::min (maxFrequency, frequencyHz);
    const auto newInverseQ = 1.0 / std::clamp (q, 0.1, 40.0);
    const auto clampedGain = std::clamp (newGain, 0.01, 5.0);

    if (newFrequency == frequency && newInverseQ == inverseQ && clampedGain == gain)
        return;

    frequency = newFrequency;
    inverseQ = newInverseQ;
    gain = clampedGain;
    updateDesign();
}

void PeakingEqSection::takeDesignOf (const PeakingEqSection& other)
{
    // The angles are published with this section's own omegaPerHz, so the copied coefficients only
    // fit at an equal rate.
    jassert (other.sampleRate == sampleRate);

    if (other.frequency == frequency && other.inverseQ == inverseQ && other.gain == gain)
        return;

    frequency = other.frequency;
    inverseQ = other.inverseQ;
    gain = other.gain;
    coefficients = other.coefficients;
    publish();
}

void PeakingEqSection::updateDesign()
{
    const auto omega0 = omegaPerHz * frequency;
    coefficients = design (omega0, omega0 * inverseQ, gain);
    publish();
}

void PeakingEqSection::publish()
{
    const auto omega0 = omegaPerHz * frequency;
    store (published.referenceGain, referenceGain);
    store (published.gain, gain);
    store (published.rootGain, std::sqrt (gain));
    store (published.omega0, omega0);
    store (published.bandwidth, omega0 * inverseQ);
    store (published.a0, 1.0);
    store (published.minusA1, -coefficients.a1);
    store (published.minusA2, -coefficients.a2);
    store (published.b0, coefficients.b0);
    store (published.b1, coefficients.b1);
    store (published.b2, coefficients.b2);
}

PeakingEqSection::PublishedValues PeakingEqSection::getPublishedValues() const noexcept
{
    return { published.referenceGain.load(), published.gain.load(), published.rootGain.load(),
             published.omega0.load(), published.bandwidth.load(),
             published.a0.load(), published.minusA1.load(), published.minusA2.load(),
             published.b0.load(), published.b1.load(), published.b2.load() };
}
