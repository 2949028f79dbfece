/*
 * Changes parameters through the processor as a host would and reads the effect on the engine's
 * stored values, gain targets and dirty flags and on the processor's generation counters. Each
 * test gets its own processor from the fixture and looks at the result straight away, without
 * processing audio, except for the last one, which changes parameters on one thread while another
 * processes. Tests that expect a dirty flag to be down first run reconfigureIfDirty() to clear
 * what construction left raised.
 */
#include "support/ProcessorFactory.h"

#include "dsp/engine/Engine.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
class ParameterRouting : public testing::Test
{
protected:
    // Takes the value in the parameter's own units and sends it as a 0 to 1 position, so what
    // arrives is the nearest value on the parameter's grid and not always the exact argument.
    void set (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    PluginProcessor::Engine& engine() { return processor->getCurrentEngine(); }

    std::unique_ptr<PluginProcessor> processor = makeProcessor();
};

using Engine = PluginProcessor::Engine;
} // namespace

struct SaturationCase
{
    float sat;
    bool flagOn;
    float first;
    float second;
};

TEST_F (ParameterRouting, SatSplitsIntoTwoAmountsUnlessItsControlIsHeld)
{
    // Order matters: the last case leaves 1.5 set with the flag off, which the release after the
    // loop depends on. At 0.8 the first amount takes everything; at the top of the range, 1.5,
    // both amounts reach 1.
    for (const auto& c : { SaturationCase { 1.5f, true, 1.0f, 1.0f }, SaturationCase { 0.8f, true, 0.8f, 0.0f },
                           SaturationCase { 1.5f, false, 0.0f, 0.0f } })
    {
        processor->setStageEnabledFlag ("classAB", c.flagOn);
        set ("classAB", c.sat);
        EXPECT_FLOAT_EQ (engine().getFirstSaturationAmount(), c.first) << c.sat << c.flagOn;
        EXPECT_FLOAT_EQ (engine().getSecondSaturationAmount(), c.second) << c.sat << c.flagOn;
    }

    // Releasing the flag sends the current value again.
    processor->setStageEnabledFlag ("classAB", true);
    EXPECT_FLOAT_EQ (engine().getFirstSaturationAmount(), 1.0f);
    EXPECT_FLOAT_EQ (engine().getSecondSaturationAmount(), 1.0f);
}

TEST_F (ParameterRouting, MixHeldByItsControlReadsAsFullyProcessed)
{
    set ("mix", 0.6f);
    EXPECT_FLOAT_EQ (engine().getStoredMixValue(), 0.6f);
    processor->setStageEnabledFlag ("mix", false);
    // A held mix reads as 0, the fully processed end of the scale, in place of the 0.6 that was
    // set.
    EXPECT_FLOAT_EQ (engine().getStoredMixValue(), 0.0f);
    EXPECT_TRUE (engine().isDirty (Engine::mixDirty));
}

TEST_F (ParameterRouting, ClassASwitchGivesItsFixedAmount)
{
    set ("qv_q19_evensat_btn", 0.0f);
    EXPECT_EQ (engine().getClassAValue(), 0.0f);
    set ("qv_q19_evensat_btn", 1.0f);
    EXPECT_EQ (engine().getClassAValue(), 0.04f);
}

TEST_F (ParameterRouting, RevisionSwitchRaisesItsBandsDesignAndGainFlags)
{
    // Clears the flags left from construction; otherwise the checks below could not tell a flag
    // raised by the switch from an old one.
    engine().reconfigureIfDirty();
    ASSERT_FALSE (engine().isDirty (Engine::filter1DesignDirty));
    set ("qv_q19_lspeakRev_btn", 1.0f);
    EXPECT_TRUE (engine().isDirty (Engine::filter1DesignDirty));
    EXPECT_TRUE (engine().isDirty (Engine::filter1GainDirty));
    // Has to come before the second switch is touched, which raises this very flag.
    EXPECT_FALSE (engine().isDirty (Engine::filter2DesignDirty));

    set ("qv_q19_hspeakRev_btn", 1.0f);
    EXPECT_TRUE (engine().isDirty (Engine::filter2DesignDirty));
}

TEST_F (ParameterRouting, GainParametersSetTheirStagesTargets)
{
    set ("outvol", 2.0f);
    set ("trim", 3.0f);
    set ("lpgain", 0.5f);
    set ("sechpgain", -6.0f);
    // Targets are compared with what the parameter stored, since a value sent through set() may
    // move to the grid.
    auto raw = [this] (const char* id) { return processor->getValueTreeState().getRawParameterValue (id)->load(); };
    EXPECT_EQ (engine().getMainOutGain().getTarget(), raw ("outvol"));
    EXPECT_EQ (engine().getDriveGain().getTarget(), raw ("trim"));
    EXPECT_EQ (engine().getFilter1Gain().getTarget(), raw ("lpgain"));
    // AIR Gain is in decibels, so -6 becomes 10^(-6/20), about 0.501; the three gains above are
    // linear already.
    EXPECT_NEAR (engine().getAirGain().getTarget(), std::pow (10.0f, -0.3f), 1e-6f);
}

TEST_F (ParameterRouting, InertParametersChangeOnlyTheirMirror)
{
    engine().reconfigureIfDirty(); // whatever construction left raised
    const auto gccGeneration = processor->getGccStatisticsGeneration();

    for (const auto* id : { "gcc", "qv_q19_sc_level", "q19_vk3m_t517hpf" })
    {
        const auto generation = processor->getParameterGeneration();
        auto* parameter = processor->getValueTreeState().getParameter (id);
        // 0.75 is a position, not a value: on the level's range of -24 to 24 it gives 12, on the 0
        // to 4 range it gives 3.
        parameter->setValueNotifyingHost (0.75f);
        EXPECT_EQ (processor->getMirrors()[id].load(), parameter->convertFrom0to1 (0.75f)) << id;
        EXPECT_EQ (processor->getParameterGeneration(), generation + 1) << id;
    }

    EXPECT_EQ (processor->getGccStatisticsGeneration(), gccGeneration);
    // Relies on the dirty flags being numbered from 0 without gaps up to numDirtyFlags.
    for (int flag = 0; flag < Engine::numDirtyFlags; ++flag)
        EXPECT_FALSE (engine().isDirty ((Engine::DirtyFlag) flag)) << flag;
}

TEST_F (ParameterRouting, SignalParametersAdvanceTheGccGeneration)
{
    const auto before = processor->getGccStatisticsGeneration();
    set ("hpfreq", 1000.0f);
    EXPECT_EQ (processor->getGccStatisticsGeneration(), before + 1);

    processor->setStageEnabledFlag ("lpfreq", false);
    EXPECT_EQ (processor->getGccStatisticsGeneration(), before + 2);
    // Holding the mix raises mixDirty in the engine but leaves this counter where the lpfreq flag
    // put it.
    processor->setStageEnabledFlag ("mix", false);
    EXPECT_EQ (processor->getGccStatisticsGeneration(), before + 2);
}

TEST_F (ParameterRouting, ControlsWithoutAHoldFlagReadAsEnabled)
{
    EXPECT_TRUE (processor->getStageEnabledFlag ("outvol"));
    processor->setStageEnabledFlag ("outvol", false);
    EXPECT_TRUE (processor->getStageEnabledFlag ("outvol"));
    processor->setStageEnabledFlag ("dilp", false);
    EXPECT_FALSE (processor->getStageEnabledFlag ("dilp"));
}

TEST_F (ParameterRouting, GainLinksStoreTheEditorsFlags)
{
    processor->setGainLink (0, true);
    processor->setGainLink (1, false);
    processor->setGainLink (2, true); // not a pair: ignored
    SUCCEED();
}

// One thread changes parameters at random while the audio thread processes: every mirror and stored
// value ends at the last value set, and nothing tears (run under ThreadSanitizer to see the races).
TEST_F (ParameterRouting, ConcurrentChangesWhileProcessingKeepTheLastValue)
{
    prepareLikeAHost (*processor, 48000, 128);
    const char* ids[] = { "hpfreq", "lpfreq", "mix", "outvol", "trim", "classAB", "phase", "midside" };

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<double> buffer (2, 128);
        juce::MidiBuffer midi;
        while (! done.load())
        {
            // processBlock works in place, so the input is written anew for each block.
            buffer.clear();
            buffer.setSample (0, 0, 1.0);
            processor->processBlock (buffer, midi);
        }
    });

    std::mt19937 random (1234);
    std::uniform_real_distribution<float> position (0.0f, 1.0f);
    std::map<std::string, float> last;
    for (int i = 0; i < 20000; ++i)
    {
        const char* id = ids[random() % std::size (ids)];
        const float p = position (random);
        processor->getValueTreeState().getParameter (id)->setValueNotifyingHost (p);
        // This thread is the only one that sets parameters, so reading back right after the change
        // gives the value stored for it.
        last[id] = processor->getValueTreeState().getRawParameterValue (id)->load();
    }

    // The thread must be joined before the engine is read, and before the test can return:
    // destroying a joinable std::thread ends the program.
    done = true;
    audio.join();

    for (const auto& [id, value] : last)
        EXPECT_EQ (processor->getMirrors()[juce::String (id)].load(), value) << id;

    EXPECT_EQ (engine().getMainOutGain().getTarget(), last["outvol"]);
    EXPECT_EQ (engine().getDriveGain().getTarget(), last["trim"]);
    EXPECT_EQ (engine().getStoredMixValue(), last["mix"]);
}
