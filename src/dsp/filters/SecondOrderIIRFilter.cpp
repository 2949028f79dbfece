/*
 * Recovers an analog prototype from a 48 kHz biquad and fits it to the running rate. The
 * constructor extracts corner, Q and three gains; prepare rebuilds the coefficients from them and
 * clears the states, so it must run before process, which filters in place.
 */
#include "dsp/filters/SecondOrderIIRFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double designRate = 48000.0;
constexpr double flushLevel = 1e-8;
} // namespace

SecondOrderIIRFilter::SecondOrderIIRFilter (const Coefficients& c) noexcept
    : designed (c), inUse (c)
{
    // Invert the bilinear transform: K = tan(w0/2) from the denominator, then the prototype's gains
    // at DC, at the corner's band and at Nyquist.
    const double k = std::sqrt ((1.0 + c.a1 + c.a2) / (1.0 - c.a1 + c.a2));
    // The quotient in brackets is k / q, so dividing k by it leaves q.
    q = k / ((2.0 - 2.0 * c.a2) / (1.0 - c.a1 + c.a2));
    prewarpAngle = std::atan (k);

    // The gain at z = 1; the next line takes it at z = -1.
    lowGain = (c.b0 + c.b1 + c.b2) / (1.0 + c.a1 + c.a2);
    highGain = (c.b0 - c.b1 + c.b2) / (1.0 - c.a1 + c.a2);
    bandGain = (c.b0 - c.b2) / (1.0 - c.a2);
}

void SecondOrderIIRFilter::prepare (double sampleRate, int newNumChannels)
{
    numChannels = newNumChannels;
    w1.assign ((size_t) std::max (0, numChannels), 0.0);
    w2.assign ((size_t) std::max (0, numChannels), 0.0);

    // The given coefficients are used as they are, free of rounding from the round trip.
    if (sampleRate == designRate)
    {
        inUse = designed;
        return;
    }

    // The angle is half the corner's radians per sample, so it scales inversely with the rate: 0.2
    // at 48 kHz becomes 0.1 at 96 kHz.
    const double k = std::tan (prewarpAngle * designRate / sampleRate);
    // Scales the denominator so that its leading coefficient is 1, as process assumes.
    const double d = 1.0 / (k / q + 1.0 + k * k);
    inUse = { (highGain + bandGain * k / q + lowGain * k * k) * d,
              2.0 * (lowGain * k * k - highGain) * d,
              (highGain - bandGain * k / q + lowGain * k * k) * d,
              2.0 * (k * k - 1.0) * d,
              (1.0 - k / q + k * k) * d };
}

void SecondOrderIIRFilter::process (const juce::dsp::AudioBlock<double>& block) noexcept
{
    const auto channels = std::min ((size_t) numChannels, block.getNumChannels());

    for (size_t c = 0; c < channels; ++c)
    {
        auto* samples = block.getChannelPointer (c);
        double s1 = w1[c], s2 = w2[c];

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            double w = samples[i] - inUse.a1 * s1 - inUse.a2 * s2;

            // A non-number would stay in the state for good and silence the meter: start afresh.
            if (! std::isfinite (w))
                w = s1 = s2 = 0.0;

            double y = inUse.b0 * w + inUse.b1 * s1 + inUse.b2 * s2;
            if (! (std::abs (y) > flushLevel)) // also a non-number
                y = 0.0;

            s2 = s1;
            s1 = w;
            samples[i] = y;
        }

        w1[c] = s1;
        w2[c] = s2;
    }
}
