#include "dsp/filters/SvfLowPass.h"

#include "dsp/filters/MatchedDesigns.h"
#include "dsp/filters/SectionHelpers.h"

void SvfLowPass::prepare (const juce::dsp::ProcessSpec& spec)
{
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
    coef[1] = offset != 0.0 ? designAt (channelFrequency (1)) : coef[0];
}

void SvfLowPass::process (juce::AudioBuffer<double>& buffer, int startSample, int numSamples) noexcept
{
    forEachChannel (buffer, ic1.size(), startSample, numSamples, [&] (size_t channel, size_t design, double* samples)
    {
        const auto& c = coef[design];
        auto s1 = ic1[channel];
        auto s2 = ic2[channel];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            const auto u = x - s2;
            const auto band = c.a1 * s1 + c.a2 * u;
            const auto low = s2 + c.a2 * s1 + c.a3 * u;
            samples[i] = c.m0 * x + c.m1 * band + c.m2 * low;
            s1 = 2.0 * band - s1;
            s2 = 2.0 * low - s2;
        }

        ic1[channel] = flushedState (s1);
        ic2[channel] = flushedState (s2);
    });
}
