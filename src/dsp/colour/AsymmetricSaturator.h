#pragma once

#include "dsp/core/DoublePair.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// A biased, asymmetric tanh saturator (the negative half bends at 0.6 of the positive one) with
// first-order antiderivative anti-aliasing and its own emphasis: a -6 dB low shelf below 180 Hz
// into +18 dB of drive, a bias that follows the rectified level (an 8 Hz envelope) and is taken
// out again after the curve, a 10 Hz DC blocker, a +3 dB low shelf below 180 Hz, a high shelf at
// 6 kHz and a dry/wet mix. All of it scales with one amount in 0..1 that glides over 50 ms.
// Channel 0 has its own state; every other channel shares the second. Audio thread, except prepare.
class AsymmetricSaturator
{
public:
    // Filter coefficients and ramp length for the rate, then snapToStoredAmount.
    void prepare (double sampleRate) noexcept;

    // Starts the 50 ms ramp toward the amount (limited to 0..1; a non-number counts as 0) and
    // keeps it for prepare and reset.
    void setTargetAmount (double amount) noexcept;
    double getStoredAmount() const noexcept { return storedAmount; }

    // The ramp at the stored amount at once, both channel states cleared; running again at once
    // when that amount is above 0.
    void snapToStoredAmount() noexcept;

    // Clears both channel states, restarts them on the first-sample path, and switches on.
    void reset() noexcept;

    // Moves the amount on by one sample, following it with the law values. Returns false while the
    // amount is 0: the saturator is out and process must not run for this sample.
    bool advance() noexcept;

    // One sample of a channel, with the drive and makeup gains of the level follower.
    double process (double input, int channel, double drive, double makeup) noexcept;
    // One sample of channel 0 (lane 0) and channel 1 (lane 1) at once, as process gives them.
    DoublePair processPair (DoublePair input, DoublePair drive, DoublePair makeup) noexcept;

    // Whether advance would change nothing for the next samples: the amount at rest and the
    // saturator in.
    bool isSteady() const noexcept { return active && amountInUse > 0.0 && ! amountRamp.isSmoothing(); }
    // advance and processPair on a stereo run while isSteady, sample i with the drive and makeup
    // gains drives[i] and makeups[i] times the channel factors. Each filter, envelope and the
    // curve's previous argument keep their sample order, so the results are processPair's; the
    // run goes in passes, a piece at a time, so that the costly curves of the samples, which wait on
    // nothing but their arguments, overlap.
    void processSteadyRun (double* left, double* right, int numSamples, const double* drives, const double* makeups,
                           DoublePair driveFactors, DoublePair makeupFactors) noexcept;

    // The share of the signal the curve bends at a peak of `level` before the saturator's own
    // drive (0..1, scaled by the wet part): 0 while the saturator is out or the level is tiny.
    double activityAt (double level) const noexcept;

    bool isActive() const noexcept { return active; }
    double getAmountInUse() const noexcept { return amountInUse; }

private:
    // Both channel states, channel 0 in lane 0.
    struct ChannelStates
    {
        DoublePair inputLowPass = DoublePair::both (0.0);
        DoublePair envelope = DoublePair::both (0.0);
        DoublePair previousArgument = DoublePair::both (0.0);
        DoublePair previousAntiderivative = DoublePair::both (0.0);
        DoublePair dcLowPass = DoublePair::both (0.0);
        DoublePair lowShelfLowPass = DoublePair::both (0.0);
        DoublePair highShelfLowPass = DoublePair::both (0.0);
        std::array<bool, 2> firstSample { true, true };

        // Takes one lane of every state from another set.
        void takeLane (const ChannelStates& other, int lane) noexcept;
    };

    void clearChannelStates() noexcept;
    void updateCoefficients() noexcept;
    // Both lanes one sample on, states updated.
    DoublePair step (ChannelStates& states, DoublePair input, DoublePair drive, DoublePair makeup) const noexcept;
    // The curve's mean over the step from the previous argument to m, whose antiderivative is given.
    static DoublePair curveMean (ChannelStates& states, DoublePair m, DoublePair antiderivative) noexcept;
    // The curve's output y through the DC blocker and the two shelves, mixed with the input h.
    DoublePair filterAndMix (ChannelStates& states, DoublePair h, DoublePair y) const noexcept;

    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> amountRamp;
    double storedAmount = 0.0;
    double amountInUse = 0.0;
    bool active = false;

    double c180 = 0.0, c8 = 0.0, c10 = 0.0, c6000 = 0.0;
    double kCut = 0.0, kDrive = 1.0, kBias = 0.0, kOut = 1.0, kBoost = 0.0, kTop = 1.0, kWet = 0.0;

    ChannelStates channelStates;
    bool useAvx = false; // steady runs take their curves in AVX vectors (set at prepare)
};
