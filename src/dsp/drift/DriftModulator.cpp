/*
 * Keeps a sample clock and turns it into slowly changing factors for the drift units. Advancing
 * takes the host's position or continues from the stored next position; dividing that by a unit's
 * period gives a tick, and a new tick makes the unit compute and cache a factor. Since the value
 * depends only on row, tick, rate and depth factor, returning to a timeline position reproduces
 * its drift. setup must come first, because the periods depend on the rate.
 */
#include "dsp/drift/DriftModulator.h"

#include <cmath>
#include <optional>

namespace
{
struct DriftRow
{
    double depth, periodSeconds;
    std::array<double, 3> frequencies, phases;
};

constexpr std::array<DriftRow, 2> driftTable {
    DriftRow { 0.001, 1.025, { 0.0893, 0.2207, 0.4031 }, { 0.9, 2.3, 4.1 } },
    DriftRow { 0.005, 1.025, { 0.1063, 0.2477, 0.3719 }, { 1.7, 5.2, 3.3 } }
};

// Host positions at or beyond this many samples are not trusted: the clock stays far from int64
// overflow when sub-block lengths and offsets are added to it.
constexpr double positionLimit = 9e15;

bool isUsablePosition (double samples) noexcept
{
    return std::isfinite (samples) && std::abs (samples) < positionLimit;
}

juce::int64 periodInSamples (double periodSeconds, double rate) noexcept
{
    // 1.025 s at 48000 Hz gives 49200 samples. The upper cap keeps the rounding within int64, and
    // the minimum of 1 prevents division by zero when ticks are computed.
    return std::max<juce::int64> (1, std::llround (std::min (periodSeconds * rate, positionLimit)));
}

std::optional<juce::int64> hostPosition (const juce::AudioPlayHead::PositionInfo& info, double rate) noexcept
{
    if (! info.getIsPlaying())
        return {};

    if (const auto samples = info.getTimeInSamples())
    {
        if (isUsablePosition ((double) *samples))
            return *samples;
        // An unusable sample count ends the search here; the time in seconds is consulted only
        // when the host gives no sample count.
        return {};
    }

    if (const auto seconds = info.getTimeInSeconds())
    {
        const auto x = *seconds * rate;
        if (isUsablePosition (x))
            return std::llround (x);
    }

    return {};
}
} // namespace

void DriftModulator::setup (double sampleRate) noexcept
{
    rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    for (size_t row = 0; row < periods.size(); ++row)
        periods[row] = periodInSamples (driftTable[row].periodSeconds, rate);
    setClock (0);
}

double DriftModulator::value (int row, juce::int64 tickIndex) const noexcept
{
    jassert (row == 0 || row == 1);
    const auto& r = driftTable[(size_t) row];
    const double t = (double) periods[(size_t) row] * (double) tickIndex / rate;

    double s = 0.0;
    for (size_t i = 0; i < r.frequencies.size(); ++i)
        s += std::sin (juce::MathConstants<double>::twoPi * r.frequencies[i] * t + r.phases[i]);

    // Three sines sum to between -3 and 3, so the scaled value could span -0.25 to 1.25 before
    // clamping. A sum of 1 gives 0.75, or 0.00375 for a depth of 0.005 at depth factor 1.
    return depthFactor * r.depth * std::clamp (0.5 + 0.25 * s, 0.0, 1.0);
}

void DriftModulator::advance (const juce::Optional<juce::AudioPlayHead::PositionInfo>& playHeadPosition, int numSamples) noexcept
{
    const auto host = playHeadPosition.hasValue() ? hostPosition (*playHeadPosition, rate) : std::nullopt;
    position = host.value_or (nextPosition);
    // A negative length counts as zero, so the free-running clock does not step backwards.
    nextPosition = position + std::max (numSamples, 0);
}

void DriftModulator::setClock (juce::int64 nextSubBlockPosition) noexcept
{
    position = nextPosition = nextSubBlockPosition;
}

juce::int64 DriftModulator::tickAt (Unit unit, juce::int64 offset) const noexcept
{
    return floorDivide (position + offset, getPeriod (unit));
}

void DriftModulator::invalidateAll() noexcept
{
    for (auto& unit : units)
        unit.lastTick = noTick;
}

bool DriftModulator::takeTick (Unit unit, juce::int64 tickIndex, bool hold) noexcept
{
    auto& cache = units[(size_t) unit];
    // A held unit keeps its old lastTick, so after release it catches up on the first call with a
    // different tick.
    if (tickIndex == cache.lastTick || hold)
        return false;

    cache.lastTick = tickIndex;
    cache.factor = 1.0 + value (rowOf (unit), tickIndex);
    return true;
}

juce::int64 DriftModulator::floorDivide (juce::int64 a, juce::int64 b) noexcept
{
    const auto quotient = a / b;
    // Division truncates toward zero, so negative inexact quotients need one less: -1 / 49200
    // becomes tick -1, not 0, which would otherwise make tick 0 last almost two periods.
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}
