// Gain compensation: one click sets Main Out so that the loudness of the output (after Main Out
// and MIX) equals that of the input, from the engine's loudness statistics.

#include "processor/PluginProcessor.h"

#include "dsp/engine/Engine.h"

#include <cmath>

namespace
{
// Mix at or above this leaves too little of the processed signal to match.
constexpr float highestSolvableMix = 0.985f;
constexpr double armedLifetimeMs = 2000.0;
// decibelsOf returns this floor for a gain of zero, and applyGccGain turns it back into a gain of
// exactly 0, so silence survives the trip through decibels.
constexpr float silentDecibels = -1000.0f;

// The Main Out gain G that makes (1 - m)^2 G^2 P + 2 m (1 - m) G X + m^2 D equal to I, limited to
// [lo, hi]. The root is taken in the form that does not cancel.
double solveMainOutGain (const LoudnessStats::Values& v, double m, double lo, double hi)
{
    const double input = v[0], processed = v[1], cross = v[2], aligned = v[3];
    const double a = (1.0 - m) * (1.0 - m) * processed;
    const double b = 2.0 * m * (1.0 - m) * cross;
    // With the input moved to the left, the equation reads a g^2 + b g + c = 0. For m = 0, I = 4
    // and P = 1, a is 1, b is 0 and c is -4, so s is 4 and g is 8 / 4 = 2.
    const double c = m * m * aligned - input;

    double g = lo;
    // The threshold scales with the input, so a processed signal that is negligible beside it
    // never becomes a divisor.
    if (a > std::abs (input) * 1e-30)
    {
        const double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0)
        {
            const double s = std::sqrt (disc);
            // For b >= 0 the usual s - b could subtract two nearly equal numbers, so the root is
            // rewritten with their sum. That sum is zero only when s and b both are, which would
            // divide by zero.
            if (b >= 0.0)
                g = s + b <= 0.0 ? lo : -2.0 * c / (s + b);
            else
                g = (s - b) / (2.0 * a);
        }
    }
    else
    {
        // Without a usable processed signal the gain goes to the limit on the side of the missing
        // loudness.
        g = c < 0.0 ? hi : lo;
    }

    // The negated comparison also catches NaN, which jlimit would not turn into a usable gain.
    if (! (g > 0.0) || ! std::isfinite (g))
        g = lo;
    return juce::jlimit (lo, hi, g);
}

float decibelsOf (double gain, float floor)
{
    return gain > 0.0 ? std::max (floor, (float) (20.0 * std::log10 (gain))) : floor;
}
} // namespace

//==============================================================================
LoudnessStats PluginProcessor::readLoudnessStats()
{
    LoudnessStats stats;
    LoudnessTracker::Statistics copy;
    // Stays true without an engine, so that case keeps the default statistics and does not count
    // as a failed read.
    bool read = true;

    // The count goes up before the pointer is loaded and down after its last use, so it covers the
    // whole time the engine is being read.
    engineReaders.fetch_add (1);
    if (const auto* engine = publishedEngine.load())
    {
        read = engine->getLoudnessTracker().read (copy);
        if (read)
        {
            stats.state = copy.state;
            stats.generation = copy.generation;
            stats.values = copy.values;
        }
    }
    engineReaders.fetch_sub (1);

    if (! read)
    {
        // Reporting a failed read as collecting lets triggerGcc wait for a later one, while
        // readFailed keeps getGccDisplay from solving with values that were not filled in.
        stats.state = LoudnessStats::collecting;
        stats.readFailed = 1;
    }

    // Statistics of a signal that has changed since are collecting again.
    if (stats.state == LoudnessStats::ready && stats.generation != gccStatisticsGeneration.load())
        stats.state = LoudnessStats::collecting;

    return stats;
}

bool PluginProcessor::solveGccGainDb (const LoudnessStats& stats, float& decibels) const
{
    if (stats.state == LoudnessStats::nothingMeasured)
        return false;

    // A disabled mix stage counts as 0, where the output is the processed signal alone.
    const float mix = getStageEnabledFlag (ParamIDs::mix) ? mirrors[ParamIDs::mix].load() : 0.0f;
    if (mix >= highestSolvableMix)
        return false;

    const auto& range = valueTreeState.getParameter (ParamIDs::outvol)->getNormalisableRange();
    const double gain = solveMainOutGain (stats.values, mix, range.start, range.end);
    decibels = decibelsOf (gain, silentDecibels);
    return std::isfinite (decibels);
}

bool PluginProcessor::applyGccGain (const LoudnessStats& stats, bool requireArmed)
{
    float decibels = 0.0f;
    if (! solveGccGainDb (stats, decibels) || mainOutGesture.load())
        return false;

    auto* parameter = valueTreeState.getParameter (ParamIDs::outvol);
    if (parameter == nullptr)
        return false;

    const auto& range = parameter->getNormalisableRange();
    const float gain = decibels <= silentDecibels ? 0.0f : std::pow (10.0f, decibels * 0.05f);
    const float limited = juce::jlimit (range.start, range.end, gain);

    // The exchange claims the request in one step: if a watcher disarmed it after pollGcc looked,
    // nothing is written.
    if (requireArmed && ! gccArmed.exchange (false))
        return false;

    // The flag makes the target watcher ignore the callbacks of this write, which would otherwise
    // pass for a move of Main Out by the user or host.
    gccWriting.store (true);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (limited));
    parameter->endChangeGesture();
    gccWriting.store (false);

    lastSolvedDb.store (decibels);
    return true;
}

bool PluginProcessor::triggerGcc()
{
    const auto stats = readLoudnessStats();

    if (stats.state == LoudnessStats::nothingMeasured)
        return false;

    if (stats.state == LoudnessStats::collecting)
    {
        // Set before the flag, so that pollGcc does not measure a new request from an older
        // click's time.
        armTimeMs = gccNowMs();
        gccArmed.store (true);
        return true;
    }

    // Drops an earlier waiting request, so that pollGcc does not write a second time after this
    // click.
    gccArmed.store (false);
    return applyGccGain (stats, false);
}

void PluginProcessor::pollGcc()
{
    const auto stats = readLoudnessStats();

    if (float decibels = 0.0f; stats.state == LoudnessStats::ready && solveGccGainDb (stats, decibels))
        lastSolvedDb.store (decibels);

    if (! gccArmed.load())
        return;

    if (stats.state == LoudnessStats::ready)
    {
        // A request that cannot be applied, for example during a Main Out gesture, is dropped and
        // not retried.
        if (! applyGccGain (stats, true))
            gccArmed.store (false);
    }
    else if (stats.state == LoudnessStats::nothingMeasured || gccNowMs() - armTimeMs > armedLifetimeMs)
    {
        gccArmed.store (false);
    }
}

GccDisplay PluginProcessor::getGccDisplay()
{
    const float current = decibelsOf (mirrors[ParamIDs::outvol].load(), -100.0f);
    const auto stats = readLoudnessStats();
    float target = current;

    if (getStageEnabledFlag (ParamIDs::mix) && mirrors[ParamIDs::mix].load() >= highestSolvableMix)
        target = current;
    else if (float solved = 0.0f; stats.readFailed == 0 && solveGccGainDb (stats, solved))
    {
        target = solved;
        lastSolvedDb.store (solved);
    }
    else if (stats.state == LoudnessStats::collecting && lastSolvedDb.load() > noSolvedLevel)
        target = lastSolvedDb.load();

    // The middle value is the change still to make: a target of -2 dB with Main Out at -6 dB gives
    // +4.
    return { target, target - current, stats.state };
}

double PluginProcessor::gccNowMs() const
{
    if (gccClock)
        return gccClock();
    return (double) juce::Time::getHighResolutionTicks() * 1000.0 / (double) juce::Time::getHighResolutionTicksPerSecond();
}

//==============================================================================
void PluginProcessor::addGccWatchers()
{
    if (auto* outvol = valueTreeState.getParameter (ParamIDs::outvol))
        outvol->addListener (&gccTargetWatcher);
    valueTreeState.state.addListener (&gccStateWatcher);
}

void PluginProcessor::removeGccWatchers()
{
    if (auto* outvol = valueTreeState.getParameter (ParamIDs::outvol))
        outvol->removeListener (&gccTargetWatcher);
    valueTreeState.state.removeListener (&gccStateWatcher);
}

// A preset load or a restored session: the same as a state redirect.
void PluginProcessor::disarmGccForNewState()
{
    // Parameter writes do not redirect the tree, and a preset that leaves Main Out unchanged would
    // not reach the target watcher either.
    gccStateWatcher.valueTreeRedirected (valueTreeState.state);
}

void PluginProcessor::GCCTargetWatcher::parameterValueChanged (int, float)
{
    if (! owner.gccWriting.load())
        owner.gccArmed.store (false);
}

void PluginProcessor::GCCTargetWatcher::parameterGestureChanged (int, bool starting)
{
    if (owner.gccWriting.load())
        return;

    owner.mainOutGesture.store (starting);
    if (starting)
        owner.gccArmed.store (false);
}

void PluginProcessor::GCCStateWatcher::valueTreeRedirected (juce::ValueTree&)
{
    owner.gccArmed.store (false);
    // The old level belongs to the replaced settings; once cleared, getGccDisplay falls back to
    // the current level while statistics cannot be solved.
    owner.lastSolvedDb.store (noSolvedLevel);
}
