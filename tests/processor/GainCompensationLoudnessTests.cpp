/*
 * Measures independently whether one press of GCC makes the output as loud as the input. Each case
 * sends a signal through a fresh rig until the statistics are ready, presses GCC, lets Main Out
 * glide, and then compares K-weighted input and output energy over one second. The weighting
 * filters here belong to the test, so the result does not lean on the processor's own statistics.
 */
#include "GainCompensationRig.h"

#include "dsp/metering/KWeightingReference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace
{
// The K-weighted energy of a 48 kHz signal through the two stages BS.1770 publishes for that rate.
class PublishedKWeighting
{
public:
    void add (double x)
    {
        // The pre-filter runs first, as the inner call, and its output feeds the high-pass.
        const double y = stage (KWeightingReference::publishedHighPass, high, stage (KWeightingReference::publishedPreFilter, pre, x));
        energy += y * y;
    }

    double energy = 0.0;

private:
    struct State
    {
        double s1 = 0.0, s2 = 0.0;
    };

    // A transposed direct form II biquad with a0 taken as 1. s1 must be updated before s2, because
    // it needs the s2 of the previous sample.
    static double stage (const MatchedDesigns::BiquadCoefficients& c, State& s, double x)
    {
        const double y = c.b0 * x + s.s1;
        s.s1 = c.b1 * x - c.a1 * y + s.s2;
        s.s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    State pre, high;
};

using Signal = std::function<double (int channel, int index)>;

struct LoudnessCase
{
    const char* what;
    Signal signal;
    float drive, mix;
};

// Loudness of output over input in dB over n samples, both channels summed.
double loudnessGainDecibels (PluginProcessor& processor, const Signal& signal, int start, int n)
{
    // Filters and energies start at zero on each call, so a result covers that call's span and
    // nothing earlier.
    std::array<PublishedKWeighting, 2> in, out;
    juce::AudioBuffer<double> buffer (2, GainCompensationRig::block);
    juce::MidiBuffer midi;
    for (int done = 0; done < n; done += GainCompensationRig::block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < GainCompensationRig::block; ++i)
            {
                buffer.setSample (ch, i, signal (ch, start + done + i));
                // Read before processBlock overwrites the buffer, and from the buffer rather than
                // by a second call of signal, which would draw a new noise value.
                in[(size_t) ch].add (buffer.getSample (ch, i));
            }
        processor.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < GainCompensationRig::block; ++i)
                out[(size_t) ch].add (buffer.getSample (ch, i));
    }
    // Energies are squares, hence 10 and not 20. Both sides cover the same number of samples, so
    // no averaging is needed; the input must not be silent.
    return 10.0 * std::log10 ((out[0].energy + out[1].energy) / (in[0].energy + in[1].energy));
}
} // namespace

TEST (GainCompensationLoudness, AfterOneClickTheOutputIsAsLoudAsTheInput)
{
    juce::Random random { 7 };
    const Signal noise = [&random] (int, int) { return 0.5 * (2.0 * random.nextDouble() - 1.0); };
    const Signal sine = [] (int channel, int i) { return 0.5 * std::sin (2.0 * FilterTestSupport::pi * 1000.0 * i / 48000.0 + channel); };

    const LoudnessCase cases[] {
        { "noise driven 12 dB into the stages", noise, 4.0f, 0.0f },
        { "noise at -6 dB drive", noise, 0.5f, 0.0f },
        { "a sine driven 6 dB", sine, 2.0f, 0.0f },
        { "noise half dry", noise, 4.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GainCompensationRig rig;
        rig.set ("trim", c.drive);
        rig.set ("mix", c.mix);
        rig.prepare();

        const int second = (int) GainCompensationRig::rate;
        loudnessGainDecibels (*rig.processor, c.signal, 0, second);
        int elapsed = second;
        while (rig.processor->readLoudnessStats().state != LoudnessStats::ready && elapsed < 5 * second)
        {
            loudnessGainDecibels (*rig.processor, c.signal, elapsed, GainCompensationRig::block);
            elapsed += GainCompensationRig::block;
        }
        ASSERT_TRUE (rig.processor->triggerGcc());

        // Main Out glides to its new level, then a further second is measured.
        loudnessGainDecibels (*rig.processor, c.signal, elapsed, second / 2);
        // elapsed was not moved by the glide, so the half second is added here. With elapsed at
        // 48000 the glide covers 48000 to 71999 and the measurement starts at 72000, which keeps
        // the sine's phase unbroken.
        EXPECT_NEAR (loudnessGainDecibels (*rig.processor, c.signal, elapsed + second / 2, second), 0.0, 0.5);
    }
}
