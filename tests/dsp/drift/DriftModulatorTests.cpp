/*
 * Tests the slow drift and the fixed channel offsets applied to a set of filter sections. A
 * DriftModulator gets a rate from setup and a position from advance. Then tick or tickAll hands a
 * unit and its factor to a callback when that unit's period number has changed. The callback is
 * either Recorder, which logs the calls, or DriftTargets, which retunes the sections held by
 * SteeredSections. DualMonoOffsets works without the clock: update decides its state and applyTo
 * writes the offsets to the sections, whose output is compared with reference filters.
 */
#include "dsp/FilterTestSupport.h"
#include "support/AudioThreadGuard.h"

#include "dsp/drift/DriftModulator.h"
#include "dsp/drift/DriftTargets.h"
#include "dsp/drift/DualMonoOffsets.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <map>

using namespace FilterTestSupport;

namespace
{
using Unit = DriftModulator::Unit;
using PositionInfo = juce::AudioPlayHead::PositionInfo;
using MaybePosition = juce::Optional<PositionInfo>;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
// The drift period at 48 kHz: 1.025 s x 48000 = 49200 samples. Tests build positions from it so
// that they land a known distance from a period boundary.
constexpr juce::int64 period48k = 49200;
// Q of the revision A pair: 0.707 held in single precision.
constexpr double singlePrecisionQ = 0.7070000171661377;

// An absent optional leaves that time unset, so a case can offer samples, seconds, both or
// neither. The play state is independent of the times, which lets a stopped host still carry a
// position that has to be ignored.
PositionInfo hostAt (bool playing, std::optional<juce::int64> samples, std::optional<double> seconds)
{
    PositionInfo info;
    info.setIsPlaying (playing);
    if (samples)
        info.setTimeInSamples (*samples);
    if (seconds)
        info.setTimeInSeconds (*seconds);
    return info;
}

PositionInfo playingAt (juce::int64 samples) { return hostAt (true, samples, {}); }

// The order matters: setup puts the clock at zero, so the host position has to come after it. The
// length 0 leaves the next position equal to the current one, and no unit has ticked yet.
DriftModulator modulatorAt (double rate, juce::int64 hostPosition)
{
    DriftModulator drift;
    drift.setup (rate);
    drift.advance (playingAt (hostPosition), 0);
    return drift;
}

// The unit and factor of every tick a modulator applies.
struct TickRecord
{
    Unit unit;
    juce::int64 tick;
    double factor;
};

// Callback for tick and tickAll. It reads the tick back from the modulator during the call, so the
// modulator must store the new tick before calling back. It refers to the modulator and must not
// outlive it. It must itself be passed by reference, because the tests read `applied` afterwards.
struct Recorder
{
    void operator() (Unit unit, double factor) { applied.push_back ({ unit, drift.getLastTick (unit), factor }); }

    const DriftModulator& drift;
    std::vector<TickRecord> applied;
};

// Plays a host transport from `start` in sub-blocks, ticking every unit at the end of each, and
// returns the ticks taken with their factors.
std::vector<TickRecord> play (DriftModulator& drift, juce::int64 start, int subBlocks, int subBlockLength)
{
    Recorder recorder { drift, {} };
    for (int b = 0; b < subBlocks; ++b)
    {
        // The position is computed from `start` for each sub-block, so the clock is led by the
        // host here and does not merely run on. The index is widened first to keep the product in
        // 64 bits.
        drift.advance (playingAt (start + (juce::int64) b * subBlockLength), subBlockLength);
        // The chunk's last sample decides the tick, so a sub-block that crosses a boundary already
        // takes the new one. With 512-sample sub-blocks from 0, sub-block 96 covers 49152 to 49663
        // and takes tick 1.
        drift.tickAll (0, subBlockLength, false, recorder);
    }
    return recorder.applied;
}

// Every section and parameter that drift and dual mono steer, prepared at one rate.
struct SteeredSections
{
    explicit SteeredSections (double rate)
    {
        const juce::dsp::ProcessSpec spec { rate, 512, 2 };
        for (auto* filter : { &lowPassA, &highPassA, &filter1Bell, &filter2Bell })
            filter->prepare (spec, 1);
        lowPassB.prepare (spec);
        filter1Shelf.prepare (spec);
        highPassB.prepare (spec);
        filter2Shelf.prepare (spec);
    }

    // The targets act on these members themselves, so the result must not outlive this object. The
    // atomics are the values that get multiplied by the factor: dilp for both low-passes, dihp for
    // both high-passes, lpfreq for filter1Shelf, hpfreq for filter2Shelf and hpgain for
    // filter2Gain.
    DriftTargets driftTargets()
    {
        return { lowPassA, lowPassB, filter2Shelf, filter2Gain, highPassA, highPassB, filter1Shelf, dilp, dihp, lpfreq, hpfreq, hpgain };
    }

    DualMonoOffsets::Sections dualMonoSections()
    {
        return { lowPassA, highPassA, lowPassB, highPassB, filter1Shelf, filter2Shelf, filter1Bell, filter2Bell };
    }

    DualBiquadFilter lowPassA { FilterKind::MatchedLowPass }, highPassA { FilterKind::MatchedHighPass };
    DualBiquadFilter filter1Bell { FilterKind::ProportionalBell }, filter2Bell { FilterKind::ProportionalBell };
    SvfLowPass lowPassB, filter1Shelf;
    // The flag selects the response: the tests compare highPassB with highPassFunction (...,
    // false) and filter2Shelf with highPassFunction (..., true), so the flags here and there must
    // agree.
    SvfHighPass highPassB { false }, filter2Shelf { true };
    GainStage filter2Gain;
    std::atomic<float> dilp { 12000.0f }, dihp { 80.0f }, lpfreq { 133.0f }, hpfreq { 750.0f }, hpgain { 0.21589252f };
};

// Feeds the same noise to both channels and returns the largest difference between one of them and
// the reference filter. The reset is needed because a section is measured several times, and state
// left by the previous run would show up as a deviation.
template <typename Section>
double largestDeviationFromReference (Section& section, int channel, const TransferFunction& reference)
{
    const auto noise = whiteNoise (8000, 7);
    auto buffer = bufferOf ({ noise, noise });
    section.reset();
    processInBlocks ([&section] (auto& b, int start, int length) { section.process (b, start, length); }, buffer);
    return largestDifference (channelOf (buffer, channel), filterReference (reference, noise));
}
} // namespace

//==============================================================================
TEST (DriftClock, PeriodIsTheRounded1025SecondsAtTheBaseRateAndAtLeastOneSample)
{
    struct Case
    {
        double requestedRate, rate;
        juce::int64 period;
    };

    // The period is 1.025 x rate, rounded: 1.5 gives 1.5375 and so 2, while 44100 gives 45202.5
    // and is expected as 45202. At 0.4 the product 0.41 would round to 0, and the limit of one
    // sample keeps the division by the period defined. Zero, negative, NaN and infinite rates fall
    // back to 48000.
    for (const auto& c : { Case { 48000, 48000, 49200 }, Case { 44100, 44100, 45202 }, Case { 88200, 88200, 90405 },
                           Case { 96000, 96000, 98400 }, Case { 192000, 192000, 196800 }, Case { 1.5, 1.5, 2 },
                           Case { 1.0, 1.0, 1 }, Case { 0.4, 0.4, 1 }, Case { 0.0, 48000, 49200 },
                           Case { -44100, 48000, 49200 }, Case { notANumber, 48000, 49200 }, Case { infinity, 48000, 49200 } })
    {
        DriftModulator drift;
        drift.setup (c.requestedRate);
        EXPECT_EQ (drift.getRate(), c.rate) << c.requestedRate;
        EXPECT_EQ (drift.getPeriod (DriftModulator::lowPassA), c.period) << c.requestedRate;
        EXPECT_EQ (drift.getPeriod (DriftModulator::highPassA), c.period) << c.requestedRate;
    }
}

// A new setup must discard the expected next position as well as the current one. If it stayed at
// 777777, the clock would run on from there as soon as no playing host supplies a time.
TEST (DriftClock, SetupPutsTheClockAtZero)
{
    auto drift = modulatorAt (48000, 777777);
    drift.setup (44100);
    EXPECT_EQ (drift.getPosition(), 0);
    EXPECT_EQ (drift.getNextPosition(), 0);
}

TEST (DriftClock, FollowsThePlayingHostAndOtherwiseRunsOnFromTheExpectedPosition)
{
    struct Case
    {
        const char* name;
        MaybePosition host;
        juce::int64 position;
    };

    constexpr juce::int64 expected = 1000;
    // The host's time counts only while it plays and the time is finite and within 9e15 samples;
    // samples go before seconds. Seconds are multiplied by the rate: 1.5 gives 72000, 0.0001 gives
    // 4.8 and so 5, and 2e11 gives 9.6e15, which is too far. The smallest 64-bit integer has no
    // positive counterpart, so a range check that negates it would overflow.
    const Case cases[] {
        { "no play head", {}, expected },
        { "stopped", hostAt (false, 5000, 10.0), expected },
        { "playing, samples", playingAt (5000), 5000 },
        { "playing, pre-roll", playingAt (-3000), -3000 },
        { "samples win over seconds", hostAt (true, 5000, 10.0), 5000 },
        { "seconds only", hostAt (true, {}, 1.5), 72000 },
        { "negative seconds", hostAt (true, {}, -0.25), -12000 },
        { "seconds rounded to the nearest sample", hostAt (true, {}, 0.0001), 5 },
        { "seconds NaN", hostAt (true, {}, notANumber), expected },
        { "seconds infinite", hostAt (true, {}, -infinity), expected },
        { "seconds beyond 9e15 samples", hostAt (true, {}, 2e11), expected },
        { "samples beyond 9e15", playingAt (9'000'000'000'000'001), expected },
        { "samples far negative", playingAt (std::numeric_limits<juce::int64>::min()), expected },
        { "playing without a time", hostAt (true, {}, {}), expected },
    };

    for (const auto& c : cases)
    {
        DriftModulator drift;
        drift.setup (48000);
        // Puts the expected position at 1000, so a case that ends at 1000 shows that the host's
        // time was ignored. The next position must follow from whichever start was chosen.
        drift.setClock (expected);
        drift.advance (c.host, 256);
        EXPECT_EQ (drift.getPosition(), c.position) << c.name;
        EXPECT_EQ (drift.getNextPosition(), c.position + 256) << c.name;
    }
}

// The stopped host reports 0 each time, yet the clock runs on by the previous length: 0, 512,
// 1024, 1124. The length -5 counts as 0, so the following sub-block starts at 1124 again and ends
// at 1131.
TEST (DriftClock, StoppedHostAdvancesBySubBlockLengthsAndANegativeLengthByNothing)
{
    DriftModulator drift;
    drift.setup (48000);
    const auto stopped = hostAt (false, 0, 0.0);

    std::vector<juce::int64> starts;
    for (int length : { 512, 512, 100, -5, 7 })
    {
        drift.advance (stopped, length);
        starts.push_back (drift.getPosition());
    }

    EXPECT_EQ (starts, (std::vector<juce::int64> { 0, 512, 1024, 1124, 1124 }));
    EXPECT_EQ (drift.getNextPosition(), 1131);
}

TEST (DriftClock, TickIsTheFloorOfTheSamplePositionOverThePeriod)
{
    struct Case
    {
        juce::int64 hostPosition, offset, tick;
    };

    // Negative positions show the floor: -1 belongs to tick -1, where a truncating integer
    // division would give 0 and make the period around zero twice as long. The offset is added
    // before dividing: 98000 + 400 = 98400 = 2 x 49200 gives tick 2, one sample less gives tick 1.
    // The units share one period, so the result is the same for each.
    for (const auto& c : { Case { 0, 0, 0 }, Case { 49199, 0, 0 }, Case { 49200, 0, 1 }, Case { 98399, 0, 1 },
                           Case { 98400, 0, 2 }, Case { 98000, 399, 1 }, Case { 98000, 400, 2 }, Case { -1, 0, -1 },
                           Case { -49200, 0, -1 }, Case { -49201, 0, -2 }, Case { -100, 100, 0 } })
    {
        const auto drift = modulatorAt (48000, c.hostPosition);
        for (int u = 0; u < DriftModulator::numUnits; ++u)
            EXPECT_EQ (drift.tickAt (static_cast<Unit> (u), c.offset), c.tick) << c.hostPosition << " + " << c.offset << ", unit " << u;
    }
}

//==============================================================================
TEST (DriftValue, IsTheClampedSumOfTheRowsThreeSinesAtThePeriodStart)
{
    struct Case
    {
        double rate;
        int row;
        juce::int64 tick;
        double value;
    };

    // Reference values evaluated with 40 significant digits.
    for (const auto& c : { Case { 48000, 0, 0, 0.0006776887526849482654 }, Case { 48000, 0, 1, 0.0007122113433389849199 },
                           Case { 48000, 0, 2, 0.00052767029810839807432 }, Case { 48000, 0, -2, 0.000087069611189061672515 },
                           Case { 48000, 0, -1000, 0.00057971771242747640103 }, Case { 48000, 1, 0, 0.0024380805757363337108 },
                           Case { 48000, 1, 1, 0.0032774742736659183176 }, Case { 48000, 1, 2, 0.0048800408580620268625 },
                           Case { 48000, 1, -1, 0.003986577127155259365 }, Case { 48000, 1, 1000, 0.0012784600298356518827 },
                           Case { 44100, 1, 1, 0.0032774343727265899752 }, Case { 44100, 0, 7, 0.00010839614658651726843 },
                           // Sums beyond +-2 clamp to the depth and to 0.
                           Case { 48000, 0, -1, 0.001 }, Case { 48000, 0, 1000, 0.0 }, Case { 48000, 1, 10, 0.005 },
                           Case { 48000, 1, 24, 0.0 } })
    {
        DriftModulator drift;
        drift.setup (c.rate);
        EXPECT_NEAR (drift.value (c.row, c.tick), c.value, 1e-15) << "row " << c.row << ", tick " << c.tick << " at " << c.rate;
    }
}

// The drift only ever raises a factor: a value runs from 0 to the depth of its row, 0.001 for row
// 0 and 0.005 for row 1, and does not swing around zero.
TEST (DriftValue, NeverLeavesZeroToTheRowDepthAndReachesBothEnds)
{
    DriftModulator drift;
    drift.setup (44100);

    for (int row : { 0, 1 })
    {
        const double depth = row == 0 ? 0.001 : 0.005;
        // Both start outside the possible range on the far side, so the first value replaces them.
        double lowest = 1.0, highest = -1.0;
        for (juce::int64 tick = -20000; tick <= 20000; ++tick)
        {
            // The stride spreads 40001 probes over about 158 million periods on either side of
            // zero, so large and negative ticks are covered without visiting each one.
            const auto v = drift.value (row, tick * 7919);
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
        }
        // The comparison is exact because the ends are reached through the clamp. A sum of sines
        // that merely came close to its extremes would miss them by a small amount.
        EXPECT_EQ (lowest, 0.0) << "row " << row;
        EXPECT_EQ (highest, depth) << "row " << row;
    }
}

// The factor scales the value after the clamp: row 0 at tick -1 is clamped to its depth 0.001 and
// becomes 0.002 with a factor of 2. A factor of 0 gives the value 0, so the units would be
// multiplied by exactly 1.
TEST (DriftValue, DepthFactorScalesEveryValue)
{
    DriftModulator drift;
    drift.setup (48000);
    drift.setDepthFactor (2.0);
    EXPECT_NEAR (drift.value (1, 1), 2.0 * 0.0032774742736659183176, 1e-15);
    EXPECT_EQ (drift.value (0, -1), 0.002);

    drift.setDepthFactor (0.0);
    EXPECT_EQ (drift.value (1, 1), 0.0);
}

//==============================================================================
TEST (DriftUnits, UnitsUpToTheFilter2GainFollowRow0AndTheOthersRow1)
{
    auto drift = modulatorAt (48000, 98000);
    Recorder recorder { drift, {} };
    // The chunk's last sample is at offset 400, and 98000 + 400 = 98400 is the first sample of
    // period 2. A chunk of 400 samples would still give tick 1.
    drift.tickAll (0, 401, false, recorder); // last sample at 98400: tick 2

    ASSERT_EQ (recorder.applied.size(), (size_t) DriftModulator::numUnits);
    for (const auto& r : recorder.applied)
    {
        // Relies on the order of the Unit enumeration: a unit inserted before or after filter2Gain
        // takes its row from that place. The factor is 1 plus the row's value, so tick 2 gives
        // 1.000528 for row 0 and 1.00488 for row 1.
        const bool row0 = r.unit <= DriftModulator::filter2Gain;
        EXPECT_EQ (r.tick, 2);
        EXPECT_NEAR (r.factor, row0 ? 1.00052767029810839807 : 1.00488004085806202686, 1e-15) << "unit " << r.unit;
        EXPECT_EQ (drift.getFactor (r.unit), r.factor);
    }
}

// A unit is applied when the requested tick differs from the last one it took. The second argument
// of tick is the period number itself, whereas tickAll derives it from the clock, an offset and a
// length.
TEST (DriftUnits, EachTickIsAppliedOnceNeverWhileHeldAndAgainAfterInvalidation)
{
    auto drift = modulatorAt (48000, 0);
    Recorder recorder { drift, {} };
    const auto count = [&recorder] { return recorder.applied.size(); };

    drift.tick (DriftModulator::filter1Shelf, 0, false, recorder);
    drift.tick (DriftModulator::filter1Shelf, 0, false, recorder);
    EXPECT_EQ (count(), 1u);

    // The held call must leave the last tick at 0. If it stored tick 1 without applying it, the
    // call after the hold would find nothing new and the unit would keep the factor of the old
    // period.
    drift.tick (DriftModulator::filter1Shelf, 1, true, recorder);
    EXPECT_EQ (count(), 1u) << "a hold freezes the drift";
    EXPECT_EQ (drift.getLastTick (DriftModulator::filter1Shelf), 0);

    drift.tick (DriftModulator::filter1Shelf, 1, false, recorder);
    EXPECT_EQ (count(), 2u) << "the tick withheld by the hold is applied after it";

    // Resets the last tick to noTick, so the next request counts as new even for the same period.
    // This is how a changed parameter gets the current factor without waiting for the next
    // boundary.
    drift.invalidate (DriftModulator::filter1Shelf);
    EXPECT_EQ (drift.getLastTick (DriftModulator::filter1Shelf), DriftModulator::noTick);
    drift.tick (DriftModulator::filter1Shelf, 1, false, recorder);
    EXPECT_EQ (count(), 3u) << "a settled parameter is applied at the same tick";

    // The clock is still at 0, so this asks for tick 0 while filter1Shelf last took tick 1; going
    // backwards counts as a change too. The count is read after this call, when the units have
    // settled on tick 0, so the next tickAll must add nothing.
    drift.tickAll (0, 1, false, recorder);
    const auto beforeReset = count();
    drift.tickAll (0, 1, false, recorder);
    EXPECT_EQ (count(), beforeReset);
    drift.invalidateAll();
    drift.tickAll (0, 1, false, recorder);
    EXPECT_EQ (count(), beforeReset + DriftModulator::numUnits);
}

TEST (DriftUnits, TheLastSampleOfAnEmptyChunkIsTheSubBlockStart)
{
    // Position 49199 is the last sample of period 0, so a clock read one sample further on would
    // give tick 1. With a length of 0 there is no last sample, and the tick must still come from
    // within period 0.
    auto drift = modulatorAt (48000, period48k - 1);
    Recorder recorder { drift, {} };
    drift.tickAll (0, 0, false, recorder);
    ASSERT_FALSE (recorder.applied.empty());
    EXPECT_EQ (recorder.applied.front().tick, 0);
}

//==============================================================================
// The drift is keyed to the host's timeline: the same position gives the same factors.
TEST (DriftFromHostPosition, PlayingFromSampleZeroAgainRepeatsTheFactorsOfTheFirstPass)
{
    DriftModulator drift;
    drift.setup (48000);
    const auto firstPass = play (drift, 0, 300, 512);  // about 3.1 periods
    // The units stand at tick 3 when this pass begins, so the return to 0 is a change and four
    // ticks per unit follow again. The 153600 samples of a pass end in period 3, which starts at
    // 147600. The factors must match exactly, since they depend on the tick alone.
    const auto secondPass = play (drift, 0, 300, 512);

    ASSERT_EQ (firstPass.size(), 4u * DriftModulator::numUnits);
    ASSERT_EQ (secondPass.size(), firstPass.size());
    for (size_t i = 0; i < firstPass.size(); ++i)
    {
        EXPECT_EQ (secondPass[i].tick, firstPass[i].tick);
        EXPECT_EQ (secondPass[i].factor, firstPass[i].factor);
    }
    EXPECT_EQ (firstPass.front().tick, 0);
    EXPECT_EQ (firstPass.back().tick, 3);
}

// The first 50 x 480 = 24000 samples stay in period 0, and the jump lands 7 samples into period
// 10. The skipped periods must not be applied one by one, and the factors must equal those of a
// modulator without any history, so nothing may be smoothed or carried over.
TEST (DriftFromHostPosition, ATransportJumpTakesTheFactorsOfTheNewPosition)
{
    const juce::int64 target = 10 * period48k + 7;

    DriftModulator jumped;
    jumped.setup (48000);
    play (jumped, 0, 50, 480);
    const auto afterJump = play (jumped, target, 1, 480);

    DriftModulator fresh;
    fresh.setup (48000);
    const auto startedThere = play (fresh, target, 1, 480);

    ASSERT_EQ (afterJump.size(), (size_t) DriftModulator::numUnits);
    ASSERT_EQ (startedThere.size(), afterJump.size());
    for (size_t i = 0; i < afterJump.size(); ++i)
    {
        EXPECT_EQ (afterJump[i].tick, 10);
        EXPECT_EQ (afterJump[i].factor, startedThere[i].factor);
    }
}

TEST (DriftFromHostPosition, APreRollTicksThroughNegativePeriodsIntoThePositiveOnes)
{
    DriftModulator drift;
    drift.setup (48000);
    // Starts at -99400. The first sub-block ends at -98921, still before -98400 where period -2
    // begins, so the first tick is -3. The 120000 samples end at 20599, inside period 0.
    const auto records = play (drift, -2 * period48k - 1000, 250, 480);

    std::vector<juce::int64> ticksOfHighPassA;
    std::map<juce::int64, double> factorsOfHighPassA, factorsOfLowPassA;
    for (const auto& r : records)
    {
        if (r.unit == DriftModulator::highPassA)
        {
            ticksOfHighPassA.push_back (r.tick);
            factorsOfHighPassA[r.tick] = r.factor;
        }
        if (r.unit == DriftModulator::lowPassA)
            factorsOfLowPassA[r.tick] = r.factor;
    }

    EXPECT_EQ (ticksOfHighPassA, (std::vector<juce::int64> { -3, -2, -1, 0 }));
    // Reading a missing tick from the map yields 0.0, so a period that was never applied fails
    // here instead of going unnoticed.
    EXPECT_NEAR (factorsOfHighPassA[-2], 1.0027916826975695932, 1e-15);
    EXPECT_NEAR (factorsOfHighPassA[-1], 1.003986577127155259365, 1e-15);
    EXPECT_NEAR (factorsOfHighPassA[0], 1.0024380805757363337, 1e-15);
    EXPECT_DOUBLE_EQ (factorsOfLowPassA[-1], 1.001) << "a clamped period drifts by the full depth";
}

//==============================================================================
struct SegmentCase
{
    const char* name;
    double rate;
    juce::int64 hostPosition;
    // The offset and length count samples of the clock, while the limit and the segments' first
    // and count are in samples multiplied by the factor.
    int offset, length, factor, limit;
    std::vector<std::array<juce::int64, 3>> segments; // tick, first, count
};

TEST (DriftSegments, EndAtPeriodBoundariesAndStopAtTheSampleLimit)
{
    // At 49190 the boundary is 10 clock samples away, so with factor 4 the first segment has 40
    // samples and the other 10 give 40 more. A limit of 60 cuts the second to 20. A limit of 40
    // falls on the boundary and must not produce an empty second segment. At a rate of 40 the
    // period is 41, so 100 samples split into 41, 41 and 18.
    const SegmentCase cases[] {
        { "inside one period", 48000, 100, 0, 64, 1, INT_MAX, { { 0, 0, 64 } } },
        { "across a boundary", 48000, 49190, 0, 20, 4, INT_MAX, { { 0, 0, 40 }, { 1, 40, 40 } } },
        { "the offset moves the clock", 48000, 49180, 10, 20, 2, INT_MAX, { { 0, 0, 20 }, { 1, 20, 20 } } },
        { "starting on a boundary", 48000, 49200, 0, 10, 1, INT_MAX, { { 1, 0, 10 } } },
        { "across zero", 48000, -5, 0, 10, 1, INT_MAX, { { -1, 0, 5 }, { 0, 5, 5 } } },
        { "several periods", 40, 0, 0, 100, 1, INT_MAX, { { 0, 0, 41 }, { 1, 41, 41 }, { 2, 82, 18 } } },
        { "limit inside the first piece", 48000, 49190, 0, 20, 4, 30, { { 0, 0, 30 } } },
        { "limit inside the second piece", 48000, 49190, 0, 20, 4, 60, { { 0, 0, 40 }, { 1, 40, 20 } } },
        { "limit on a boundary", 48000, 49190, 0, 20, 4, 40, { { 0, 0, 40 } } },
        { "empty chunk", 48000, 0, 0, 0, 4, INT_MAX, {} },
    };

    for (const auto& c : cases)
    {
        const auto drift = modulatorAt (c.rate, c.hostPosition);
        std::vector<std::array<juce::int64, 3>> segments;
        drift.forEachSegment (c.offset, c.length, DriftModulator::filter1Shelf, c.factor, c.limit,
                              [&segments] (juce::int64 tick, int first, int count) { segments.push_back ({ tick, first, count }); });
        EXPECT_EQ (segments, c.segments) << c.name;
    }
}

//==============================================================================
TEST (DriftTargets, EachUnitSetsItsParameterTimesTheFactorAndNothingElse)
{
    constexpr double factor = 1.0041234567;
    // The product is formed in double precision and rounded to single once. The two shelves are
    // expected unrounded, which is why their cases multiply by the factor directly.
    const auto single = [] (float parameter) { return (double) static_cast<float> (parameter * factor); };

    struct Case
    {
        Unit unit;
        double frequencyOrGain;
    };

    for (const auto& c : { Case { DriftModulator::lowPassA, single (12000.0f) }, Case { DriftModulator::lowPassB, single (12000.0f) },
                           Case { DriftModulator::filter2Shelf, 750.0 * factor }, Case { DriftModulator::filter2Gain, single (0.21589252f) },
                           Case { DriftModulator::highPassA, single (80.0f) }, Case { DriftModulator::highPassB, single (80.0f) },
                           Case { DriftModulator::filter1Shelf, 133.0 * factor } })
    {
        SteeredSections s (96000);
        const auto readAll = [&s]
        {
            // The entries follow the order of the Unit enumeration, because the expected value is
            // put in place with the unit as index. Reordering either one alone would make the test
            // check the wrong section.
            return std::vector<double> { s.lowPassA.getFrequency(), s.lowPassB.getFrequency(), s.filter2Shelf.getFrequency(),
                                         s.filter2Gain.getValueInUse(), s.highPassA.getFrequency(), s.highPassB.getFrequency(),
                                         s.filter1Shelf.getFrequency() };
        };

        auto expected = readAll();
        expected[(size_t) c.unit] = c.frequencyOrGain;
        s.driftTargets() (c.unit, factor);

        EXPECT_EQ (readAll(), expected) << "unit " << c.unit;
        if (c.unit == DriftModulator::filter2Gain)
        {
            EXPECT_EQ ((double) s.filter2Gain.getTarget(), c.frequencyOrGain) << "the gain jumps: its target moves too";
        }
    }
}

// Multiplying by the factor cannot lift 0 or -100 above zero, so the 5 Hz replacement is what
// keeps the design frequency positive.
TEST (DriftTargets, RevisionAFrequencyAtOrBelowZeroBecomes5Hz)
{
    SteeredSections s (48000);
    s.dilp = -100.0f;
    s.dihp = 0.0f;
    s.driftTargets() (DriftModulator::lowPassA, 1.001);
    s.driftTargets() (DriftModulator::highPassA, 1.001);
    EXPECT_EQ (s.lowPassA.getFrequency(), 5.0f);
    EXPECT_EQ (s.highPassA.getFrequency(), 5.0f);
}

TEST (DriftTargets, AutomatedDesignTakesTheDriftedWatcherValueBeforeEachSample)
{
    // The frequency steps from 1000 Hz to 3000 Hz at sample 100 of a silent buffer with an impulse
    // there: from sample 100 on the output is the impulse response of the 3000 Hz design (compared
    // while it is well above the 1e-8 floor at which the section flushes its states).
    constexpr double rate = 48000, factor = 1.003;
    constexpr int length = 140, step = 100;
    std::vector<double> values (length, 1000.0);
    // The input is silent up to the impulse, so the states are still zero and the 1000 Hz design
    // leaves no trace. If the value were taken one sample late, the impulse would pass through the
    // 1000 Hz design and the comparison would fail.
    std::fill (values.begin() + step, values.end(), 3000.0);

    SvfLowPass section;
    section.prepare ({ rate, 512, 2 });
    juce::AudioBuffer<double> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, step, 1.0);

    driftAutomatedDesign (section, buffer, 0, length, values.data(), factor, false);

    std::vector<double> impulse (length - step, 0.0);
    impulse[0] = 1.0;
    const auto expected = filterReference (fromBiquad (MatchedDesigns::designLowPassOnePoint (rate, 3000.0 * factor, butterworthQ)), impulse);
    const auto output = channelOf (buffer, 0);
    EXPECT_LT (largestDifference ({ output.begin() + step, output.end() }, expected), 1e-12);
    EXPECT_EQ (section.getFrequency(), 3000.0 * factor);
}

// The buffer stays silent because only the frequency left after the last sample matters. The state
// variable section can hold a double, so the rounding of 1234.5678901 x 1.0049, about 1240.617,
// has to come from the flag.
TEST (DriftTargets, AutomatedDesignRoundsToSinglePrecisionWhenAsked)
{
    const std::vector<double> values (8, 1234.5678901);
    juce::AudioBuffer<double> buffer (2, 8);
    buffer.clear();

    SvfHighPass section (false);
    section.prepare ({ 48000, 512, 2 });
    driftAutomatedDesign (section, buffer, 0, 8, values.data(), 1.0049, true);
    EXPECT_EQ (section.getFrequency(), (double) static_cast<float> (1234.5678901 * 1.0049));

    DualBiquadFilter revisionA (FilterKind::MatchedHighPass);
    revisionA.prepare ({ 48000, 512, 2 }, 1);
    driftAutomatedDesign (revisionA, buffer, 0, 8, values.data(), 1.0049, true);
    EXPECT_EQ (revisionA.getFrequency(), static_cast<float> (1234.5678901 * 1.0049));
}

//==============================================================================
TEST (DualMono, IsOnOnlyInStereoWithTheSwitchOnAndTheModeDI)
{
    struct Case
    {
        int channels;
        float dualMonoSwitch, mode;
        bool on;
    };

    // The switch must lie above 0.5: 0.5 is off and 0.51 is on. The mode 0.9 still counts as 0, so
    // it is truncated and not rounded. More than two channels count as stereo.
    for (const auto& c : { Case { 2, 1.0f, 0.0f, true }, Case { 6, 1.0f, 0.0f, true }, Case { 1, 1.0f, 0.0f, false },
                           Case { 2, 0.0f, 0.0f, false }, Case { 2, 0.5f, 0.0f, false }, Case { 2, 0.51f, 0.0f, true },
                           Case { 2, 1.0f, 1.0f, false }, Case { 2, 1.0f, 2.0f, false }, Case { 2, 1.0f, 0.9f, true } })
    {
        DualMonoOffsets dualMono;
        dualMono.update (c.channels, c.dualMonoSwitch, c.mode, 1.0);
        EXPECT_EQ (dualMono.isOn(), c.on) << c.channels << " channels, switch " << c.dualMonoSwitch << ", mode " << c.mode;
    }
}

TEST (DualMono, ReportsAChangeOnlyWhenTheStateFlipsOrAfterAReset)
{
    DualMonoOffsets dualMono;
    EXPECT_TRUE (dualMono.update (2, 0.0f, 0.0f, 1.0)) << "the first evaluation always applies";
    EXPECT_FALSE (dualMono.update (2, 0.0f, 0.0f, 1.0));
    EXPECT_TRUE (dualMono.update (2, 1.0f, 0.0f, 1.0));
    EXPECT_FALSE (dualMono.update (2, 1.0f, 0.0f, 1.0));
    EXPECT_TRUE (dualMono.update (2, 1.0f, 1.0f, 1.0)) << "Mid turns it off at the next sub-block";
    EXPECT_FALSE (dualMono.isOn());

    // A reset forgets that a state was reported, so the next update returns true even though its
    // arguments are the same as before.
    dualMono.reset();
    EXPECT_TRUE (dualMono.update (2, 1.0f, 1.0f, 1.0));
}

TEST (DualMono, ChannelFactorsSpreadTheBandsAndTheSaturationDrive)
{
    struct Case
    {
        bool on;
        double depth;
        std::array<double, 2> filter1Band, filter2Band, driveDb, makeupDb;
    };

    // At depth 1 the bands move by 0.5 percent, in opposite directions on the two channels and on
    // the two filters. The drive moves by 0.05 dB and the makeup by half of that with the opposite
    // sign. Depth 2 doubles these figures.
    for (const auto& c : { Case { true, 1.0, { 1.005, 0.995 }, { 0.995, 1.005 }, { 0.05, -0.05 }, { -0.025, 0.025 } },
                           Case { true, 2.0, { 1.01, 0.99 }, { 0.99, 1.01 }, { 0.1, -0.1 }, { -0.05, 0.05 } },
                           Case { false, 1.0, { 1.0, 1.0 }, { 1.0, 1.0 }, { 0.0, 0.0 }, { 0.0, 0.0 } } })
    {
        DualMonoOffsets dualMono;
        // Turns it on first, so the neutral factors of the last case show that switching off
        // undoes the offsets and are not just the initial values.
        if (! c.on)
            dualMono.update (2, 1.0f, 0.0f, 1.0);
        dualMono.update (2, c.on ? 1.0f : 0.0f, 0.0f, c.depth);

        for (int ch : { 0, 1 })
        {
            const auto i = (size_t) ch;
            EXPECT_NEAR (dualMono.filter1BandFactor (ch), c.filter1Band[i], 1e-15) << "channel " << ch;
            EXPECT_NEAR (dualMono.filter2BandFactor (ch), c.filter2Band[i], 1e-15) << "channel " << ch;
            EXPECT_NEAR (decibels (dualMono.saturationDriveFactor (ch)), c.driveDb[i], 1e-12) << "channel " << ch;
            EXPECT_NEAR (decibels (dualMono.saturationMakeupFactor (ch)), c.makeupDb[i], 1e-12) << "channel " << ch;
        }
    }
}

TEST (DualMono, BellGainOffsetsRaiseTheBellGainToOneplusOrMinusTheExponent)
{
    struct Case
    {
        bool on;
        DualMonoOffsets::Entry entry;
        float gain;
        double offset0, offset1;
    };

    // The offset o satisfies gain x (1 + o) = gain^(1 + p). For gain 2 and p = 0.005 that is
    // 2^0.005 - 1, about 0.00347, and for -0.005 about -0.00346. Gains of 0 and below get the
    // offset 0, because a fractional power of a negative gain is not a real number.
    const double up = std::pow (2.0, 0.005) - 1.0, down = std::pow (2.0, -0.005) - 1.0;
    for (const auto& c : { Case { true, DualMonoOffsets::filter1BellEntry, 2.0f, up, down },
                           Case { true, DualMonoOffsets::filter2BellEntry, 2.0f, down, up },
                           Case { true, DualMonoOffsets::filter1BellEntry, 0.0f, 0.0, 0.0 },
                           Case { true, DualMonoOffsets::filter1BellEntry, -1.0f, 0.0, 0.0 },
                           Case { false, DualMonoOffsets::filter1BellEntry, 2.0f, 0.0, 0.0 } })
    {
        DualMonoOffsets dualMono;
        dualMono.update (2, c.on ? 1.0f : 0.0f, 0.0f, 1.0);
        const auto offsets = dualMono.bellGainOffsets (c.entry, c.gain);
        EXPECT_EQ (offsets.channel0, static_cast<float> (c.offset0)) << "entry " << c.entry << ", gain " << c.gain;
        EXPECT_EQ (offsets.channel1, static_cast<float> (c.offset1)) << "entry " << c.entry << ", gain " << c.gain;
    }
}

TEST (DualMono, EverySectionRunsItsChannelsAtOppositeFrequencyOffsets)
{
    constexpr double rate = 48000;
    SteeredSections s (rate);
    s.lowPassA.setFrequency (3000.0f);
    s.highPassA.setFrequency (200.0f);
    s.lowPassB.setFrequency (3000.0);
    s.highPassB.setFrequency (200.0);
    s.filter1Shelf.setFrequency (133.0);
    s.filter2Shelf.setFrequency (750.0);

    DualMonoOffsets dualMono;
    dualMono.update (2, 1.0f, 0.0f, 1.0);
    // The two gains belong to the bells, which are not measured here. Since 1 raised to any power
    // is 1, they get no gain offset.
    dualMono.applyTo (s.dualMonoSections(), 1.0f, 1.0f);

    // Channel 0 at (1 + x), channel 1 at (1 - x) times the frequency; the revision A pair in single precision.
    const auto at = [] (double f, double x, int ch) { return f * (ch == 0 ? 1.0 + x : 1.0 - x); };
    const auto atSingle = [] (float f, float x, int ch) { return (double) ((ch == 0 ? 1.0f + x : 1.0f - x) * f); };

    // The low-passes and filter1Shelf have a negative offset on channel 0 and the others a
    // positive one: 3000 Hz becomes 2986.5 and 3013.5 Hz, while 200 Hz becomes 200.9 and 199.1 Hz.
    // The revision A pair is compared at 1e-11, a wider tolerance than the 1e-12 of the others.
    for (int ch : { 0, 1 })
    {
        SCOPED_TRACE (testing::Message() << "channel " << ch);
        using namespace MatchedDesigns;
        EXPECT_LT (largestDeviationFromReference (s.lowPassA, ch, fromBiquad (designLowPassOnePoint (rate, atSingle (3000.0f, -0.0045f, ch), singlePrecisionQ))), 1e-11);
        EXPECT_LT (largestDeviationFromReference (s.highPassA, ch, fromBiquad (designHighPass (rate, atSingle (200.0f, 0.0045f, ch), singlePrecisionQ))), 1e-11);
        EXPECT_LT (largestDeviationFromReference (s.lowPassB, ch, fromBiquad (designLowPassOnePoint (rate, at (3000.0, -0.0045, ch), butterworthQ))), 1e-12);
        EXPECT_LT (largestDeviationFromReference (s.highPassB, ch, highPassFunction (rate, at (200.0, 0.0045, ch), butterworthQ, false)), 1e-12);
        EXPECT_LT (largestDeviationFromReference (s.filter1Shelf, ch, fromBiquad (designLowPassOnePoint (rate, at (133.0, -0.005, ch), butterworthQ))), 1e-12);
        EXPECT_LT (largestDeviationFromReference (s.filter2Shelf, ch, highPassFunction (rate, at (750.0, 0.005, ch), butterworthQ, true)), 1e-12);
    }

    // Turned off, both channels run the set frequency again.
    dualMono.update (1, 1.0f, 0.0f, 1.0);
    // The sections have to be written again: update is not given them, so it changes the state
    // while they still run their split frequencies.
    dualMono.applyTo (s.dualMonoSections(), 1.0f, 1.0f);
    for (int ch : { 0, 1 })
    {
        EXPECT_LT (largestDeviationFromReference (s.lowPassA, ch, fromBiquad (MatchedDesigns::designLowPassOnePoint (rate, 3000.0, singlePrecisionQ))), 1e-11);
        EXPECT_LT (largestDeviationFromReference (s.filter2Shelf, ch, highPassFunction (rate, 750.0, butterworthQ, true)), 1e-12);
    }
}

// The gain 2 given to applyTo matches the gain the bells are set to, because the offsets depend on
// it. Frequency and gain move in opposite directions: on channel 0 filter1Bell sits at 995 Hz with
// a gain of about 2.0069, on channel 1 at 1005 Hz with about 1.9931.
TEST (DualMono, BellsCentreEachChannelAtItsOwnFrequencyAndGain)
{
    constexpr double rate = 48000;
    SteeredSections s (rate);
    s.filter1Bell.setBell (1000.0f, 1.0f, 2.0f, 0.0f, 0.0f);
    s.filter2Bell.setBell (1000.0f, 1.0f, 2.0f, 0.0f, 0.0f);

    DualMonoOffsets dualMono;
    dualMono.update (2, 1.0f, 0.0f, 1.0);
    dualMono.applyTo (s.dualMonoSections(), 2.0f, 2.0f);

    struct Case
    {
        DualBiquadFilter* bell;
        float frequencyOffset;
        double exponent;
    };

    // A bell's gain is its design gain at its centre: 2^(1 + p) on channel 0 and 2^(1 - p) on channel 1.
    for (const auto& c : { Case { &s.filter1Bell, -0.005f, 0.005 }, Case { &s.filter2Bell, 0.005f, -0.005 } })
    {
        c.bell->reset();
        for (int ch : { 0, 1 })
        {
            // Computed in single precision and widened afterwards, so that the measurement hits
            // the centre the bell was given. Away from the centre the gain would be lower than the
            // design gain.
            const auto centre = (double) ((ch == 0 ? 1.0f + c.frequencyOffset : 1.0f - c.frequencyOffset) * 1000.0f);
            const auto gain = measureGain ([&c] (auto& b, int start, int length) { c.bell->process (b, start, length); }, centre, rate)[(size_t) ch];
            EXPECT_NEAR (std::abs (gain), std::pow (2.0, ch == 0 ? 1.0 + c.exponent : 1.0 - c.exponent), 1e-6) << "channel " << ch;
        }
    }
}

//==============================================================================
TEST (DriftAndDualMono, ClockTicksSegmentsAndOffsetsAllocateNothingAndTakeNoLock)
{
    SteeredSections s (96000);
    DriftModulator drift;
    drift.setup (48000);
    DualMonoOffsets dualMono;
    juce::AudioBuffer<double> buffer (2, 1024);
    buffer.clear();
    const std::vector<double> values (1024, 4000.0);
    const auto targets = s.driftTargets();

    // Starts counting here, so whatever allocates, such as the buffer, the vector and the
    // preparation of the sections, has to be built above this line.
    const AudioThreadGuard guard;
    // The starts cover a negative period, zero and a boundary inside the sub-block: from 49000 the
    // period ends after 200 samples, which at factor 2 gives segments of 400 and 624 samples.
    for (juce::int64 start : { juce::int64 { -3 * period48k }, juce::int64 { 0 }, juce::int64 { 49000 } })
    {
        drift.advance (playingAt (start), 512);
        drift.forEachSegment (0, 512, DriftModulator::filter1Shelf, 2, INT_MAX, [&] (juce::int64 tick, int first, int count)
        {
            // The tick goes first, so the segment is processed with the factor of its own period.
            // The later tickAll finds this unit already at the tick of the last sample and leaves
            // it alone.
            drift.tick (DriftModulator::filter1Shelf, tick, false, targets);
            s.filter1Shelf.process (buffer, first, count);
        });
        driftAutomatedDesign (s.lowPassB, buffer, 0, 1024, values.data(), drift.getFactor (DriftModulator::lowPassB), true);
        drift.tickAll (0, 512, false, targets);
        // On for the middle start and off for the other two, so the state changes on each round
        // and the paths for turning on and off both run under the guard.
        dualMono.update (2, start == 0 ? 1.0f : 0.0f, 0.0f, drift.getDepthFactor());
        dualMono.applyTo (s.dualMonoSections(), 1.5f, 0.5f);
    }

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}
