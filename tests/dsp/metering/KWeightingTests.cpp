/*
 * Checks the K-weighting stages as coefficients, as frequency responses and as a running filter.
 * Two routes to the stages are covered: KWeightingFilter designs them for a given rate, while
 * SecondOrderIIRFilter starts from the published 48 kHz biquads and refits them when prepared.
 * Both follow the same shelf, but away from 48 kHz their high-passes differ by a constant gain, so
 * each is held against its own reference.
 */
#include "dsp/filters/SecondOrderIIRFilter.h"
#include "dsp/metering/KWeightingFilter.h"
#include "dsp/metering/KWeightingReference.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace KWeightingReference;
using Coefficients = MatchedDesigns::BiquadCoefficients;
using Prototype = std::function<Complex (double, double)>;

// The tolerance is absolute, and 0.0 demands exact equality.
void expectCoefficientsNear (const Coefficients& actual, const Coefficients& expected, double tolerance)
{
    EXPECT_NEAR (actual.b0, expected.b0, tolerance);
    EXPECT_NEAR (actual.b1, expected.b1, tolerance);
    EXPECT_NEAR (actual.b2, expected.b2, tolerance);
    EXPECT_NEAR (actual.a1, expected.a1, tolerance);
    EXPECT_NEAR (actual.a2, expected.a2, tolerance);
}

// The digital stage against its analog prototype from 10 Hz to 0.45 fs.
void expectFollowsPrototype (const Coefficients& stage, const Prototype& prototype, double sampleRate)
{
    for (double f : { 10.0, 38.0, 100.0, 997.0, 1682.0, 5000.0, 12000.0, 0.45 * sampleRate })
    {
        // Complex responses are compared, so a phase error counts as well as a gain error.
        // Dividing by the expected magnitude keeps the test as strict at 10 Hz, where the
        // high-pass lets little through, as at 5 kHz.
        const auto actual = FilterTestSupport::evaluate (stage, FilterTestSupport::omegaOf (f, sampleRate));
        const auto expected = prototype (f, sampleRate);
        EXPECT_NEAR (std::abs (actual - expected) / std::abs (expected), 0.0, 1e-9) << f << " Hz at " << sampleRate;
    }
}

// The coefficients are read after prepare, which is where the filter adapts them to the rate.
Coefficients refitted (const Coefficients& at48k, double sampleRate)
{
    SecondOrderIIRFilter filter (at48k);
    filter.prepare (sampleRate, 2);
    return filter.getCoefficients();
}
} // namespace

TEST (KWeighting, DesignedAt48kHzGivesThePublishedCoefficients)
{
    expectCoefficientsNear (KWeightingFilter::designPreFilter (48000.0), publishedPreFilter, 1e-11);
    expectCoefficientsNear (KWeightingFilter::designHighPass (48000.0), publishedHighPass, 1e-11);
}

TEST (KWeighting, DesignsAtOtherRatesFollowTheAnalogPrototypes)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        expectFollowsPrototype (KWeightingFilter::designPreFilter (rate), shelf, rate);
        expectFollowsPrototype (KWeightingFilter::designHighPass (rate), unnormalisedHighPass, rate);
    }
}

TEST (KWeighting, TheMeterKeepsThePublishedStagesAt48kHzAndRefitsThemElsewhere)
{
    const auto preAt48k = refitted (publishedPreFilter, 48000.0);
    const auto highPassAt48k = refitted (publishedHighPass, 48000.0);
    // At their own rate the published numbers must come back unchanged, not merely refitted to
    // something close.
    expectCoefficientsNear (preAt48k, publishedPreFilter, 0.0);
    expectCoefficientsNear (highPassAt48k, publishedHighPass, 0.0);

    for (double rate : { 44100.0, 96000.0 })
    {
        expectFollowsPrototype (refitted (publishedPreFilter, rate), shelf, rate);
        expectFollowsPrototype (refitted (publishedHighPass, rate), nyquistMatchedHighPass, rate);
    }
}

TEST (KWeighting, FilteringASineGivesThePrototypeGain)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        for (double f : { 60.0, 997.0, 8000.0 })
        {
            // A new filter for each frequency keeps the decay of one tone out of the next
            // measurement.
            KWeightingFilter filter;
            filter.setSampleRate (rate);
            const auto gains = FilterTestSupport::measureGain (
                [&] (juce::AudioBuffer<double>& buffer, int start, int length)
                {
                    // The filter's state carries over from call to call, so the buffer may arrive
                    // in pieces from any start position.
                    auto* samples = buffer.getWritePointer (0, start);
                    for (int i = 0; i < length; ++i)
                        samples[i] = filter.process (samples[i]);
                },
                f, rate, 1);

            // std::norm squares the magnitude, which matches the power gain of both stages
            // together.
            EXPECT_NEAR (std::norm (gains[0]), powerGain (f, rate), 1e-6 * powerGain (f, rate)) << f << " Hz at " << rate;
        }
    }
}
