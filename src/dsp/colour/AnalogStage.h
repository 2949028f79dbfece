#pragma once

#include "dsp/colour/AnalogStageModel.h"
#include "dsp/colour/StageProfileRecord.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The transformer that is always in the signal path: one AnalogStageModel per channel, built from
// a stage profile record and calibrated so that its small-signal gain at 1 kHz is exactly 1. It
// runs on both channels (DI) or on the mid or the side signal alone. Audio thread, except
// setProfile and prepare, which run while no audio is processed.
class AnalogStage
{
public:
    enum class Topology { none, stereo, mid, side };

    // The block peak of |a| (tesla) that reads as full activity.
    static constexpr double fullActivityFlux = 0.6069539718;

    // Null when the model can run with the record's values, else why it cannot: a divisor that is
    // zero, a resistance, inductance, threshold or knee that is not positive, a negative exponent
    // or weight, or a derived coefficient that overflows.
    static const char* findUnrunnableValue (const StageProfileRecord& record) noexcept;

    // Keeps the record for the next prepare. A record the model cannot run with is refused (false,
    // with the reason when asked) and the stage keeps its previous record and model.
    bool setProfile (const StageProfileRecord& record, juce::String* reason = nullptr);
    bool hasProfile() const noexcept { return profilePresent; }

    // Builds both models at the processing rate and calibrates the gains. Without a profile the stage
    // stays unprepared and passes the signal unchanged.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    void processStereo (juce::AudioBuffer<double>& block) noexcept;
    // Mid (side false) or side (side true) alone; the other signal passes unprocessed.
    void processMidSide (juce::AudioBuffer<double>& block, bool side) noexcept;
    // A change to or from side resets both models; a change to stereo continues model 0 on both.
    void setTopology (Topology type) noexcept;

    // The largest |a| of the last processed block, and that as a share of full activity.
    double getBlockPeak() const noexcept { return blockPeak; }
    float getActivity() const noexcept { return (float) (blockPeak / fullActivityFlux); }

    bool isPrepared() const noexcept { return prepared; }
    double getInputGain() const noexcept { return inputGain; }
    double getOutputGain() const noexcept { return outputGain; }
    Topology getTopology() const noexcept { return topology; }
    int getTopologyResetCount() const noexcept { return topologyResets; }
    const AnalogStageModel& getModel (int channel) const noexcept { return models[(size_t) channel]; }

private:
    struct Gains
    {
        double input = 1.0;
        double output = 1.0;
    };

    static AnalogStageModel::CoreTable buildCoreTable (const StageProfileRecord& record) noexcept;
    static AnalogStageModel::Circuit buildCircuit (const StageProfileRecord& record) noexcept;
    static Gains calibrate (const StageProfileRecord& record, const AnalogStageModel& model) noexcept;

    void runModel (int channel, double* samples, int numSamples, double& runningPeak) noexcept;

    std::array<AnalogStageModel, 2> models;
    int channelsUsed = 0;
    double inputGain = 1.0;
    double outputGain = 1.0;
    double blockPeak = 0.0;
    StageProfileRecord profile;
    bool profilePresent = false;
    bool prepared = false;
    Topology topology = Topology::none;
    int topologyResets = 0;
};
