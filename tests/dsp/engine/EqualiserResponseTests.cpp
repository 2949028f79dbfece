#include "dsp/engine/ProcessorMeasurement.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ProcessorMeasurement;
using FilterTestSupport::analogBell;
using FilterTestSupport::analogHighPass;
using FilterTestSupport::analogLowPass;
using FilterTestSupport::butterworthQ;
using FilterTestSupport::decibels;

namespace
{
// Q of the revision A pair: 0.707 held in single precision.
constexpr double revisionAQ = 0.7070000171661377;
constexpr int lowPassRow = 0, highPassRow = 1;

struct BellLaw
{
    double gain, q;
};

// The proportional bell law written out: gain parameter 10^-0.95 .. 10^0.3 to a bell gain of
// 1 .. 2.8 (or 1 .. 0.1 inverted) and a Q of 0.85 .. 3.095.
BellLaw bellLaw (double gainParameter, bool inverted)
{
    const double x = (gainParameter - std::pow (10.0, -0.95)) / (std::pow (10.0, 0.3) - std::pow (10.0, -0.95));
    return { inverted ? 1.0 - 0.9 * x : 1.0 + 1.8 * x, 2.245 * std::pow (std::clamp (x, 0.0, 1.0), 5.6) + 0.85 };
}

// The "lpgain" value that makes a +6.02 dB (x 2) bell.
const float sixDecibelBellGain = (float) (std::pow (10.0, -0.95) + (1.0 / 1.8) * (std::pow (10.0, 0.3) - std::pow (10.0, -0.95)));

using Reference = std::function<Complex (double frequency, double rate)>;

struct ResponseCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    Reference reference;
    bool topShelf = false;
};

// The clock starts at 0 and the measurement ends within the first drift period, so every drifting
// filter runs with the factor of tick 0.
const std::vector<ResponseCase>& responseCases()
{
    static const std::vector<ResponseCase> cases {
        { "high-pass at 100 Hz, Rev. A", { { "hpbtn", 1 }, { "dihp", 100 } },
          [] (double f, double rate) { return analogHighPass (f, 100 * driftFactor (highPassRow, 0, rate), revisionAQ); } },
        { "high-pass at 100 Hz, Rev. B", { { "hpbtn", 1 }, { "dihp", 100 }, { "revbtn", 1 } },
          [] (double f, double rate) { return analogHighPass (f, 100 * driftFactor (highPassRow, 0, rate), butterworthQ); } },
        { "low-pass at 5 kHz, Rev. A", { { "lpbtn", 1 }, { "dilp", 5000 } },
          [] (double f, double rate) { return analogLowPass (f, 5000 * driftFactor (lowPassRow, 0, rate), revisionAQ); } },
        { "low-pass at 5 kHz, Rev. B", { { "lpbtn", 1 }, { "dilp", 5000 }, { "revbtn", 1 } },
          [] (double f, double rate) { return analogLowPass (f, 5000 * driftFactor (lowPassRow, 0, rate), butterworthQ); } },
        { "+6 dB bell at 1 kHz (Filter1)", { { "lshbtn", 1 }, { "bellbtn1", 1 }, { "lpfreq", 1000 }, { "lpgain", sixDecibelBellGain } },
          [] (double f, double)
          {
              const auto law = bellLaw (sixDecibelBellGain, false);
              return analogBell (f, 1000, 1000 / law.q, law.gain);
          } },
        { "-20 dB bell at 3 kHz (Filter2, INV)",
          { { "hshbtn", 1 }, { "bellbtn2", 1 }, { "hpfreq", 3000 }, { "hpgain", 1.9952623f }, { "qv_q19_hspeakRev_btn", 1 } },
          [] (double f, double)
          {
              const auto law = bellLaw (1.9952623, true);
              return analogBell (f, 3000, 3000 / law.q, law.gain);
          } },
        { "low shelf at 200 Hz (Filter1), gain 1", { { "lshbtn", 1 }, { "lpfreq", 200 }, { "lpgain", 1 } },
          [] (double f, double rate) { return 1.0 + analogLowPass (f, 200 * driftFactor (highPassRow, 0, rate), butterworthQ); } },
        { "low shelf at 200 Hz (Filter1), INV", { { "lshbtn", 1 }, { "lpfreq", 200 }, { "lpgain", 1 }, { "qv_q19_lspeakRev_btn", 1 } },
          [] (double f, double rate) { return 1.0 - 0.5 * analogLowPass (f, 200 * driftFactor (highPassRow, 0, rate), butterworthQ); } },
        { "high shelf at 2 kHz (Filter2), gain 0.5", { { "hshbtn", 1 }, { "hpfreq", 2000 }, { "hpgain", 0.5 } },
          [] (double f, double rate)
          {
              const double d = driftFactor (lowPassRow, 0, rate);
              return 1.0 + 0.5 * d * analogHighPass (f, 2000 * d, butterworthQ);
          } },
        { "AIR at 8 kHz, +6 dB", { { "sechpbtn", 1 }, { "sechpfreq", 8000 }, { "sechpgain", 6 } },
          [] (double f, double) { return 1.0 + std::pow (10.0, 0.3) * analogHighPass (f, 8000, butterworthQ); }, true },
    };
    return cases;
}

const std::vector<double> probeFrequencies { 20, 50, 100, 200, 500, 1000, 2000, 3000, 5000, 8000, 12000, 16000, 20000 };

// The matched designs meet their prototypes at the cutoff and stay within a few hundredths of a dB
// below 8 kHz. Above it the fits leave up to a third of a dB (the two-point low-pass at 48 kHz
// without oversampling, 20 dB down), and the top shelves, whose first-order correction is fitted near
// the top of the band, up to a quarter dB around their corner at processing rates below 192 kHz.
double toleranceDecibels (double frequency, bool topShelf)
{
    return frequency < 8000 && ! topShelf ? 0.05 : 0.35;
}

struct Setup
{
    int ecoMode;
    double rate;
};

const Setup setups[] { { 0, 48000 }, { 1, 48000 }, { 2, 48000 }, { 0, 96000 }, { 1, 96000 }, { 2, 96000 } };
} // namespace

TEST (EqualiserResponse, OneEngagedFilterFollowsItsAnalogPrototypeAtEveryRateAndEcoMode)
{
    for (const auto& c : responseCases())
    {
        for (const auto& setup : setups)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", eco " << setup.ecoMode << " at " << setup.rate);
            Rig rig (setup.ecoMode, setup.rate);
            for (const auto& [id, value] : c.settings)
                rig.set (id, value);
            rig.prepare();

            const auto gains = rig.measure (probeFrequencies);
            for (size_t i = 0; i < probeFrequencies.size(); ++i)
            {
                const double f = probeFrequencies[i];
                const double expected = decibels (c.reference (f, setup.rate));
                for (const auto& channel : gains)
                    EXPECT_NEAR (decibels (channel[i]), expected, toleranceDecibels (f, c.topShelf)) << f << " Hz";
            }
        }
    }
}

// Without oversampling at 44.1 kHz the low-pass runs the two-point fit: about -3 dB at 20 kHz and no
// bump below it. At 88.2 and 96 kHz without oversampling the top of the range (40 kHz, above 0.23 of
// the rate) takes the same fit instead of the one-point fit, which would boost by several dB there.
TEST (EqualiserResponse, LowPassAtTheTopOfItsRangeNeverRisesAboveUnity)
{
    struct TopCase
    {
        double rate;
        float cutoff;
        std::vector<double> frequencies;
    };
    const TopCase cases[] { { 44100, 20000, { 1000, 5000, 10000, 15000, 18000, 20000 } },
                            { 88200, 40000, { 1000, 10000, 20000, 30000, 35000, 40000 } },
                            { 96000, 40000, { 1000, 10000, 20000, 30000, 35000, 40000 } } };

    for (const auto& c : cases)
    {
        for (const float revision : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, revbtn " << revision);
            Rig rig (2, c.rate);
            rig.set ("lpbtn", 1);
            rig.set ("dilp", c.cutoff);
            rig.set ("revbtn", revision);
            rig.prepare();
            ASSERT_EQ (rig.processor->getMirrors()["dilp"].load(), c.cutoff);

            const auto gains = rig.measure (c.frequencies);
            for (size_t i = 0; i < c.frequencies.size(); ++i)
                EXPECT_LT (decibels (gains[0][i]), 0.05) << c.frequencies[i];

            if (c.rate == 44100)
            {
                EXPECT_NEAR (decibels (gains[0].back()), -3.0, 0.25);
            }
            EXPECT_NEAR (decibels (gains[0][1]), decibels (analogLowPass (c.frequencies[1], c.cutoff, butterworthQ)), 0.05);
        }
    }
}

struct ExtremeCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    double frequency;
    double expectedDecibels;
    double tolerance;
};

// The ends of the band gains: a shelf at the smallest gain adds 0.92 dB low down and, inverted at the
// largest, cuts by about 52.5 dB; a bell at the largest gain boosts by 8.94 dB or, inverted, cuts by
// 20 dB at its centre.
TEST (EqualiserResponse, BandGainsReachTheirDocumentedExtremes)
{
    const float lowest = 0.11220185f, highest = 1.9952623f;
    const double shelfAt2Hz = std::abs (analogLowPass (2, 5000, butterworthQ));
    const ExtremeCase cases[] {
        { "shelf at the smallest gain", { { "lshbtn", 1 }, { "lpfreq", 5000 }, { "lpgain", lowest } }, 2,
          decibels (1.0 + lowest * shelfAt2Hz), 0.01 },
        { "inverted shelf at the largest gain", { { "lshbtn", 1 }, { "lpfreq", 5000 }, { "lpgain", highest }, { "qv_q19_lspeakRev_btn", 1 } }, 2,
          decibels (1.0 - 0.5 * highest * analogLowPass (2, 5000 * driftFactor (1, 0, 48000), butterworthQ)), 0.1 },
        { "bell at the largest gain", { { "lshbtn", 1 }, { "bellbtn1", 1 }, { "lpfreq", 1000 }, { "lpgain", highest } }, 1000,
          20 * std::log10 (2.8), 0.01 },
        { "inverted bell at the largest gain", { { "lshbtn", 1 }, { "bellbtn1", 1 }, { "lpfreq", 1000 }, { "lpgain", highest }, { "qv_q19_lspeakRev_btn", 1 } },
          1000, -20.0, 0.01 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (0, 48000);
        for (const auto& [id, value] : c.settings)
            rig.set (id, value);
        rig.prepare();
        EXPECT_NEAR (decibels (rig.measure ({ c.frequency })[0][0]), c.expectedDecibels, c.tolerance);
    }
    EXPECT_NEAR (decibels (1.0 + lowest * shelfAt2Hz), 0.92, 0.01);
    EXPECT_NEAR (decibels (1.0 - 0.5 * highest), -52.5, 0.1);
}

// Per channel reference: frequency in Hz to complex gain.
using ChannelReference = std::function<Complex (int channel, double frequency)>;

struct DualMonoCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    std::vector<double> frequencies;
    ChannelReference reference;
};

// With dual mono on in stereo DI the two channels sound like two slightly different units: opposite
// offsets of the filter frequencies, the Filter1 and Filter2 band gains and the bell gains.
TEST (EqualiserResponse, DualMonoGivesTheChannelsOppositeOffsets)
{
    const double rate = 48000;
    auto opposite = [] (int channel, double offset) { return channel == 0 ? 1.0 + offset : 1.0 - offset; };
    const DualMonoCase cases[] {
        { "LPF Rev. A", { { "lpbtn", 1 }, { "dilp", 2000 } }, { 1000, 1990, 2010, 4000 },
          [&] (int ch, double f) { return analogLowPass (f, 2000 * driftFactor (lowPassRow, 0, rate) * opposite (ch, -0.0045), revisionAQ); } },
        { "HPF Rev. B", { { "hpbtn", 1 }, { "dihp", 200 }, { "revbtn", 1 } }, { 100, 199, 201, 400 },
          [&] (int ch, double f) { return analogHighPass (f, 200 * driftFactor (highPassRow, 0, rate) * opposite (ch, 0.0045), butterworthQ); } },
        { "Filter1 shelf", { { "lshbtn", 1 }, { "lpfreq", 200 }, { "lpgain", 1.9952623f } }, { 20, 100, 200, 400 },
          [&] (int ch, double f)
          {
              const double cutoff = 200 * driftFactor (highPassRow, 0, rate) * opposite (ch, -0.005);
              return 1.0 + 1.9952623 * opposite (ch, 0.005) * analogLowPass (f, cutoff, butterworthQ);
          } },
        { "Filter1 bell", { { "lshbtn", 1 }, { "bellbtn1", 1 }, { "lpfreq", 1000 }, { "lpgain", sixDecibelBellGain } }, { 500, 1000, 2000 },
          [&] (int ch, double f)
          {
              const auto law = bellLaw (sixDecibelBellGain, false);
              const double centre = 1000 * opposite (ch, -0.005);
              return analogBell (f, centre, centre / law.q, std::pow (law.gain, opposite (ch, 0.005)));
          } },
        { "Filter2 shelf", { { "hshbtn", 1 }, { "hpfreq", 2000 }, { "hpgain", 1.0f } }, { 1000, 2000, 4000 },
          [&] (int ch, double f)
          {
              const double d = driftFactor (lowPassRow, 0, rate);
              return 1.0 + d * opposite (ch, -0.005) * analogHighPass (f, 2000 * d * opposite (ch, 0.005), butterworthQ);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (0, rate);
        rig.set ("dualmonobtn", 1);
        for (const auto& [id, value] : c.settings)
            rig.set (id, value);
        rig.prepare();

        // The designs' own small departures from the prototypes are common to both channels; the
        // offsets show in the difference between them.
        const auto gains = rig.measure (c.frequencies);
        for (size_t i = 0; i < c.frequencies.size(); ++i)
        {
            const double f = c.frequencies[i];
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (decibels (gains[(size_t) ch][i]), decibels (c.reference (ch, f)), 0.01) << "channel " << ch << " at " << f;
            EXPECT_NEAR (decibels (gains[0][i]) - decibels (gains[1][i]), decibels (c.reference (0, f)) - decibels (c.reference (1, f)), 0.002) << f;
        }
        EXPECT_TRUE (rig.engine().getDualMono().isOn());
    }
}

// In Mid or Side mode the equaliser filters that signal alone, the same in both channels, and dual
// mono stays off.
TEST (EqualiserResponse, MidAndSideModesFilterOnlyTheirSignal)
{
    struct ModeCase
    {
        float mode;
        std::array<double, 2> signs;
        bool filtered;
    };
    for (const auto& c : { ModeCase { 1, { 1, 1 }, true }, ModeCase { 1, { 1, -1 }, false },
                           ModeCase { 2, { 1, -1 }, true }, ModeCase { 2, { 1, 1 }, false } })
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", side " << (c.signs[1] < 0));
        Rig rig (1, 48000);
        rig.set ("midside", c.mode);
        rig.set ("dualmonobtn", 1);
        rig.set ("hpbtn", 1);
        rig.set ("dihp", 200);
        rig.prepare();

        const std::vector<double> frequencies { 100, 200, 1000 };
        const auto gains = rig.measure (frequencies, 0.3, 0.4, c.signs);
        for (size_t i = 0; i < frequencies.size(); ++i)
        {
            const double expected = c.filtered ? decibels (analogHighPass (frequencies[i], 200 * driftFactor (highPassRow, 0, 48000), revisionAQ)) : 0.0;
            for (const auto& channel : gains)
                EXPECT_NEAR (decibels (channel[i]), expected, 0.01) << frequencies[i];
        }
        EXPECT_FALSE (rig.engine().getDualMono().isOn());
    }
}

TEST (EqualiserResponse, AMonoInstanceFiltersItsOneChannel)
{
    Rig rig (0, 48000, 256, 1);
    rig.set ("hpbtn", 1);
    rig.set ("dihp", 200);
    rig.prepare();
    ASSERT_EQ (rig.channels(), 1);
    EXPECT_NEAR (decibels (rig.measure ({ 200 })[0][0]), decibels (analogHighPass (200, 200 * driftFactor (highPassRow, 0, 48000), revisionAQ)), 0.01);
}

//==============================================================================
// The drift follows the host's timeline: at the host position P the high-pass runs at its frequency
// times 1 + the drift of period floor(P / 49200) (48 kHz), negative positions included, whether the
// host reports samples or only seconds. A matched high-pass is exactly -3.01 dB at its cutoff.
TEST (EqualiserDrift, CutoffFollowsTheHostPosition)
{
    const double rate = 48000;
    const juce::int64 period = 49200;

    struct PositionCase
    {
        juce::int64 tick;
        bool secondsOnly;
    };
    for (const auto& c : { PositionCase { 7, false }, PositionCase { -3, false }, PositionCase { 12, true }, PositionCase { -5, true } })
    {
        SCOPED_TRACE (testing::Message() << "tick " << c.tick << (c.secondsOnly ? " (seconds)" : ""));
        FakePlayHead host;
        host.samples = c.tick * period + 100;
        host.seconds = (double) host.samples / rate;
        host.reportsSamples = ! c.secondsOnly;
        host.reportsSeconds = c.secondsOnly;

        Rig rig (2, rate);
        rig.attach (host);
        rig.set ("hpbtn", 1);
        rig.set ("revbtn", 1);
        rig.set ("dihp", 100);
        rig.prepare();

        // The tick's own factor must be told apart from those of its neighbours.
        const double factor = driftFactor (highPassRow, c.tick, rate);
        ASSERT_GT (std::abs (factor - driftFactor (highPassRow, 0, rate)), 3e-4);

        const auto gain = rig.measure ({ 100 * factor }, 0.3, 0.35);
        EXPECT_NEAR (decibels (gain[0][0]), 20 * std::log10 (butterworthQ), 0.002);
        EXPECT_EQ (rig.engine().getDrift().getLastTick (DriftModulator::highPassB), c.tick);
    }
}

// Every unit follows the clock at the end of each equaliser pass, also those whose filter is off: a
// block whose last sample sits at 98399 leaves tick 1, the next one starts tick 2; before the song's
// start the ticks count down through negative numbers.
TEST (EqualiserDrift, EveryUnitTicksAtThePeriodBoundary)
{
    struct BoundaryCase
    {
        juce::int64 blockStart;
        juce::int64 tickAfter;
    };
    for (const auto& c : { BoundaryCase { 98400 - 64, 1 }, BoundaryCase { 98400, 2 }, BoundaryCase { -64, -1 }, BoundaryCase { -49200 - 64, -2 } })
    {
        FakePlayHead host;
        host.samples = c.blockStart;
        Rig rig (2, 48000, 64);
        rig.attach (host);
        rig.prepare();
        rig.run (64, [] (int, int) { return 0.0; });

        for (int unit = 0; unit < DriftModulator::numUnits; ++unit)
            EXPECT_EQ (rig.engine().getDrift().getLastTick ((DriftModulator::Unit) unit), c.tickAfter) << c.blockStart << " unit " << unit;
    }
}

// Stopped, the clock runs on by the processed lengths; playing again from 0 repeats the first ticks.
TEST (EqualiserDrift, StoppedHostKeepsTheClockRunningAndARestartRepeatsIt)
{
    FakePlayHead host;
    host.playing = false;
    host.samples = 5 * 49200;
    Rig rig (2, 48000, 480);
    rig.attach (host);
    rig.prepare();

    rig.run (49200 + 480, [] (int, int) { return 0.0; });
    EXPECT_EQ (rig.engine().getDrift().getLastTick (DriftModulator::lowPassA), 1);

    host.playing = true;
    host.samples = 0;
    rig.run (480, [] (int, int) { return 0.0; });
    EXPECT_EQ (rig.engine().getDrift().getPosition(), 0);
    EXPECT_EQ (rig.engine().getDrift().getLastTick (DriftModulator::lowPassA), 0);
}

// "dilp" set above the rate's limit (22 kHz at 48 kHz) while audio runs: the mirror holds the limit,
// and both revisions run at the limit at once, not at the value as it arrived.
TEST (EqualiserResponse, LowPassNeverRunsAboveTheRatesLimit)
{
    for (const float revision : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "revbtn " << revision);
        Rig rig (0, 48000);
        rig.set ("lpbtn", 1);
        rig.set ("revbtn", revision);
        rig.set ("dilp", 22000);
        rig.prepare();
        rig.run (4800, [] (int, int) { return 0.0; });

        rig.set ("dilp", 30000);
        ASSERT_EQ (rig.processor->getMirrors()["dilp"].load(), 22000.0f);
        const double q = revision == 0.0f ? revisionAQ : butterworthQ;
        const auto gain = rig.measure ({ 20000 }, 0.1, 0.3);
        EXPECT_NEAR (decibels (gain[0][0]), decibels (analogLowPass (20000, 22000 * driftFactor (lowPassRow, 0, 48000), q)), 0.05);
    }
}
