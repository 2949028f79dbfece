#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <limits>

// The slow drift of the filter cutoffs. A clock in base-rate samples follows the host's timeline
// (so the same passage of a song always drifts the same way) and runs on by itself while the host
// is stopped. Every period of 1.025 s each drift unit takes a new factor, 1 plus a value of three
// slow sines evaluated at the start of that period. Audio thread only.
class DriftModulator
{
public:
    // The sections and gains that drift; units up to filter2Gain follow row 0, the others row 1.
    enum Unit { lowPassA, lowPassB, filter2Shelf, filter2Gain, highPassA, highPassB, filter1Shelf, numUnits };

    static constexpr juce::int64 noTick = std::numeric_limits<juce::int64>::min();

    // Base rate (48000 when it is not a positive finite number); clock at 0.
    void setup (double sampleRate) noexcept;

    // Multiplies every drift value and every dual-mono offset; carried over to a replacement engine.
    void setDepthFactor (double factor) noexcept { depthFactor = factor; }
    double getDepthFactor() const noexcept { return depthFactor; }

    // The drift of the row's period `tick`, between 0 and the row's depth.
    double value (int row, juce::int64 tick) const noexcept;

    // Moves the clock to the sub-block about to run: to the host's position while it plays and
    // reports one, else on to where the previous sub-block ended. `playHeadPosition` is already
    // moved to this sub-block; none when there is no play head.
    void advance (const juce::Optional<juce::AudioPlayHead::PositionInfo>& playHeadPosition, int numSamples) noexcept;

    // Sets the position the next sub-block starts from (an engine switch rewinds it for its warm-up).
    void setClock (juce::int64 nextSubBlockPosition) noexcept;

    double getRate() const noexcept { return rate; }
    juce::int64 getPosition() const noexcept { return position; }
    juce::int64 getNextPosition() const noexcept { return nextPosition; }
    juce::int64 getPeriod (Unit unit) const noexcept { return periods[(size_t) rowOf (unit)]; }

    static int rowOf (Unit unit) noexcept { return unit < highPassA ? 0 : 1; }

    // The unit's tick at a base-rate offset into the current sub-block (floor division).
    juce::int64 tickAt (Unit unit, juce::int64 offset) const noexcept;

    // Takes the tick for the unit unless it already has it or `hold` freezes the drift; when it does,
    // stores the new factor and calls apply (unit, factor).
    template <typename Apply>
    void tick (Unit unit, juce::int64 tickIndex, bool hold, Apply&& apply)
    {
        if (takeTick (unit, tickIndex, hold))
            apply (unit, units[(size_t) unit].factor);
    }

    // Every unit to its tick at the last sample of a chunk of `length` samples from `offset`.
    template <typename Apply>
    void tickAll (int offset, int length, bool hold, Apply&& apply)
    {
        const auto lastSample = std::max (0, offset + length - 1);
        for (int u = 0; u < numUnits; ++u)
        {
            const auto unit = static_cast<Unit> (u);
            tick (unit, tickAt (unit, lastSample), hold, apply);
        }
    }

    // Cuts `length` base-rate samples from `offset` into the sub-block at the unit's period
    // boundaries, so that a tick falls on the sample where its period starts, and calls
    // segment (tick, first, count) with the range of each piece in the oversampled chunk. Pieces
    // that start at or beyond sampleLimit are skipped; one that crosses it is cut there.
    template <typename Segment>
    void forEachSegment (int offset, int length, Unit unit, int oversamplingFactor, int sampleLimit, Segment&& segment) const
    {
        const auto period = getPeriod (unit);
        auto c = position + offset;

        for (int done = 0; done < length;)
        {
            const auto toBoundary = period - floorModulo (c, period);
            const auto count = (int) std::min<juce::int64> (toBoundary, length - done);
            const int first = done * oversamplingFactor;

            if (first < sampleLimit)
                segment (floorDivide (c, period), first, std::min (sampleLimit - first, count * oversamplingFactor));

            done += count;
            c += count;
        }
    }

    double getFactor (Unit unit) const noexcept { return units[(size_t) unit].factor; }
    juce::int64 getLastTick (Unit unit) const noexcept { return units[(size_t) unit].lastTick; }

    // The unit takes its next tick even when it equals the last one: its parameter has settled.
    void invalidate (Unit unit) noexcept { units[(size_t) unit].lastTick = noTick; }
    void invalidateAll() noexcept;

private:
    struct UnitCache
    {
        juce::int64 lastTick = noTick;
        double factor = 1.0;
    };

    bool takeTick (Unit unit, juce::int64 tickIndex, bool hold) noexcept;

    static juce::int64 floorDivide (juce::int64 a, juce::int64 b) noexcept;
    static juce::int64 floorModulo (juce::int64 a, juce::int64 b) noexcept { return a - floorDivide (a, b) * b; }

    double rate = 48000.0;
    juce::int64 position = 0;
    juce::int64 nextPosition = 0;
    std::array<juce::int64, 2> periods { 49200, 49200 };
    double depthFactor = 1.0;
    std::array<UnitCache, numUnits> units;
};
