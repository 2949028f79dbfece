/*
 * Designs a high-pass, or in low-rate mode a shelf band, and runs it as a state-variable filter on
 * each channel. prepare and the setters lead to redesign, which fills one coefficient set for
 * channel 0 and one for the rest; process reads these and carries the three states per channel
 * from run to run.
 */
#include "dsp/filters/SvfHighPass.h"

#include "dsp/filters/MatchedDesigns.h"
#include "dsp/filters/SectionHelpers.h"

#include <cmath>

SvfHighPass::SvfHighPass (bool withTilt) : tilt (withTilt) {}

void SvfHighPass::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Comes first: the tilt point needs the new rate, and redesign needs both it and the pole
    // shape set here.
    setSampleRate (spec.sampleRate);
    tiltPoint = MatchedDesigns::tiltPointAt (sampleRate);
    s1.assign (spec.numChannels, 0.0);
    s2.assign (spec.numChannels, 0.0);
    hpPrev.assign (spec.numChannels, 0.0);
    redesign();
}

void SvfHighPass::reset() noexcept
{
    // Only the signal history is cleared; settings and coefficients stay.
    for (auto* state : { &s1, &s2, &hpPrev })
        std::fill (state->begin(), state->end(), 0.0);
}

void SvfHighPass::setDesignGains (double gain0, double gain1)
{
    setFrequencyAndDesignGains (frequency, gain0, gain1);
}

void SvfHighPass::setFrequencyAndDesignGains (double frequencyHz, double gain0, double gain1)
{
    // One bad value drops the whole call, so frequency and gains never change by halves.
    if (! (std::isfinite (frequencyHz) && std::isfinite (gain0) && std::isfinite (gain1)))
        return;

    // Stored in a statement of its own so that both settings are updated and one redesign serves
    // both. With frequencyChanged first in the condition below, || would skip storing the gains.
    const auto frequencyChanged = updateSetting (frequency, frequencyHz);
    if (updateSetting (designGain, std::array<double, 2> { gain0, gain1 }) || frequencyChanged)
        redesign();
}

SvfHighPass::ChannelCoefficients SvfHighPass::designShelfBandAt (double frequencyHz, double gain) const
{
    const auto band = MatchedDesigns::designShelfBand (shape, frequencyHz, gain);

    ChannelCoefficients c;
    // g^2 = P0/P2 and g k = P1/P2. For P0 = 1, P1 = 2, P2 = 1 this gives g = 1, k = 2 and a =
    // 0.25, which equals 1/(1 + 1 * 3).
    c.g = std::sqrt (band.p0 / band.p2);
    c.k = band.p1 / (c.g * band.p2);
    c.a = 0.25 * band.p2; // 1/(1 + g(g + k)) = P2/(P2 + P0 + P1), and P0 + P1 + P2 = 4
    c.wHp = band.p4 / band.p2;
    c.wBp = band.p3 / (c.g * band.p2);
    return c;
}

SvfHighPass::ChannelCoefficients SvfHighPass::designHighPassAt (double frequencyHz) const
{
    const auto [poles, numerator] = tilt ? MatchedDesigns::designTiltedHighPassWithPoles (shape, frequencyHz, tiltPoint)
                                         : MatchedDesigns::designHighPassWithPoles (shape, frequencyHz);
    const auto dMinus = 1.0 - poles.a1 + poles.a2;
    const auto inverseDMinus = 1.0 / dMinus;
    // This one root serves both g and k.
    const auto gTimesDMinus = std::sqrt (poles.dcDenominator * dMinus); // g = sqrt(A0 / d-)

    ChannelCoefficients c;
    c.g = gTimesDMinus * inverseDMinus;
    // 1 - r^2 is formed as (1 - r)(1 + r), which keeps its digits for r near 1: 0.1 * 1.9 = 0.19
    // for r = 0.9.
    c.k = 2.0 * poles.oneMinusR * (1.0 + poles.r) / gTimesDMinus;
    c.a = 0.25 * dMinus; // 1/(1 + g(g + k)) = d-/(d- + D(1) + 2(1 - r^2)), and that sum is 4
    // tick scales its high-pass by a = d-/4; the factor 4/d- undoes that, so an impulse into
    // cleared states first comes out as r0.
    c.wHp = 4.0 * numerator.r0 * inverseDMinus;
    c.wPrev = 4.0 * numerator.r1 * inverseDMinus;
    return c;
}

void SvfHighPass::redesign()
{
    if (lowRateDesign)
    {
        coef[0] = designShelfBandAt (channelFrequency (0), designGain[0]);
        // The second design is skipped when it would equal the first; here the gains count as well
        // as the offset.
        coef[1] = offset != 0.0 || designGain[1] != designGain[0] ? designShelfBandAt (channelFrequency (1), designGain[1]) : coef[0];
        return;
    }

    coef[0] = designHighPassAt (channelFrequency (0));
    coef[1] = offset != 0.0 ? designHighPassAt (channelFrequency (1)) : coef[0];
}

void SvfHighPass::process (juce::AudioBuffer<double>& buffer, int startSample, int numSamples) noexcept
{
    const auto runPair = [&] (double* left, double* right)
    {
        const auto& c0 = coef[0];
        const auto& c1 = coef[1];
        // The values must follow the member order of Coefficients, where wPrev stands before wBp.
        const Coefficients<DoublePair> c { DoublePair::of (c0.g, c1.g), DoublePair::of (c0.k, c1.k), DoublePair::of (c0.a, c1.a),
                                           DoublePair::of (c0.wHp, c1.wHp), DoublePair::of (c0.wPrev, c1.wPrev),
                                           DoublePair::of (c0.wBp, c1.wBp) };
        auto integrator1 = DoublePair::of (s1[0], s1[1]);
        auto integrator2 = DoublePair::of (s2[0], s2[1]);
        auto previousHp = DoublePair::of (hpPrev[0], hpPrev[1]);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = tick (DoublePair::of (left[i], right[i]), c, integrator1, integrator2, previousHp);
            left[i] = y[0];
            right[i] = y[1];
        }

        for (size_t channel = 0; channel < 2; ++channel)
        {
            // Flushed once per run, outside the sample loop, before the next run picks the state
            // up.
            s1[channel] = flushedState (integrator1[(int) channel]);
            s2[channel] = flushedState (integrator2[(int) channel]);
            hpPrev[channel] = flushedState (previousHp[(int) channel]);
        }
    };

    forEachChannelPaired (buffer, s1.size(), startSample, numSamples, runPair, [&] (size_t channel, size_t design, double* samples)
    {
        auto integrator1 = s1[channel];
        auto integrator2 = s2[channel];
        auto previousHp = hpPrev[channel];

        for (int i = 0; i < numSamples; ++i)
            samples[i] = tick (samples[i], coef[design], integrator1, integrator2, previousHp);

        s1[channel] = flushedState (integrator1);
        s2[channel] = flushedState (integrator2);
        hpPrev[channel] = flushedState (previousHp);
    });
}
