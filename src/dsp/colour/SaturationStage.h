#pragma once

#include "dsp/colour/AsymmetricSaturator.h"
#include "dsp/colour/SaturationLevelFollower.h"
#include "dsp/colour/T517.h"
#include "dsp/metering/ActivityPeak.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

// The two amounts behind the Sat control (0..1.5): the lower range 0..1 goes to the TX stage's
// cubic shaper, the upper range 1..1.5 to the asymmetric saturator as 0..1. Both are 0 while the
// control's hold-to-bypass flag is clear. The upper amount is not limited here.
struct SaturationAmounts
{
    float lower = 0.0f;
    float upper = 0.0f;

    static SaturationAmounts forControl (float control, bool enabled) noexcept;
};

// The saturation stage, sample by sample: a level follower that raises the drive on loud passages,
// the TX stage in its cubic mode (owned by the engine) under that drive, then the asymmetric
// saturator; at the end of each block it raises the activity peak the editor's glow takes.
// Audio thread, except prepare.
class SaturationStage
{
public:
    SaturationStage (T_517& txStage, ActivityPeak& activityPeak) noexcept;

    // Prepares the TX stage in cubic mode, the follower and the saturator at the processing rate.
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    // Engine reset: the follower back to its prepared values, the saturator at its stored amount.
    // The TX stage's own reset is the engine's.
    void reset() noexcept;
    // After a bypassed stretch only the follower restarts.
    void resetFollower() noexcept { follower.reset(); }

    // Lower amount to the TX stage, upper amount (limited to 0..1) to the saturator's ramp.
    void setAmounts (SaturationAmounts amounts) noexcept;

    // Dual mono: per-channel factors on the follower's drive and makeup (1 when off).
    void setChannelFactors (int channel, double driveFactor, double makeupFactor) noexcept;

    // Processes the block in place. beforeSample (i) runs before sample i and may change the
    // amounts (a gliding control).
    template <typename BeforeSample>
    void process (juce::AudioBuffer<double>& block, BeforeSample&& beforeSample) noexcept
    {
        peakInput = 0.0;
        peakUpper = 0.0;
        auto* const* channels = block.getArrayOfWritePointers();
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            beforeSample (i);
            processSample (channels, block.getNumChannels(), i);
        }
        endBlock();
    }

    // With the amounts fixed for the block, a stereo block runs in passes (processInPasses).
    void process (juce::AudioBuffer<double>& block) noexcept
    {
        if (block.getNumChannels() != 2)
            return process (block, [] (int) {});

        peakInput = 0.0;
        peakUpper = 0.0;
        processInPasses (block.getWritePointer (0), block.getWritePointer (1), block.getNumSamples());
        endBlock();
    }

    SaturationLevelFollower::Snapshot getFollowerSnapshot() const noexcept { return follower.getSnapshot(); }
    // The follower from a snapshot; its gains go to the TX stage at once.
    void restoreFollower (const SaturationLevelFollower::Snapshot& snapshot) noexcept;

private:
    void processSample (double* const* channels, int numChannels, int i) noexcept;
    // processSample's work on both channels of a stereo block at once, lane by lane.
    void processPair (double& left, double& right) noexcept;
    // processPair on a stereo run whose amounts do not change, one piece at a time in three passes:
    // the level follower, the TX stage's curve, the saturator. Each pass keeps its own states in
    // sample order, so the results are processPair's; the curve's samples then wait on nothing but
    // their input, and the processor overlaps them.
    void processInPasses (double* left, double* right, int numSamples) noexcept;
    void endBlock() noexcept;
    double activity() const noexcept;

    double driveFactor (int channel) const noexcept { return driveFactors[channel == 0 ? 0 : 1]; }
    double makeupFactor (int channel) const noexcept { return makeupFactors[channel == 0 ? 0 : 1]; }

    T_517& txStage;
    ActivityPeak& activityPeak;
    SaturationLevelFollower follower;
    AsymmetricSaturator saturator;
    std::array<double, 2> driveFactors { 1.0, 1.0 };
    std::array<double, 2> makeupFactors { 1.0, 1.0 };
    double peakInput = 0.0;
    double peakUpper = 0.0;
    // The follower's drive and makeup for each sample of a piece; sized at prepare.
    std::vector<double> drives, makeups;
};
