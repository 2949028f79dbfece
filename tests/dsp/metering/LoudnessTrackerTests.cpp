/*
 * Runs a LoudnessTracker through its per-block sequence and checks the energies it publishes. The
 * tracker is set up and its statistics cleared; each block then goes through beginBlock, measure
 * for both taps and accumulate, in that order, and read fetches the latest published set. Energies
 * are gathered in steps of a tenth of a second, and four accepted steps make a ready set. A new
 * generation number marks a signal change, after which old values stay readable as collecting
 * until new ones are ready. The last test reads from one thread while another publishes.
 */
#include "dsp/metering/KWeightingReference.h"
#include "dsp/metering/LoudnessTracker.h"
#include "dsp/metering/ToneSource.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace
{
using Statistics = LoudnessTracker::Statistics;
// At 44.1 and 48 kHz a step holds 100 whole cycles of this tone, so its energy does not depend on
// the phase at which the step begins.
constexpr double toneFrequency = 1000.0;

// Runs the tracker the way the engine does per block, with a processed signal that is the dry one
// times a gain and a dry signal already lined up with it.
class TrackerRig : public ::testing::Test
{
protected:
    // Clearing with the current generation matters: runBlock passes the same number, so the first
    // block does not count as a signal change.
    void setUpTracker (double sampleRate, int blockSize, double glideSeconds = 0.0)
    {
        rate = sampleRate;
        tracker.setup (rate, blockSize, 2, glideSeconds);
        tracker.clearStatistics (generation);
        tone = std::make_unique<ToneSource> (toneFrequency, rate, std::vector<double> { 0.5, 0.5 });
    }

    // The dry block serves both as the input and as the aligned signal, and the processed one is
    // an exact multiple of it. All four energies then follow from the input energy and the gain.
    void runBlock (const juce::AudioBuffer<double>& dry, bool poisonProcessed = false)
    {
        // The second argument lets the buffer keep its memory when it is large enough, so repeated
        // blocks of one size allocate only once.
        processed.makeCopyOf (dry, true);
        processed.applyGain (processedGain);
        if (poisonProcessed)
            processed.setSample (0, dry.getNumSamples() / 2, std::numeric_limits<double>::quiet_NaN());

        tracker.beginBlock (dry.getNumSamples(), generation);
        tracker.measure (dry, LoudnessTracker::Tap::input);
        tracker.measure (processed, LoudnessTracker::Tap::processed);
        tracker.accumulate (dry);
    }

    // The last block is cut short when the length is no multiple of the block size: 132300 samples
    // in blocks of 512 end with one of 204.
    void runTone (double amplitude, int numSamples, int blockSize)
    {
        tone->setAmplitudes ({ amplitude, amplitude });
        for (int done = 0; done < numSamples; done += blockSize)
            runBlock (tone->next (std::min (blockSize, numSamples - done)));
    }

    // One block per step, so the tracker must be set up for blocks of at least a step's length.
    void runSteps (double amplitude, int steps) { runTone (amplitude, steps * step(), step()); }

    // Whole steps of the tone until the statistics are ready; returns how many it took.
    int stepsUntilReady (double amplitude, int limit = 60)
    {
        // A step is run before each check, so the result is at least 1. Running out of steps gives
        // -1, which no caller expects.
        for (int steps = 1; steps <= limit; ++steps)
        {
            runSteps (amplitude, 1);
            if (read().state == LoudnessTracker::ready)
                return steps;
        }
        return -1;
    }

    Statistics read() const
    {
        Statistics statistics;
        // Nothing publishes while a rig test reads, so a refused read is a failure here.
        EXPECT_TRUE (tracker.read (statistics));
        return statistics;
    }

    int step() const { return tracker.getStepLength(); }

    // The K-weighted energy of one step of the tone on both channels, from the analog prototype.
    double stepEnergy (double amplitude) const
    {
        // A sine of amplitude A sums to A * A / 2 per sample, and two channels make that A * A.
        // The weighting's power gain does the rest.
        return step() * amplitude * amplitude * KWeightingReference::powerGain (toneFrequency, rate);
    }

    void expectValuesOfTheRig (const Statistics& statistics, double inputEnergy, double tolerance) const
    {
        const auto& v = statistics.values;
        // The tolerance applies only to the input energy, where filter transients leave an error.
        // The other three are ratios of the same filtered signal and must hold almost exactly:
        // with a gain of 2 they are 4, 2 and 1 times the input energy.
        EXPECT_NEAR (v[LoudnessTracker::inputEnergy] / inputEnergy, 1.0, tolerance);
        EXPECT_NEAR (v[LoudnessTracker::processedEnergy], processedGain * processedGain * v[LoudnessTracker::inputEnergy], 1e-12 * inputEnergy);
        EXPECT_NEAR (v[LoudnessTracker::crossEnergy], processedGain * v[LoudnessTracker::inputEnergy], 1e-12 * inputEnergy);
        EXPECT_NEAR (v[LoudnessTracker::alignedEnergy], v[LoudnessTracker::inputEnergy], 1e-12 * inputEnergy);
    }

    LoudnessTracker tracker;
    double rate = 44100.0;
    juce::uint32 generation = 3;
    double processedGain = 2.0;
    juce::AudioBuffer<double> processed;
    std::unique_ptr<ToneSource> tone;
};
} // namespace

TEST (LoudnessTracker, StepsAreATenthOfASecondAndChangesSettleForFiveGlideTimeConstants)
{
    // 44.1 kHz with four times oversampling glides its coefficients with a time constant of 22.7 ms.
    const double oversampledGlide = 1.0 / (0.001 * (176400.0 / 16.0) / 44100.0) / 176400.0;

    struct Case
    {
        double rate, glide;
        int stepLength, settleSteps;
    };

    // Settling lasts five time constants, rounded up to whole steps with a minimum of one. The
    // 22.7 ms glide needs 0.113 s, so 2 steps; 50 ms needs 0.25 s, so 3. A glide of 100 s stops at
    // 50 steps, and negative, infinite or non-number glides fall back to 1.
    for (const auto& c : { Case { 44100.0, 0.0, 4410, 1 }, Case { 48000.0, 0.0, 4800, 1 },
                           Case { 44100.0, oversampledGlide, 4410, 2 }, Case { 48000.0, 0.05, 4800, 3 },
                           Case { 44100.0, 100.0, 4410, 50 }, Case { 44100.0, -1.0, 4410, 1 },
                           Case { 44100.0, std::numeric_limits<double>::infinity(), 4410, 1 },
                           Case { 44100.0, std::numeric_limits<double>::quiet_NaN(), 4410, 1 } })
    {
        LoudnessTracker tracker;
        tracker.setup (c.rate, 512, 2, c.glide);
        EXPECT_EQ (tracker.getStepLength(), c.stepLength) << c.glide;
        EXPECT_EQ (tracker.getSettleSteps(), c.settleSteps) << c.glide;
    }
}

TEST_F (TrackerRig, PublishesReadyOnTheFourthAcceptedStepWithTheMeanOfTheFour)
{
    setUpTracker (44100.0, 4410);
    EXPECT_EQ (read().state, LoudnessTracker::nothingMeasured);

    // The amplitude differs from the later four, so counting this step would show: the mean of the
    // squares would be 0.3425 instead of 0.3.
    runSteps (0.9, 1); // the first step after preparation is discarded
    const std::array<double, 4> amplitudes { 0.2, 0.4, 0.6, 0.8 };
    for (size_t i = 0; i < amplitudes.size(); ++i)
    {
        // Checked before each step, so zero to three accepted steps must not yet publish anything.
        EXPECT_EQ (read().state, LoudnessTracker::nothingMeasured) << i;
        runSteps (amplitudes[i], 1);
    }

    const auto statistics = read();
    EXPECT_EQ (statistics.state, LoudnessTracker::ready);
    EXPECT_EQ (statistics.generation, generation);
    const double meanEnergy = (stepEnergy (0.2) + stepEnergy (0.4) + stepEnergy (0.6) + stepEnergy (0.8)) / 4.0;
    // The tolerance leaves room for the filters' transients where the amplitude jumps between
    // steps.
    expectValuesOfTheRig (statistics, meanEnergy, 2e-3);
}

TEST_F (TrackerRig, ReadsTheSteadyTonesOfEbuTech3341AtTheirLevel)
{
    for (double sampleRate : { 44100.0, 48000.0 })
    {
        for (double level : { -23.0, -33.0 })
        {
            setUpTracker (sampleRate, 512);
            // A step is no multiple of 512 samples, so steps also end in the middle of blocks.
            runTone (std::pow (10.0, level / 20.0), 3 * (int) sampleRate, 512);

            const auto statistics = read();
            ASSERT_EQ (statistics.state, LoudnessTracker::ready);
            // The energy is a sum over one step, so dividing by the step length gives the mean
            // square. The offset of -0.691 cancels the weighting's gain near 1 kHz.
            const double loudness = 10.0 * std::log10 (statistics.values[LoudnessTracker::inputEnergy] / step()) - 0.691;
            EXPECT_NEAR (loudness, level, 0.1) << sampleRate;
        }
    }
}

TEST_F (TrackerRig, SilenceLeavesThePublishedStatisticsUnchanged)
{
    setUpTracker (48000.0, 4800);
    // Five steps are the one discarded after the setup and the four that make a set.
    ASSERT_EQ (stepsUntilReady (0.5), 5);
    runSteps (0.5, 3);
    runSteps (0.0, 1); // still holds the filters' decay
    // Taken after the first silent step, because the decay in it can still be loud enough to
    // change the statistics.
    const auto before = read();

    runSteps (0.0, 10);
    // A tone at -70 dBFS is as good as silence to the tracker and must not enter the mean either.
    runSteps (std::pow (10.0, -70.0 / 20.0), 10);

    const auto after = read();
    EXPECT_EQ (after.state, before.state);
    EXPECT_EQ (after.generation, before.generation);
    // Compared exactly: silent steps may not even cause the old values to be worked out again.
    EXPECT_EQ (after.values, before.values);
}

TEST_F (TrackerRig, ASignalChangeKeepsTheOldStatisticsAsCollectingUntilFourStepsAfterTheSettleSteps)
{
    struct Case
    {
        double glide;
        int blocksPerStep;
        int discardedSteps; // counting the step in progress at the change
    };

    for (const auto& c : { Case { 0.0, 1, 1 }, Case { 0.0, 2, 2 }, Case { 0.05, 1, 3 } })
    {
        setUpTracker (48000.0, 4800, c.glide);
        ASSERT_EQ (stepsUntilReady (0.5), 5);
        const int blockSize = step() / c.blocksPerStep;
        // With two blocks per step this runs three half steps, so the change below falls in the
        // middle of a step.
        runTone (0.5, step() + (c.blocksPerStep - 1) * blockSize, blockSize); // ends mid-step for two blocks per step
        const auto old = read();

        ++generation;
        runTone (0.25, blockSize, blockSize);
        const auto collecting = read();
        // The first block of the new generation already shows the new state and number, while the
        // values are still those of the old signal.
        EXPECT_EQ (collecting.state, LoudnessTracker::collecting);
        EXPECT_EQ (collecting.generation, generation);
        EXPECT_EQ (collecting.values, old.values);

        // Starts at 1 for the block that brought the change.
        int blocks = 1;
        while (read().state != LoudnessTracker::ready && blocks < 100)
        {
            runTone (0.25, blockSize, blockSize);
            ++blocks;
        }

        const int samplesInProgress = (c.blocksPerStep - 1) * blockSize;
        // In samples at 48 kHz: 5 * 4800 = 24000 without glide, 6 * 4800 - 2400 = 26400 when half
        // a step was already in progress, and 7 * 4800 = 33600 with three settle steps.
        EXPECT_EQ (blocks * blockSize, (c.discardedSteps + 4) * step() - samplesInProgress) << c.glide << ", " << c.blocksPerStep;
        expectValuesOfTheRig (read(), stepEnergy (0.25), 1e-3);
    }
}

TEST_F (TrackerRig, ANonNumberInTheProcessedSignalRestartsTheFiltersAndDiscardsAStep)
{
    setUpTracker (44100.0, 4410);
    ASSERT_EQ (stepsUntilReady (0.5), 5);
    const auto old = read();

    // Only one sample of the processed signal is bad and the input is fine, yet the whole step is
    // dropped, since the four energies belong together.
    runBlock (tone->next (step()), true);
    EXPECT_EQ (read().values, old.values); // the poisoned step publishes nothing

    runSteps (0.5, 1);
    // The old set stays readable but is no longer ready, so a reader can tell that it is being
    // replaced.
    EXPECT_EQ (read().state, LoudnessTracker::collecting);
    EXPECT_EQ (read().values, old.values);

    // The restarted filters' first step is discarded, then four steps warm up again.
    EXPECT_EQ (stepsUntilReady (0.5), 4);
    expectValuesOfTheRig (read(), stepEnergy (0.5), 1e-3);
}

TEST_F (TrackerRig, BlocksLongerThanTheCaptureOnlyKeepTheFiltersRunning)
{
    setUpTracker (44100.0, 512);
    // Every block here exceeds the 512 samples of the setup, even the last one of 2300, so three
    // seconds of tone publish nothing.
    runTone (0.5, 3 * 44100, 10000);
    EXPECT_EQ (read().state, LoudnessTracker::nothingMeasured);

    // The step the long blocks left unfinished is ignored; the filters have no transient left.
    runTone (0.5, 5 * step() + 4000, 441);
    ASSERT_EQ (read().state, LoudnessTracker::ready);
    expectValuesOfTheRig (read(), stepEnergy (0.5), 1e-6);
}

TEST_F (TrackerRig, TheAudioPathAllocatesNothingAndTakesNoLock)
{
    setUpTracker (44100.0, 441);
    const auto block = tone->next (441);
    // Run once before counting, so that the rig's own processed buffer has its memory.
    runBlock (block);

    AudioThreadGuard guard;
    for (int i = 0; i < 100; ++i)
        runBlock (block);
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
    // The guarded blocks span ten steps, so the counts above cover finishing steps and publishing,
    // not just gathering samples.
    EXPECT_EQ (read().state, LoudnessTracker::ready);
}

TEST (LoudnessTracker, ReadersNeverAcceptATornSetWhileTheAudioThreadPublishes)
{
    // With the processed signal three times the dry one, every published set is (I, 9 I, 3 I, I).
    constexpr double gain = 3.0;
    constexpr double sampleRate = 8000.0;
    LoudnessTracker tracker;
    // A step is 800 samples at this rate, so two blocks of 400 finish one and sets are published
    // often.
    tracker.setup (sampleRate, 400, 2, 0.0);
    tracker.clearStatistics (0);
    std::atomic<bool> writing { true };
    // Relaxed, so that it orders nothing between the threads that the tracker itself must order.
    std::atomic<bool> readerSawEnough { false };

    // At least 4000 blocks, and on until the reader has taken sets of many blocks, however the two
    // threads are scheduled (a minute only for a hang).
    std::thread audioThread ([&]
    {
        ToneSource tone (toneFrequency, sampleRate, { 0.5, 0.5 });
        juce::AudioBuffer<double> processed;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);
        for (int block = 0; block < 4000 || (! readerSawEnough.load (std::memory_order_relaxed) && std::chrono::steady_clock::now() < deadline);
             ++block)
        {
            // The amplitude runs through 37 values from 0.1 to 0.88, so successive sets differ and
            // a mix of two would break the fixed ratios.
            const double amplitude = 0.1 + 0.8 * (block % 37) / 37.0;
            tone.setAmplitudes ({ amplitude, amplitude });
            const auto& dry = tone.next (400);
            processed.makeCopyOf (dry, true);
            processed.applyGain (gain);

            // The generation rises every 200 blocks, so the reader also meets sets in the
            // collecting state.
            tracker.beginBlock (400, (juce::uint32) (block / 200));
            tracker.measure (dry, LoudnessTracker::Tap::input);
            tracker.measure (processed, LoudnessTracker::Tap::processed);
            tracker.accumulate (dry);
        }
        writing = false;
    });

    int accepted = 0, torn = 0;
    std::set<double> seen;
    while (writing)
    {
        Statistics s;
        // A refused read is allowed here and simply tried again; only accepted sets are judged.
        if (! tracker.read (s))
            continue;

        ++accepted;
        seen.insert (s.values[0]);
        readerSawEnough.store (seen.size() > 10, std::memory_order_relaxed);
        // All tolerances scale with this value, so quiet and loud sets are judged alike, and a set
        // of zeros passes.
        const double i = s.values[0];
        const bool consistent = s.state >= 0 && s.state <= 2
                             && std::abs (s.values[1] - gain * gain * i) <= 1e-9 * i
                             && std::abs (s.values[2] - gain * i) <= 1e-9 * i
                             && std::abs (s.values[3] - i) <= 1e-9 * i;
        torn += consistent ? 0 : 1;
    }
    audioThread.join();

    EXPECT_EQ (torn, 0);
    EXPECT_GT (accepted, 0);
    // More than ten different energies show that the reader really followed the publishing;
    // without this, no torn sets could just mean the same set read over and over.
    EXPECT_GT (seen.size(), 10u);
}
