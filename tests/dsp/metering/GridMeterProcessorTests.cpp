/*
 * Feeds sines of known amplitude to a GridMeterProcessor and compares the decibel levels it
 * reports with values worked out by hand. Level tests follow one path: measureInput or
 * measureOutput takes a block, a tick turns what was measured into displayed levels, and getValue
 * reads them for a point, type and channel. The fixture owns the clock, so hold and fall times are
 * exact tick counts and need no waiting. Loudness alone is read without a tick. The last two tests
 * cover the demands of real-time use: no allocation or lock while measuring, and sane readings
 * while another thread measures.
 */
#include "dsp/metering/GridMeterProcessor.h"
#include "dsp/metering/ToneSource.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Globals::input;
using Globals::output;
using Globals::peak;
using Globals::rms;

constexpr double meterRate = 44100.0;

// Amplitude 0.1 gives -20 dB and 0.5 gives -6.02 dB. Zero would give minus infinity, so the
// expected values are built from non-zero amplitudes only.
double decibels (double linear) { return 20.0 * std::log10 (linear); }

// 441 Hz at 44.1 kHz: a block of 4400 samples is 44 whole cycles and holds the crest sample.
juce::AudioBuffer<double> sine (std::vector<double> amplitudes)
{
    ToneSource tone (441.0, meterRate, std::move (amplitudes));
    // The block is copied into the return value, so it outlives the local tone.
    return tone.next (4400);
}

juce::AudioBuffer<double> silence()
{
    juce::AudioBuffer<double> block (2, 512);
    block.clear();
    return block;
}

// A meter prepared and reset, driven by a clock the test moves in 50 ms ticks.
class GridMeter : public ::testing::Test
{
protected:
    GridMeter() { prepare (2); }

    // A prepare takes effect on the displayed levels at the next tick, which also drops anything
    // measured in between. Ticking here uses up that reset, so the first block a test measures
    // counts.
    void prepare (int numChannels)
    {
        meter.prepare ({ meterRate, 512, (juce::uint32) numChannels });
        meter.tick (now);
    }

    // Advances the clock first, then ticks. With 0 it ticks again at the same instant, which shows
    // a new level without using up any of its hold.
    void tickAfter (juce::uint32 milliseconds) { meter.tick (now += milliseconds); }

    float read (Globals::MeasuringPoints point, Globals::LevelType type, int channel) const
    {
        return meter.getValue (false, point, type, channel);
    }

    // The combined reading is the mean of the two channels' decibel values; the channel argument
    // plays no part in it, so 0 is just a filler.
    float combined (Globals::MeasuringPoints point, Globals::LevelType type) const { return meter.getValue (true, point, type, 0); }

    GridMeterProcessor meter;
    juce::uint32 now = 4294960000u; // the millisecond counter wraps during the tests
};
} // namespace

TEST_F (GridMeter, MeasuresThePeakAndRmsOfSinesInDecibels)
{
    for (const auto& [left, right] : { std::pair { 1.0, 0.5 }, std::pair { 0.1, 0.03 } })
    {
        // The second pair is quieter than the first, so without a new prepare the held levels of
        // the first pass would hide it.
        prepare (2);
        meter.measureInput (sine ({ left, right }));
        // The output gets the channels swapped, so a mix-up of points or of channels changes the
        // readings.
        meter.measureOutput (sine ({ right, left }));
        tickAfter (50);

        EXPECT_NEAR (read (input, peak, 0), decibels (left), 1e-4);
        EXPECT_NEAR (read (input, peak, 1), decibels (right), 1e-4);
        EXPECT_NEAR (read (input, rms, 0), decibels (left / std::sqrt (2.0)), 1e-4);
        EXPECT_NEAR (read (input, rms, 1), decibels (right / std::sqrt (2.0)), 1e-4);
        EXPECT_NEAR (read (output, peak, 0), decibels (right), 1e-4);
        EXPECT_NEAR (read (output, rms, 1), decibels (left / std::sqrt (2.0)), 1e-4);
        // For 1.0 and 0.5 this is (0 - 6.02) / 2 = -3.01 dB. Averaging the amplitudes first would
        // give 0.75, or -2.50 dB, and fail.
        EXPECT_NEAR (combined (input, peak), (decibels (left) + decibels (right)) / 2.0, 1e-4);
        EXPECT_NEAR (combined (output, rms), (decibels (left) + decibels (right)) / 2.0 - decibels (std::sqrt (2.0)), 1e-4);
    }
}

TEST_F (GridMeter, HoldsTheHighestLevelForASecondThenFallsToIdleInOneSecondForRmsAndTwoForPeak)
{
    const double heldPeak = decibels (0.1), heldRms = decibels (0.1 / std::sqrt (2.0));
    meter.measureInput (sine ({ 0.1, 0.1 }));
    // Shows the level at the present time, so tick * 50 in the loop is the time since the rise.
    tickAfter (0);

    for (int tick = 1; tick <= 64; ++tick)
    {
        meter.measureInput (silence()); // -100 dB: below the held level, so only the hold runs on
        tickAfter (50);

        // The hold ends 1000 ms after the rise; that tick and each one after move the fall on.
        const int fallTicks = std::max (0, tick - 19);
        // The fall is linear in decibels from the held level to -60. At tick 20 the first step is
        // due: RMS goes from -23.01 to -24.86 dB (36.99 / 20), peak from -20 to -21 dB (40 / 40).
        // RMS arrives at tick 39 and peak at tick 59, so 64 ticks also cover some time at idle.
        const double expectedRms = heldRms + (-60.0 - heldRms) * std::min (1.0, fallTicks / 20.0);
        const double expectedPeak = heldPeak + (-60.0 - heldPeak) * std::min (1.0, fallTicks / 40.0);
        EXPECT_NEAR (read (input, rms, 0), expectedRms, 1e-3) << tick * 50 << " ms";
        EXPECT_NEAR (read (input, peak, 1), expectedPeak, 1e-3) << tick * 50 << " ms";
    }
}

TEST_F (GridMeter, ASteadyToneKeepsItsHeldLevelsWhenTheHoldRunsOut)
{
    // 997 Hz is no divisor of the rate: each 50 ms tick sees a slightly different crest sample.
    const double amplitude = 0.5, truePeak = decibels (amplitude), trueRms = decibels (amplitude / std::sqrt (2.0));
    ToneSource tone (997.0, meterRate, { amplitude, amplitude });
    // Both start at 0 dB, above the tone's levels, so the first reading replaces them.
    float lowestPeak = 0.0f, lowestRms = 0.0f;

    // Time runs in 10 ms steps: a block of audio each, the meter's tick every 50 ms, and the
    // window's meters reading every 40 ms and its read-outs every 30 ms, as their timers do.
    for (int ms = 10; ms <= 5000; ms += 10)
    {
        meter.measureOutput (tone.next (441));
        if (ms % 50 == 0)
            tickAfter (50);
        // Readings before the first tick at 50 ms would still be idle and would spoil the minimum.
        if (ms > 100 && (ms % 40 == 0 || ms % 30 == 0))
        {
            lowestPeak = std::min (lowestPeak, read (output, peak, 0));
            lowestRms = std::min (lowestRms, combined (output, rms));
        }
    }

    // One fall step from -6.02 dB would take the peak down by about 1.35 dB, so a single lapse of
    // the hold in the five seconds breaks the 0.02 dB tolerance.
    EXPECT_NEAR (lowestPeak, truePeak, 0.02);
    EXPECT_NEAR (lowestRms, trueRms, 0.02);
}

TEST_F (GridMeter, ARisingLevelRestartsTheHoldOfAllFourMetersOfItsChannelOnly)
{
    meter.measureInput (sine ({ 0.1, 0.1 }));
    tickAfter (0);
    // Both channels get the same amplitude, so this one value serves for the exact comparison on
    // channel 1 too.
    const auto held = read (input, rms, 0);

    for (int tick = 1; tick <= 40; ++tick)
    {
        // The silent output block below is measured before the same tick, so the burst counts only
        // if the peak is kept from block to block until the tick.
        if (tick == 12)
            meter.measureOutput (sine ({ 0.5, 0.0 })); // output peak of channel 0 rises at 600 ms
        meter.measureInput (silence());
        meter.measureOutput (silence());
        tickAfter (50);

        // The input stays silent in the loop, so only the output's rise at 600 ms can extend its
        // hold: channel 0 falls from 1600 ms (tick 32), channel 1, which had no rise, from 1000 ms
        // (tick 20).
        EXPECT_EQ (read (input, rms, 0) == held, tick < 32) << tick * 50 << " ms";
        EXPECT_EQ (read (input, rms, 1) == held, tick < 20) << tick * 50 << " ms";
    }
}

TEST_F (GridMeter, BeforeTheFirstResetAnExpiredLevelDropsToIdleAtOnce)
{
    // The fixture's own meter is already prepared and ticked, so this case needs a new one.
    GridMeterProcessor fresh;
    fresh.measureInput (sine ({ 0.1, 0.1 }));
    fresh.tick (0);
    EXPECT_NEAR (fresh.getValue (false, input, peak, 0), -20.0, 1e-4);

    fresh.measureInput (silence());
    fresh.tick (1000);
    // A prepared meter would stand at -21 dB here, one step into its two-second fall.
    EXPECT_EQ (fresh.getValue (false, input, peak, 0), GridMeterProcessor::idleLevel);
}

TEST_F (GridMeter, APrepareReturnsEveryMeterToIdleAtTheNextTick)
{
    meter.measureInput (sine ({ 0.5, 0.5 }));
    meter.measureOutput (sine ({ 0.5, 0.5 }));
    tickAfter (50);

    meter.prepare ({ 48000.0, 256, 2 });
    EXPECT_NEAR (read (output, peak, 1), decibels (0.5), 1e-4); // until the timer runs
    // Measured after the prepare but before the tick that carries out the reset, so this block
    // must vanish as well.
    meter.measureInput (sine ({ 0.5, 0.5 }));

    tickAfter (50);
    for (auto point : { input, output })
        for (auto type : { peak, rms })
        {
            EXPECT_EQ (combined (point, type), GridMeterProcessor::idleLevel);
            for (int channel : { 0, 1 })
                EXPECT_EQ (read (point, type, channel), GridMeterProcessor::idleLevel);
        }
}

TEST_F (GridMeter, AMonoMeterAnswersChannelOneAndCombinedWithChannelZero)
{
    prepare (1);
    meter.measureInput (sine ({ 0.1, 0.5 })); // a second channel in the block is not measured
    tickAfter (50);

    const auto channelZero = read (input, rms, 0);
    EXPECT_NEAR (channelZero, decibels (0.1 / std::sqrt (2.0)), 1e-4);
    // Had the second channel been measured, this would read -9.03 dB instead of -23.01 dB.
    EXPECT_EQ (read (input, rms, 1), channelZero);
    EXPECT_EQ (combined (input, rms), channelZero);
    EXPECT_EQ (meter.getNumChannels(), 1);
}

TEST_F (GridMeter, UnknownPointsAndChannelsReadTheIdleLevel)
{
    meter.measureInput (sine ({ 0.5, 0.5 }));
    meter.measureOutput (sine ({ 0.5, 0.5 }));
    tickAfter (50);

    // The casts make values outside the enumerations. An unknown point or channel must give the
    // idle level, not index past the meters.
    EXPECT_EQ (read ((Globals::MeasuringPoints) 2, peak, 0), GridMeterProcessor::idleLevel);
    EXPECT_EQ (meter.getValue (true, (Globals::MeasuringPoints) -1, rms, 0), GridMeterProcessor::idleLevel);
    EXPECT_EQ (read (input, peak, 2), GridMeterProcessor::idleLevel);
    EXPECT_EQ (read (input, peak, -1), GridMeterProcessor::idleLevel);
    EXPECT_NEAR (meter.getValue (true, input, peak, 7), decibels (0.5), 1e-4); // combined ignores the channel
    EXPECT_EQ (read (input, (Globals::LevelType) 5, 0), read (input, rms, 0)); // any type but peak is RMS
}

TEST_F (GridMeter, OnlyTheOutputFeedsTheLoudnessMeter)
{
    ToneSource tone (997.0, meterRate, { 1.0, 0.0 });
    tone.play (7.0, 512, [&] (const juce::AudioBuffer<double>& block) { meter.measureInput (block); });
    // Seven seconds of full-scale tone at the input must leave the loudness untouched; the same
    // tone at the output then fills the six-second window.
    EXPECT_EQ (meter.getShortTermLoudness(), LoudnessMeter::nothingMeasured);

    tone.play (7.0, 512, [&] (const juce::AudioBuffer<double>& block) { meter.measureOutput (block); });
    EXPECT_NEAR (meter.getShortTermLoudness(), -3.01, 0.005);
}

TEST_F (GridMeter, MeasuringAllocatesNothingAndTakesNoLock)
{
    const auto block = sine ({ 0.5, 0.25 });
    // The copy is needed because the temporary tone source is gone after this statement. The block
    // is far longer than the 512 samples announced in prepare.
    const auto longBlock = ToneSource (441.0, meterRate, { 0.5, 0.25 }).next (2 * 44100 + 3);

    // Counting starts here, after the blocks have been built, since building them allocates.
    AudioThreadGuard guard;
    for (int i = 0; i < 10; ++i)
    {
        meter.measureInput (block);
        meter.measureOutput (block);
    }
    meter.measureOutput (longBlock);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}

TEST_F (GridMeter, TheAudioThreadPublishesWhileTheTimerTicksAndTheEditorReads)
{
    std::atomic<bool> measuring { true };
    std::thread audioThread ([&]
    {
        std::vector<juce::AudioBuffer<double>> blocks;
        // The loud, quiet and silent blocks alternate so that levels keep rising and expiring. The
        // silent one checks that readings stop at the idle level.
        for (double amplitude : { 0.9, 0.05, 0.3, 0.0 })
            blocks.push_back (sine ({ amplitude, amplitude / 2 }));

        for (int i = 0; i < 4000; ++i)
        {
            meter.measureInput (blocks[(size_t) i % blocks.size()]);
            meter.measureOutput (blocks[(size_t) (i + 1) % blocks.size()]);
        }
        measuring = false;
    });

    bool inRange = true;
    // Ticks and reads share this thread; only the measuring runs on the other one.
    while (measuring)
    {
        tickAfter (50);
        for (auto point : { input, output })
            for (auto type : { peak, rms })
                for (int channel : { 0, 1 })
                {
                    const auto value = read (point, type, channel);
                    // Failures are gathered in a flag and checked after the join, because leaving
                    // the test with the thread still joinable would end the program.
                    inRange = inRange && value >= GridMeterProcessor::idleLevel && value <= 0.0f;
                }
        inRange = inRange && meter.getShortTermLoudness() <= 0.0f;
    }
    audioThread.join();

    EXPECT_TRUE (inRange);
}
