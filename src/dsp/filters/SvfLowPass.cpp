/*
 * Designs a matched low-pass and runs it as a state-variable filter. The inherited setters and
 * prepare call redesign, which turns each channel's biquad into the coefficients tick uses;
 * process then filters in place, keeping two integrator states per channel between runs.
 */
#include "dsp/filters/SvfLowPass.h"

#include "dsp/filters/MatchedDesigns.h"
#include "dsp/filters/SectionHelpers.h"

void SvfLowPass::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Must precede redesign, which designs with the pole shape this call works out.
    setSampleRate (spec.sampleRate);
    ic1.assign (spec.numChannels, 0.0);
    ic2.assign (spec.numChannels, 0.0);
    redesign();
}

void SvfLowPass::reset() noexcept
{
    std::fill (ic1.begin(), ic1.end(), 0.0);
    std::fill (ic2.begin(), ic2.end(), 0.0);
}

SvfLowPass::ChannelCoefficients SvfLowPass::designAt (double frequencyHz) const
{
    const auto biquad = MatchedDesigns::designLowPass (shape, frequencyHz, lowRateDesign);
    const auto svf = MatchedDesigns::toSvfCoefficients (biquad);

    // 1/(1 + g(g + k)) = d-/(d- + d+ + 2(1 - a2)) = d-/4, with d-/+ = 1 -/+ a1 + a2.
    ChannelCoefficients c;
    // The left side is the filter's own a1, the right side holds the biquad's: with both biquad
    // terms 0 it is 0.25. a2 and a3 follow as g and g^2 times it.
    c.a1 = 0.25 * (1.0 - biquad.a1 + biquad.a2);
    c.a2 = svf.g * c.a1;
    c.a3 = svf.g * c.a2;
    c.m0 = svf.m0;
    c.m1 = svf.m1;
    c.m2 = svf.m2;
    return c;
}

void SvfLowPass::redesign()
{
    coef[0] = designAt (channelFrequency (0));
    // Without an offset both channels have the same frequency, so the copy saves a second design.
    coef[1] = offset != 0.0 ? designAt (channelFrequency (1)) : coef[0];
}

void SvfLowPass::process (juce::AudioBuffer<double>& buffer, int startSample, int numSamples) noexcept
{
    const auto runPair = [&] (double* left, double* right)
    {
        const auto& c0 = coef[0];
        const auto& c1 = coef[1];
        // The values must follow the member order of Coefficients: a1 to a3, then m0 to m2.
        const Coefficients<DoublePair> c { DoublePair::of (c0.a1, c1.a1), DoublePair::of (c0.a2, c1.a2), DoublePair::of (c0.a3, c1.a3),
                                           DoublePair::of (c0.m0, c1.m0), DoublePair::of (c0.m1, c1.m1), DoublePair::of (c0.m2, c1.m2) };
        auto s1 = DoublePair::of (ic1[0], ic1[1]);
        auto s2 = DoublePair::of (ic2[0], ic2[1]);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = tick (DoublePair::of (left[i], right[i]), c, s1, s2);
            left[i] = y[0];
            right[i] = y[1];
        }

        for (size_t channel = 0; channel < 2; ++channel)
        {
            // tick updated local copies; they must be written back for the next run to continue
            // from them.
            ic1[channel] = flushedState (s1[(int) channel]);
            ic2[channel] = flushedState (s2[(int) channel]);
        }
    };

    forEachChannelPaired (buffer, ic1.size(), startSample, numSamples, runPair, [&] (size_t channel, size_t design, double* samples)
    {
        auto s1 = ic1[channel];
        auto s2 = ic2[channel];

        for (int i = 0; i < numSamples; ++i)
            samples[i] = tick (samples[i], coef[design], s1, s2);

        ic1[channel] = flushedState (s1);
        ic2[channel] = flushedState (s2);
    });
}
