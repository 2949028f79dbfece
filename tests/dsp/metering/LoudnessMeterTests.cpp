/*
 * Plays tones into a LoudnessMeter and checks its short-term reading, which averages the last six
 * seconds in sub-blocks. A meter is prepared first, then fed through process, and the reading
 * changes only when a sub-block is complete. Steady-level tests therefore play at least seven
 * seconds, so that the window holds nothing but the tone. Others look at the filling of the
 * window, block sizes from one sample to several seconds, recovery from non-finite samples, and
 * allocation and locking.
 */
#include "dsp/metering/LoudnessMeter.h"
#include "dsp/metering/ToneSource.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

namespace
{
// Turns a peak level in dBFS into a sample amplitude: -20 gives 0.1.
double amplitudeOf (double decibels) { return std::pow (10.0, decibels / 20.0); }

std::unique_ptr<LoudnessMeter> preparedMeter (double sampleRate)
{
    auto meter = std::make_unique<LoudnessMeter>();
    meter->prepare ({ sampleRate, 512, 2 });
    return meter;
}

// Blocks may be longer than the 512 samples given to prepare; the slicing test relies on that.
void play (LoudnessMeter& meter, ToneSource& tone, double seconds, int blockSize = 512)
{
    tone.play (seconds, blockSize, [&] (const juce::AudioBuffer<double>& block) { meter.process (block); });
}
} // namespace

TEST (LoudnessMeter, ReadsTheSteadyTonesOfEbuTech3341AtTheirLevel)
{
    // A 1 kHz sine on both channels reads its peak level in dBFS as LUFS.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (double level : { -23.0, -33.0 })
        {
            auto meter = preparedMeter (rate);
            ToneSource tone (1000.0, rate, { amplitudeOf (level), amplitudeOf (level) });
            play (*meter, tone, 8.0);
            EXPECT_NEAR (meter->getShortTermLoudness(), level, 0.1) << rate << " Hz";
        }
    }
}

TEST (LoudnessMeter, AFullScaleSineOnOneChannelReadsMinusThreeLufs)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        auto meter = preparedMeter (rate);
        // A full-scale sine has a mean square of one half, or -3.01 dB. The same sine on both
        // channels would double the energy and read about 0.
        ToneSource tone (997.0, rate, { 1.0, 0.0 });
        play (*meter, tone, 7.0);
        EXPECT_NEAR (meter->getShortTermLoudness(), -3.01, 0.005) << rate << " Hz";
    }
}

TEST (LoudnessMeter, SilenceAndAFreshPrepareReadNothingMeasured)
{
    auto meter = preparedMeter (48000.0);
    EXPECT_EQ (meter->getShortTermLoudness(), LoudnessMeter::nothingMeasured);

    ToneSource silence (1000.0, 48000.0, { 0.0, 0.0 });
    play (*meter, silence, 7.0);
    EXPECT_EQ (meter->getShortTermLoudness(), LoudnessMeter::nothingMeasured);

    ToneSource tone (1000.0, 48000.0, { 0.5, 0.5 });
    play (*meter, tone, 1.0);
    // One second of tone in a six-second window reads about -6.02 - 7.78 = -13.8, so the meter
    // really holds something for the next prepare to clear.
    ASSERT_GT (meter->getShortTermLoudness(), -20.0f);
    meter->prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (meter->getShortTermLoudness(), LoudnessMeter::nothingMeasured);
}

TEST (LoudnessMeter, ASteadyToneFillsTheSixSecondWindowOneSubBlockAtATime)
{
    struct Case
    {
        double rate;
        int subBlockLength, subBlocksInWindow;
    };

    // The window is six seconds in each case: 120 * 2205 / 44100 and 180 * 735 / 22050. At 22.05
    // kHz a twentieth of a second would be 1102.5 samples, so the sub-block there is a thirtieth.
    for (const auto& c : { Case { 44100.0, 2205, 120 }, Case { 48000.0, 2400, 120 }, Case { 22050.0, 735, 180 } })
    {
        auto meter = preparedMeter (c.rate);
        ToneSource tone (1000.0, c.rate, { 0.3, 0.3 });

        // Until the window is full the missing sub-blocks count as silence.
        std::vector<float> readings;
        for (int k = 1; k <= c.subBlocksInWindow + 10; ++k)
        {
            // Each call delivers exactly one sub-block, so readings[k - 1] is the reading after k
            // of them.
            meter->process (tone.next (c.subBlockLength));
            readings.push_back (meter->getShortTermLoudness());
        }

        const auto full = readings[(size_t) c.subBlocksInWindow - 1];
        // With k of n sub-blocks filled the energy is k / n of the full one: a quarter reads 6.02
        // dB low, and 119 of 120 only 0.04 dB.
        for (int k : { c.subBlocksInWindow / 4, c.subBlocksInWindow / 2, c.subBlocksInWindow - 1 })
            EXPECT_NEAR (readings[(size_t) k - 1] - full, 10.0 * std::log10 ((double) k / c.subBlocksInWindow), 0.01)
                << c.rate << " Hz, sub-block " << k;

        // Ten sub-blocks more push out the oldest ones, including the filters' start, and the
        // reading must stay put.
        EXPECT_NEAR (readings.back(), full, 1e-3) << c.rate;
    }
}

TEST (LoudnessMeter, OneSampleBlocksCompleteASubBlockEverySubBlockLength)
{
    for (const auto& [rate, subBlockLength] : { std::pair { 44100.0, 2205 }, std::pair { 22050.0, 735 } })
    {
        auto meter = preparedMeter (rate);
        ToneSource tone (1000.0, rate, { 0.5, 0.5 });

        // Collects the call numbers at which the reading moved. While the window fills, every
        // finished sub-block raises it, so none goes unnoticed.
        std::vector<int> updates;
        float last = meter->getShortTermLoudness();
        for (int call = 1; call <= 3 * subBlockLength; ++call)
        {
            meter->process (tone.next (1));
            if (meter->getShortTermLoudness() != last)
                updates.push_back (call);
            last = meter->getShortTermLoudness();
        }

        EXPECT_EQ (updates, (std::vector<int> { subBlockLength, 2 * subBlockLength, 3 * subBlockLength })) << rate;
    }
}

TEST (LoudnessMeter, ABlockLongerThanTheWorkingBufferIsTakenInSlices)
{
    auto sliced = preparedMeter (44100.0);
    auto small = preparedMeter (44100.0);
    ToneSource toneForSliced (440.0, 44100.0, { 0.7, 0.2 });
    ToneSource toneForSmall (440.0, 44100.0, { 0.7, 0.2 });

    // 132317 samples are 60 sub-blocks and 17 samples over, so the long blocks also end inside a
    // sub-block. The 441-sample blocks of the other meter fit five to a sub-block.
    play (*sliced, toneForSliced, 7.0, 3 * 44100 + 17);
    play (*small, toneForSmall, 7.0, 441);

    EXPECT_NEAR (sliced->getShortTermLoudness(), small->getShortTermLoudness(), 1e-4);
}

TEST (LoudnessMeter, ANonNumberInTheSignalDoesNotSilenceTheMeterForGood)
{
    auto meter = preparedMeter (48000.0);
    juce::AudioBuffer<double> broken (2, 64);
    broken.clear();
    // A recursive filter feeds its output back, so one such sample would stay in its state for
    // good unless the meter clears it. Each channel gets a different kind.
    broken.setSample (0, 10, std::numeric_limits<double>::quiet_NaN());
    broken.setSample (1, 20, std::numeric_limits<double>::infinity());
    meter->process (broken);

    ToneSource tone (1000.0, 48000.0, { amplitudeOf (-23.0), amplitudeOf (-23.0) });
    // Seven seconds also move the sub-block that held the bad samples out of the window.
    play (*meter, tone, 7.0);
    EXPECT_NEAR (meter->getShortTermLoudness(), -23.0, 0.1);
}

TEST (LoudnessMeter, ProcessingAllocatesNothingAndTakesNoLock)
{
    auto meter = preparedMeter (44100.0);
    ToneSource tone (1000.0, 44100.0, { 0.5, 0.5 });
    // Taken by reference before the guard starts, so the loop measures process alone and not the
    // tone source.
    auto& shortBlock = tone.next (512);
    juce::AudioBuffer<double> longBlock (2, 2 * 44100 + 5);
    longBlock.clear();

    AudioThreadGuard guard;
    for (int i = 0; i < 20; ++i)
        meter->process (shortBlock);
    meter->process (longBlock);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}
