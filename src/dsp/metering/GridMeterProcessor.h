#pragma once

#include "dsp/metering/LoudnessMeter.h"
#include "dsp/metering/MeterKinds.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <limits>

// The levels the meters show: per channel the RMS and the peak of the engine's input and output in
// dB, each held for a second at its highest value and then falling linearly to an idle -60 dB, and
// the short-term loudness of the output.
//
// The audio thread only publishes each block's levels (the highest since the last tick, in atomics).
// The message thread owns the hold and the fall: its 50 ms timer takes the published levels, holds
// and ramps them, and the editor reads the ramps on that same thread.
class GridMeterProcessor : public juce::MultiTimer
{
public:
    static constexpr float idleLevel = -60.0f;
    static constexpr int timerId = 7;
    static constexpr int tickMilliseconds = 50;
    static constexpr juce::uint32 holdMilliseconds = 1000;

    GridMeterProcessor();
    ~GridMeterProcessor() override;

    // Prepare path (not concurrent with the audio thread): the meters restart at the next tick.
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    // Audio thread, per sub-block at the host rate.
    void measureInput (const juce::AudioBuffer<double>& block) noexcept;
    void measureOutput (const juce::AudioBuffer<double>& block) noexcept;

    // Message thread. Point 0 input, 1 output; type 0 the held peak, any other the held RMS. Combined
    // ignores the channel and gives the mean of both channels in stereo. Unknown points or channels
    // read the idle level.
    float getValue (bool combined, Globals::MeasuringPoints point, Globals::LevelType type, int channel) const noexcept;
    // Any thread: the number of channels measured since the last prepare.
    int getNumChannels() const noexcept { return numChannels.load(); }

    // Any thread: the output's short-term loudness in LUFS (-300 before anything was measured).
    float getShortTermLoudness() const noexcept { return loudnessMeter.getShortTermLoudness(); }

    // Message thread: the timer's work at the given millisecond clock.
    void tick (juce::uint32 nowMilliseconds) noexcept;

private:
    enum Ramp
    {
        inputRms0, inputRms1, outputRms0, outputRms1, inputPeak0, inputPeak1, outputPeak0, outputPeak1, numRamps
    };

    void timerCallback (int timerID) override;
    void resetRamps() noexcept;
    void publishLevels (const juce::AudioBuffer<double>& block, int firstRmsRamp, int firstPeakRamp) noexcept;
    void publish (int ramp, double linearLevel) noexcept;
    // The level published since the last tick (noLevel for none), after holding it.
    float takeLevel (int ramp, juce::uint32 now) noexcept;
    void hold (int ramp, float level, juce::uint32 now) noexcept;
    double channelValue (int point, int type, int channel) const noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> numChannels { 2 };
    std::atomic<int> resetRequest { 0 };
    LoudnessMeter loudnessMeter;

    // Message thread: the hold of each channel, shared by its four ramps, and the ramps.
    struct HoldState
    {
        bool expired = false;
        juce::uint32 start = 0;
    };
    std::array<HoldState, 2> holds;
    std::array<juce::SmoothedValue<double>, numRamps> ramps;

    // The highest level in dB per ramp since the last tick: the audio thread raises it, the timer
    // takes it. Holds noLevel while no block came.
    static constexpr float noLevel = -std::numeric_limits<float>::infinity();
    std::array<std::atomic<float>, numRamps> newestLevels;

    JUCE_DECLARE_NON_COPYABLE (GridMeterProcessor)
};
