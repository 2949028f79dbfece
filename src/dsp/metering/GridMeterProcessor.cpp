/*
 * Measures input and output blocks and turns them into falling meter readings in decibels. The
 * measuring calls only raise atomic cells to the highest level seen; a timer tick empties the
 * cells, holds or drops the ramps, and getValue reads those. prepare leaves the ramps alone and
 * posts a request that the next tick carries out.
 */
#include "dsp/metering/GridMeterProcessor.h"

#include <cmath>

namespace
{
constexpr double floorDecibels = -100.0;

struct Levels
{
    double rms = 0.0, peak = 0.0;
};

// A missing channel, an empty block or one marked as silent measures 0.
Levels measureChannel (const juce::AudioBuffer<double>& block, int channel) noexcept
{
    const int n = block.getNumSamples();
    if (channel >= block.getNumChannels() || n == 0 || block.hasBeenCleared())
        return {};

    const auto* samples = block.getReadPointer (channel);
    double squares = 0.0, peak = 0.0;
    for (int i = 0; i < n; ++i)
    {
        squares += samples[i] * samples[i];
        peak = std::max (peak, std::abs (samples[i]));
    }
    // For the samples 0.6 and -0.8 the squares sum to 1, so rms is sqrt(0.5) = 0.707 and peak 0.8.
    return { std::sqrt (squares / n), peak };
}
} // namespace

GridMeterProcessor::GridMeterProcessor()
{
    for (auto& ramp : ramps)
        ramp.setCurrentAndTargetValue (idleLevel);
    for (auto& level : newestLevels)
        level.store (noLevel);

    // Started last, so the first tick finds ramps and cells filled in.
    startTimer (timerId, tickMilliseconds);
}

GridMeterProcessor::~GridMeterProcessor()
{
    // Stopped before the members go, as the callback uses them.
    stopTimer (timerId);
}

void GridMeterProcessor::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    loudnessMeter.prepare (spec);
    sampleRate.store (spec.sampleRate);
    numChannels.store ((int) spec.numChannels);
    // Posted after the rate is stored: a tick that takes the request sizes the ramps from that
    // rate.
    resetRequest.store (1);
}

//==============================================================================
void GridMeterProcessor::measureInput (const juce::AudioBuffer<double>& block) noexcept
{
    publishLevels (block, inputRms0, inputPeak0);
}

void GridMeterProcessor::measureOutput (const juce::AudioBuffer<double>& block) noexcept
{
    publishLevels (block, outputRms0, outputPeak0);
    loudnessMeter.process (block);
}

void GridMeterProcessor::publishLevels (const juce::AudioBuffer<double>& block, int firstRmsRamp, int firstPeakRamp) noexcept
{
    // Follows the prepared channel count, not the block's: a mono block in a stereo setup
    // publishes the floor for channel 1.
    const int channels = spec.numChannels >= 2 ? 2 : 1;
    for (int c = 0; c < channels; ++c)
    {
        const auto levels = measureChannel (block, c);
        publish (firstRmsRamp + c, levels.rms);
        publish (firstPeakRamp + c, levels.peak);
    }
}

void GridMeterProcessor::publish (int ramp, double linearLevel) noexcept
{
    const auto level = (float) juce::Decibels::gainToDecibels (linearLevel, floorDecibels);
    auto& newest = newestLevels[(size_t) ramp];

    auto seen = newest.load (std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once the cell holds this level or a higher
    // one.
    while (level > seen && ! newest.compare_exchange_weak (seen, level, std::memory_order_relaxed))
    {
    }
}

//==============================================================================
void GridMeterProcessor::timerCallback (int timerID)
{
    if (timerID == timerId)
        tick (juce::Time::getMillisecondCounter());
}

void GridMeterProcessor::tick (juce::uint32 now) noexcept
{
    // Runs before the levels are taken, since it also empties the cells; the exchange makes each
    // request count once.
    if (resetRequest.exchange (0) != 0)
        resetRamps();

    // In the order the block loop measures: the input, then the output.
    std::array<float, numRamps> taken {};
    for (int ramp : { inputRms0, inputRms1, inputPeak0, inputPeak1, outputRms0, outputRms1, outputPeak0, outputPeak1 })
        taken[(size_t) ramp] = takeLevel (ramp, now);

    // Each tick moves the ramps by a tenth of a second of samples. A falling ramp never shows less
    // than the level just measured, so a steady tone does not dip as its hold runs out.
    const int advance = (int) ((float) sampleRate.load() * 0.1);
    for (size_t i = 0; i < ramps.size(); ++i)
    {
        auto& ramp = ramps[i];
        ramp.skip (advance);
        // Only a falling ramp can be below the level here, as hold has lifted the others. Setting
        // the current value ends the fall, so the target is set again to start a new one from this
        // level.
        if (taken[i] > ramp.getCurrentValue())
        {
            ramp.setCurrentAndTargetValue (taken[i]);
            ramp.setTargetValue (idleLevel);
        }
    }
}

float GridMeterProcessor::takeLevel (int ramp, juce::uint32 now) noexcept
{
    // Reading and emptying in one step loses no level published in between. Without a new level
    // hold is not called, so a held ramp stays where it is.
    const auto level = newestLevels[(size_t) ramp].exchange (noLevel);
    if (level != noLevel)
        hold (ramp, level, now);
    return level;
}

// A higher level is shown at once and restarts its channel's hold; once the hold has run out the
// ramp falls to the idle level.
void GridMeterProcessor::hold (int ramp, float level, juce::uint32 now) noexcept
{
    auto& smoothed = ramps[(size_t) ramp];
    // One hold serves all ramps of a channel, rms and peak, input and output, so a rise in one
    // restarts it for the others. This relies on channel 0 having the even ramp numbers.
    auto& channelHold = holds[(size_t) (ramp % 2)];

    if (level > smoothed.getCurrentValue())
    {
        smoothed.setCurrentAndTargetValue (level);
        channelHold = { false, now };
        return;
    }

    // Unsigned subtraction survives the counter's wrap: from 4294967280 to 20 it gives 36 ms.
    if (! channelHold.expired && now - channelHold.start >= holdMilliseconds)
        channelHold.expired = true;

    if (channelHold.expired)
        smoothed.setTargetValue (idleLevel);
}

void GridMeterProcessor::resetRamps() noexcept
{
    const double rate = sampleRate.load();
    for (size_t i = 0; i < ramps.size(); ++i)
    {
        const bool isPeak = i >= (size_t) inputPeak0;
        // Rms ramps fall in 2 seconds' worth of samples, peak ramps in 4. At 48 kHz that is 96000
        // and 192000 steps, or 20 and 40 ticks of 4800. The test relies on the rms ramps being
        // numbered before the peak ramps.
        ramps[i].reset ((int) std::floor ((isPeak ? 4.0 : 2.0) * rate));
        ramps[i].setCurrentAndTargetValue (idleLevel);
    }

    // Levels of blocks before the reset belong to the old meters.
    for (auto& level : newestLevels)
        level.store (noLevel);
}

//==============================================================================
float GridMeterProcessor::getValue (bool combined, Globals::MeasuringPoints point, Globals::LevelType type, int channel) const noexcept
{
    if (point != Globals::input && point != Globals::output)
        return idleLevel;

    const bool stereo = numChannels.load() >= 2;

    // Averages the decibel values, not the linear levels: -10 and -20 give -15. The channel
    // argument plays no part here.
    if (combined)
        return (float) (stereo ? (channelValue (point, type, 0) + channelValue (point, type, 1)) / 2.0
                               : channelValue (point, type, 0));

    if (channel != 0 && channel != 1)
        return idleLevel;

    // In mono, channel 1 shows channel 0's reading.
    return (float) channelValue (point, type, stereo ? channel : 0);
}

double GridMeterProcessor::channelValue (int point, int type, int channel) const noexcept
{
    const int first = type == Globals::peak ? inputPeak0 : inputRms0;
    // Each measuring point takes two neighbouring ramps, one per channel, so the ramp order must
    // match the values of the points.
    return ramps[(size_t) (first + 2 * point + channel)].getCurrentValue();
}
