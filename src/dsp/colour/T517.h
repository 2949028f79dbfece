#pragma once

#include "dsp/colour/CubicSaturate.h"
#include "dsp/core/DSPContext.h"
#include "vocabulary/Identifiers.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The TX stage: a light per-sample waveshaper with a dry/wet amount, input and output gains and two
// curves, a cubic soft clipper (mode 0) and an iterated sine with a 5 Hz DC remover per channel
// (mode 1). Channels 0 and 1 are processed; any other channel passes unchanged. The amount glides
// over 50 ms per channel. Audio thread, except prepare.
class T_517
{
public:
    enum ShaperMode
    {
        cubicMode = 0,
        iteratedSineMode = 1
    };

    explicit T_517 (DSPContext& context) noexcept;
    virtual ~T_517() = default;

    // Only the rate is used; the DC removers take theirs from the context.
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    // 0 cubic, 1 iterated sine; any other value is stored without changing the curve.
    void setShaperMode (int mode) noexcept;
    int getShaperMode() const noexcept { return shaperMode; }

    // Amounts at or below 0.0001 count as 0, above 1 as 1. Starts the ramps toward it and, the
    // first time, switches processing on.
    void setAmount (float x) noexcept;
    float getAmount() const noexcept { return amount; }

    // Scale the wet path before and after the curve; the owner sets them before each sample.
    void setGains (double input, double output) noexcept
    {
        inputGain = input;
        outputGain = output;
    }

    // One sample of a channel, in place: nothing until the first setAmount, afterwards the shaping
    // path.
    void processSample (double& sample, int channel) noexcept
    {
        if (started && (channel == 0 || channel == 1))
        {
            const auto a = static_cast<float> (amountRamps[(size_t) channel].getNextValue());
            sample = curve == iteratedSineMode ? shape<iteratedSineMode> (sample, a, channel) : shape<cubicMode> (sample, a, channel);
        }
    }

    // processSample on channel 0 (lane 0) and channel 1 (lane 1) at once, each with its own input
    // and output gains: the same results as setGains and processSample on each channel in turn.
    DoublePair processPair (DoublePair x, DoublePair inputGains, DoublePair outputGains) noexcept
    {
        if (! started)
            return x;

        if (curve != cubicMode)
        {
            double lanes[] { x[0], x[1] };
            for (int channel = 0; channel < 2; ++channel)
            {
                setGains (inputGains[channel], outputGains[channel]);
                processSample (lanes[channel], channel);
            }
            return DoublePair::of (lanes[0], lanes[1]);
        }

        const auto a = DoublePair::of (static_cast<float> (amountRamps[0].getNextValue()), static_cast<float> (amountRamps[1].getNextValue()));
        const auto wet = DoublePair::roundedToFloat (a * x);
        const auto v = DoublePair::roundedToFloat (inputGains * wet);
        const auto shaped = DoublePair::roundedToFloat (cubicSaturate (v) * DoublePair::both (gainMinus4dB));
        return outputGains * shaped + DoublePair::roundedToFloat (DoublePair::both (1.0) - a) * x;
    }

    // processPair on every sample of a stereo run, sample i with the input gains drives[i] and the
    // output gains makeups[i] times the channel factors: the same results to the bit; with the
    // cubic curve and settled amounts two samples at a time in AVX vectors where the processor has it.
    void processPairRun (double* left, double* right, int numSamples, const double* drives, const double* makeups,
                         DoublePair driveFactors, DoublePair makeupFactors) noexcept;
    // processSample on a run of samples of one channel, with the curve and the ramp's state
    // settled once for the run.
    void processChannel (double* samples, int numSamples, int channel) noexcept;

    // DC removers back at rest; the ramps fade the amount in again from 0.
    void reset() noexcept;
    // The ramps at the amount at once, for a replacement engine that must start without a fade.
    void snapToAmount() noexcept;

    // The DC removers' states of channel 0 or 1, carried over to a replacement engine.
    double getDcFilterState (int channel) const noexcept { return dcFilters[(size_t) channel].state; }
    void setDcFilterState (int channel, double state) noexcept { dcFilters[(size_t) channel].state = state; }

    // The iterated-sine curve at 0 before DC removal: where the DC removers rest, so that an idle
    // stage in mode 1 outputs 0.
    static float iteratedSineRestValue() noexcept;

private:
    // One sample x of channel 0 or 1 with amount a: with both gains at 1 this is exactly
    // (1 - a) x + curve (a x).
    template <ShaperMode mode>
    double shape (double x, float a, int channel) noexcept
    {
        const auto wet = static_cast<float> (a * x);
        const auto v = static_cast<float> (inputGain * wet);
        const auto shaped = mode == iteratedSineMode ? shapeIteratedSine (v, channel) : shapeCubic (v);
        return outputGain * shaped + static_cast<double> (1.0f - a) * x;
    }

    template <ShaperMode mode>
    void processRun (double* samples, int numSamples, int channel) noexcept;

    // shape<iteratedSineMode> of a run with a settled amount a, its curves in vectors.
    void shapeIteratedSineRun (double* samples, int numSamples, float a, int channel) noexcept;
    static float shapeCubic (float v) noexcept { return cubicSaturate (v) * gainMinus4dB; }
    float shapeIteratedSine (float v, int channel) noexcept;

    float amount = 0.5f;
    bool started = false; // set by the first setAmount
    ShaperMode curve = cubicMode;
    int shaperMode = cubicMode;
    std::array<OnePoleLP, 2> dcFilters;
    float dcFilterFrequency = 5.0f;
    double inputGain = 1.0;
    double outputGain = 1.0;
    int integerSampleRate = 44100;
    bool useAvx = false; // the curve runs in AVX vectors (set at prepare)
    std::array<juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>, 2> amountRamps;
};
