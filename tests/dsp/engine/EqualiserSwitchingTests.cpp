#include "dsp/engine/ProcessorMeasurement.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

using namespace ProcessorMeasurement;
using FilterTestSupport::decibels;
using Engine = PluginProcessor::Engine;

namespace
{
constexpr double pi = FilterTestSupport::pi;

// A sine on every channel, by rig sample index.
auto sineAt (double frequency, double rate, double amplitude)
{
    return [=] (int, int i) { return amplitude * std::sin (2.0 * pi * frequency * i / rate); };
}

// The largest second difference of a signal after `skip` samples: a sine of amplitude A at w shows
// 4 A sin^2(w/2); a step adds its whole size.
double largestKink (const std::vector<double>& x, size_t skip)
{
    double largest = 0.0;
    for (size_t i = std::max<size_t> (skip, 2); i < x.size(); ++i)
        largest = std::max (largest, std::abs (x[i] - 2.0 * x[i - 1] + x[i - 2]));
    return largest;
}

double sineKink (double frequency, double rate, double amplitude)
{
    const double s = std::sin (pi * frequency / rate);
    return 4.0 * s * s * amplitude;
}
} // namespace

// Changing Filter1 from shelf to bell fades the band out over 20 ms, changes the type while the band
// is silent (that one sample is exactly the input) and fades the bell in over the next 20 ms.
TEST (EqualiserSwitching, TypeChangeFadesOutSwitchesAtSilenceAndFadesIn)
{
    const double rate = 48000;
    const int fade = 960;
    Rig rig (2, rate, 64);
    rig.set ("lshbtn", 1);
    rig.set ("lpfreq", 150);
    rig.set ("lpgain", 1.9952623f);
    rig.prepare();

    const auto tone = sineAt (110, rate, 0.1);
    rig.run (4800, tone);
    ASSERT_FALSE (rig.engine().getLatch (Engine::filter1BellLatch));

    rig.set ("bellbtn1", 1);
    const auto out = rig.run (3 * fade, tone)[0];
    const auto input = [&] (int i) { return tone (0, 4800 + i); };

    // Main Out's default lies within 2e-7 of unity.
    EXPECT_NEAR (out[fade - 1], input (fade - 1), 1e-7);
    for (const int i : { fade - 40, fade + 200 })
        EXPECT_GT (std::abs (out[(size_t) i] - input (i)), 1e-4) << i;
    EXPECT_TRUE (rig.engine().getLatch (Engine::filter1BellLatch));
    EXPECT_TRUE (rig.engine().getRamp (Engine::filter1Ramp).isAtRest());
    EXPECT_EQ (rig.engine().getRamp (Engine::filter1Ramp).to, 1.0);
    EXPECT_LT (largestKink (out, 2), 3.0 * sineKink (110, rate, 0.1 * 3.0));
}

// A bell turns between boost and cut at once, without a fade; a shelf fades out and back.
TEST (EqualiserSwitching, InvertingABellIsImmediateAndInvertingAShelfFades)
{
    for (const bool bell : { true, false })
    {
        SCOPED_TRACE (bell ? "bell" : "shelf");
        Rig rig (0, 48000, 64);
        rig.set ("lshbtn", 1);
        rig.set ("bellbtn1", bell ? 1.0f : 0.0f);
        rig.set ("lpfreq", 1000);
        rig.set ("lpgain", 1.9952623f);
        rig.prepare();
        rig.run (2048, [] (int, int) { return 0.0; });

        rig.set ("qv_q19_lspeakRev_btn", 1);
        rig.run (64, [] (int, int) { return 0.0; });
        const auto& ramp = rig.engine().getRamp (Engine::filter1Ramp);
        EXPECT_EQ (ramp.isAtRest(), bell);
        EXPECT_EQ (ramp.to, bell ? 1.0 : 0.0);
        EXPECT_EQ (rig.engine().getLatch (Engine::filter1InvLatch), bell);

        if (bell)
        {
            EXPECT_NEAR (decibels (rig.measure ({ 1000 }, 0.3, 0.2)[0][0]), -20.0, 0.01);
        }
    }
}

// Switching the low-pass on fades its output in linearly over 20 ms; once its ramp is at 0 it is not
// processed at all and the signal passes untouched. (Without oversampling, so that no oversampling
// filter blurs the fade.)
TEST (EqualiserSwitching, FilterSwitchIsATwentyMillisecondLinearFade)
{
    const double rate = 48000;
    const int fade = 960;
    Rig rig (2, rate, 64);
    rig.set ("dilp", 150);
    rig.prepare();

    // 5 kHz lies 59 dB down the 150 Hz low-pass: the fade in shows as the dry sine's decay.
    const auto tone = sineAt (5000, rate, 0.1);
    EXPECT_NEAR (rig.run (4800, tone)[0].back(), tone (0, 4799), 1e-7);

    rig.set ("lpbtn", 1);
    const auto out = rig.run (2 * fade, tone)[0];
    for (const int k : { 1, 241, 483, 722, 957, 1501 })
    {
        const double weight = std::min ((k + 1.0) / fade, 1.0);
        EXPECT_NEAR (out[(size_t) k], (1.0 - weight) * tone (0, 4800 + k), 3e-4) << k;
    }

    rig.set ("lpbtn", 0);
    const auto after = rig.run (2 * fade, tone)[0];
    for (const int k : { fade, 2 * fade - 1 })
        EXPECT_NEAR (after[(size_t) k], tone (0, 4800 + 2 * fade + k), 1e-7) << k;
}

// Changing the revision crossfades the two forms over 20 ms at the processing rate without a click;
// a change back halfway turns the ramp round from where it is, and it then needs a full 20 ms.
TEST (EqualiserSwitching, RevisionChangeIsATwentyMillisecondClickFreeCrossfade)
{
    for (const int ecoMode : { 0, 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << "eco " << ecoMode);
        const double rate = 48000;
        Rig rig (ecoMode, rate, 64);
        rig.set ("lpbtn", 1);
        rig.set ("hpbtn", 1);
        rig.set ("dilp", 1000);
        rig.set ("dihp", 200);
        rig.prepare();

        const int factor = rig.engine().getOversamplingFactor();
        const int length = (int) (0.02 * rate * factor);
        const auto tone = sineAt (500, rate, 0.2);
        rig.run (4800, tone);

        rig.set ("revbtn", 1);
        const auto halfway = rig.run (480, tone)[0];
        const auto& ramp = rig.engine().getRamp (Engine::filterRevRamp);
        EXPECT_EQ (ramp.length, length);
        EXPECT_NEAR (ramp.currentValue(), 0.5, 1e-9);

        rig.set ("revbtn", 0);
        const auto back = rig.run (960, tone)[0];
        EXPECT_EQ (ramp.from, 0.5);
        EXPECT_TRUE (ramp.isAtRest());
        EXPECT_EQ (ramp.currentValue(), 0.0);

        const auto onward = rig.run (1920, tone)[0];
        for (const auto* part : { &halfway, &back, &onward })
            EXPECT_LT (largestKink (*part, 2), 1.5 * sineKink (500, rate, 0.2));
    }
}

// "Turning Filter1 off with 100 oversampled samples of its 20 ms fade left at factor 4 makes the next
// sub-block 25 samples long", so that the type could change exactly where the fade ends.
TEST (EqualiserSwitching, FadingOutBandEndsTheSubBlockWhereItsFadeEnds)
{
    Rig rig (0, 48000, 512);
    rig.set ("lshbtn", 1);
    rig.prepare();
    ASSERT_EQ (rig.engine().getOversamplingFactor(), 4);

    rig.run (1024, [] (int, int) { return 0.0; });
    rig.set ("lshbtn", 0);
    rig.run (935, [] (int, int) { return 0.0; });
    const auto& ramp = rig.engine().getRamp (Engine::filter1Ramp);
    ASSERT_EQ (ramp.length - ramp.position, 100);

    EXPECT_EQ (rig.engine().subBlockLength (512), 25);
    rig.run (25, [] (int, int) { return 0.0; });
    EXPECT_TRUE (ramp.isAtRest());
    EXPECT_EQ (rig.engine().subBlockLength (512), 512);
}

// Every cutoff and gain moved at every 32-sample block: the filters glide without a click, and the
// processing allocates nothing and takes no lock.
TEST (EqualiserSwitching, AudioRateAutomationIsClickFreeAndAllocatesNothing)
{
    struct Sweep
    {
        const char* id;
        float low, high;
    };
    const Sweep sweeps[] { { "dilp", 2000, 18000 }, { "dihp", 20, 400 },     { "lpfreq", 60, 600 },  { "lpgain", 0.2f, 1.9f },
                           { "hpfreq", 1000, 5000 }, { "hpgain", 0.2f, 1.9f }, { "sechpfreq", 5000, 15000 }, { "sechpgain", -18, 6 } };

    for (const int ecoMode : { 0, 1, 2 })
    {
        for (const bool bells : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "eco " << ecoMode << (bells ? ", bells" : ", shelves"));
            const double rate = 48000;
            Rig rig (ecoMode, rate, 32);
            for (const auto* id : { "lpbtn", "hpbtn", "lshbtn", "hshbtn", "sechpbtn" })
                rig.set (id, 1);
            rig.set ("bellbtn1", bells ? 1.0f : 0.0f);
            rig.set ("bellbtn2", bells ? 1.0f : 0.0f);
            rig.prepare();

            const auto tone = sineAt (100, rate, 0.05);
            rig.run (4800, tone);

            std::vector<double> out;
            size_t allocations = 0, locks = 0;
            juce::AudioBuffer<double> buffer (2, 32);
            juce::MidiBuffer midi;
            for (int b = 0; b < 750; ++b)
            {
                // One slow sweep up and down per half second, each parameter at its own phase.
                for (size_t p = 0; p < std::size (sweeps); ++p)
                {
                    const double position = 0.5 - 0.5 * std::cos (2.0 * pi * (b * 32 / (0.5 * rate) + 0.1 * (double) p));
                    rig.set (sweeps[p].id, sweeps[p].low + (float) position * (sweeps[p].high - sweeps[p].low));
                }
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 32; ++i)
                        buffer.setSample (ch, i, tone (ch, 4800 + b * 32 + i));

                const AudioThreadGuard guard;
                rig.processor->processBlock (buffer, midi);
                allocations += guard.allocations();
                locks += guard.locks();

                for (int i = 0; i < 32; ++i)
                    out.push_back (buffer.getSample (0, i));
            }

            EXPECT_EQ (allocations, 0u);
            EXPECT_EQ (locks, 0u);
            for (const auto x : out)
                ASSERT_TRUE (std::isfinite (x));
            // The band gains together stay below 4; a click would add a step of its own size.
            EXPECT_LT (largestKink (out, 2), 2.0 * sineKink (100, rate, 0.05 * 4.0));
        }
    }
}
