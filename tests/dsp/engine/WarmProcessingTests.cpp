/*
 * Drives warmProcess() through a measurement rig and looks at the traces it leaves. In bypass the
 * warmed samples land in the dry delay, and the following bypassed block plays them back, which
 * exposes the fade-in applied to them. The other test warms with a loud signal and then checks
 * that the meters still read idle.
 */
#include "dsp/engine/ProcessorMeasurement.h"

#include <gtest/gtest.h>

using ProcessorMeasurement::Rig;

// A bypassed warm run feeds the dry delay, so the next host-bypassed block plays the warmed input
// back, delayed by the latency: what the engine was fed can be read out sample by sample.
TEST (WarmProcessing, WarmInputIsFadedInWithARaisedCosineThatRunsAcrossChunks)
{
    struct Case
    {
        int fadeLength;
    };
    // 353 is longer than the 60-sample piece, so that fade never completes; 40 ends inside the
    // third chunk (samples 32 to 47); 0 means no fade.
    for (const auto c : { Case { 353 }, Case { 40 }, Case { 0 } })
    {
        SCOPED_TRACE (c.fadeLength);
        Rig rig (0, 48000.0, 16); // warm chunks of 16 samples
        rig.prepare();
        const int latency = rig.latency();
        ASSERT_EQ (latency, 60);

        juce::AudioBuffer<double> source (2, latency);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (source.getWritePointer (ch), 1.0, latency);
        rig.engine().warmProcess (source, 0, latency, 2, c.fadeLength, 0, true);

        juce::AudioBuffer<double> played (2, latency);
        played.clear();
        juce::MidiBuffer midi;
        rig.plugin().processBlockBypassed (played, midi);

        for (int i = 0; i < latency; ++i)
        {
            // The length test comes first, so a fade length of 0 never reaches the division. With
            // 40, sample 20 expects 0.5.
            const double expected = i < c.fadeLength ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / c.fadeLength) : 1.0;
            ASSERT_NEAR (played.getSample (0, i), expected, 1e-12) << "sample " << i;
            ASSERT_NEAR (played.getSample (1, i), expected, 1e-12) << "sample " << i;
        }
    }
}

TEST (WarmProcessing, WarmingEngineSkipsTheMetersAndAnEmptyPieceDoesNothing)
{
    Rig rig (2, 48000.0, 256);
    rig.prepare();
    auto& engine = rig.engine();
    auto& meters = rig.plugin().getMeterProcessor();

    juce::AudioBuffer<double> loud (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (loud.getWritePointer (ch), 0.9, 256);

    // The flag has to cover the three calls: 0.9 in a metered block would lift the peak off idle.
    // The last two calls have zero samples and zero channels.
    engine.warming = true;
    engine.warmProcess (loud, 0, 256, 2, 0, 0, false);
    engine.warmProcess (loud, 0, 0, 2, 0, 0, false);
    engine.warmProcess (loud, 0, 256, 0, 0, 0, false);
    engine.warming = false;

    meters.tick (1000);
    EXPECT_EQ (meters.getValue (false, Globals::input, Globals::peak, 0), GridMeterProcessor::idleLevel);
    EXPECT_EQ (meters.getValue (false, Globals::output, Globals::peak, 0), GridMeterProcessor::idleLevel);
}
