/*
 * Runs constant signals through a whole plug-in processor and reads the engine's fades directly
 * from the output, because with the colouring stages out a constant comes back practically
 * unchanged. Most tests use the fixture: prepare, run past the start-up fade, change a parameter,
 * then compare samples with a straight ramp or ask the engine for its state at a chosen sample
 * count. Sample counts are therefore part of what is tested. One test stands apart and builds a
 * new processor for each parameter and bad value.
 */
#include "support/AudioThreadGuard.h"
#include "support/ProcessorFactory.h"

#include "dsp/engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Without oversampling the chain has no latency and, with the filters switched off, is transparent
// but for Main Out's default, which sits on its law's grid within 2e-7 of unity: the loop's own fades
// can be read sample for sample.
class EngineBlockLoop : public testing::Test
{
protected:
    // The parameters are set before the processor is prepared, so the chain starts with these
    // stages already out instead of switching them during the measurement. A test may call this
    // again to start over with another rate.
    void prepare (double rate, int block)
    {
        sampleRate = rate;
        for (const auto* id : { "lpbtn", "hpbtn", "lshbtn", "hshbtn" })
            set (id, 0.0f);
        // The colouring stages are switched off and the analog stage, which blocks the DC these
        // constant inputs rely on, is taken out; they are measured elsewhere.
        for (const auto* id : { "classAB", "qv_q19_evensat_btn" })
            set (id, 0.0f);
        engine().setAnalogStageSkipped (true);
        prepareLikeAHost (*processor, rate, block);
    }

    // Takes the value in the parameter's own units, while the host call expects 0 to 1, hence the
    // conversion. The id has to name an existing parameter.
    void set (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Runs n samples of a constant through the processor and returns the left channel.
    std::vector<double> runConstant (double level, int n, int block = 64, bool bypassed = false)
    {
        std::vector<double> out;
        juce::MidiBuffer midi;
        for (int done = 0; done < n; done += block)
        {
            // The last block holds only what is left of n, so a run never goes past the requested
            // count.
            juce::AudioBuffer<double> buffer (2, std::min (block, n - done));
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, buffer.getNumSamples());
            if (bypassed)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                out.push_back (buffer.getSample (0, i));
        }
        return out;
    }

    PluginProcessor::Engine& engine() { return processor->getCurrentEngine(); }

    // Members are initialised in the order of their declaration, so this has to stay above the
    // processor: the eco mode must be in force when the processor is made.
    ScopedDefaultEcoMode withoutOversampling { 2 };
    std::unique_ptr<PluginProcessor> processor = makeProcessor();
    double sampleRate = 48000.0;
};
} // namespace

// A sample rate and prepared block size, the samples still to do in the host block, and the length
// the next sub-block should get.
struct SplitCase
{
    double rate;
    int prepared;
    int remaining;
    int expected;
};

TEST_F (EngineBlockLoop, SubBlocksNeverExceedTwentyMilliseconds)
{
    // 20 ms are 882 samples at 44.1 kHz and 960 at 48 kHz, which cut the first and third cases. In
    // the other two less than that remains, so the remainder itself is the answer.
    for (const auto& c : { SplitCase { 44100, 2048, 1024, 882 }, SplitCase { 44100, 512, 512, 512 },
                           SplitCase { 48000, 4096, 4096, 960 }, SplitCase { 8000, 64, 1, 1 } })
    {
        prepare (c.rate, c.prepared);
        EXPECT_EQ (engine().subBlockLength (c.remaining), c.expected) << c.rate << " " << c.remaining;
    }
}

TEST_F (EngineBlockLoop, FadesInFromSilenceAfterPrepare)
{
    prepare (48000, 64);
    const auto out = runConstant (1.0, 192);
    const int fadeLength = 96; // 2 ms at 48 kHz
    // The fade gives sample i the gain i / 96: 0 at the first, 0.5 at 48, about 0.9896 at 95, and
    // full level from 96 on.
    for (const int i : { 0, 1, 48, 95, 96, 150 })
        EXPECT_NEAR (out[(size_t) i], std::min ((double) i / fadeLength, 1.0), 1e-6) << i;
}

TEST_F (EngineBlockLoop, PhaseTurnsOverTwentyMillisecondsThroughZero)
{
    prepare (48000, 64);
    runConstant (1.0, 256); // past the start-up fade
    set ("phase", 1.0f);

    const auto out = runConstant (1.0, 1024);
    const int length = 960;
    for (const int i : { 0, 239, 479, 719, 959, 1000 })
    {
        // Unlike the start-up fade, this ramp has already moved one step at its first sample:
        // sample 0 is 1 - 2 / 960, sample 479 is exactly halfway at 0, and sample 959 reaches -1.
        const double r = std::min ((double) (i + 1) / length, 1.0);
        EXPECT_NEAR (out[(size_t) i], 1.0 - 2.0 * r, 1e-6) << i;
    }
}

TEST_F (EngineBlockLoop, BypassWhileThePhaseTurnsSwitchesWithoutAFade)
{
    prepare (48000, 64);
    set ("phase", 1.0f);
    // 2048 samples outlast the 960-sample phase turn, so the output rests at -1 before the bypass
    // is switched on.
    runConstant (1.0, 2048);
    EXPECT_NEAR (runConstant (1.0, 64).back(), -1.0, 1e-6);

    set ("bypass", 1.0f);
    const auto out = runConstant (1.0, 64);
    // A crossfade from the inverted signal would start near -1, so an exact 1.0 in the first
    // sample shows that there was none.
    EXPECT_EQ (out.front(), 1.0); // the dry signal at once
}

TEST_F (EngineBlockLoop, ResetCrossfadesFromTheDrySignalOverTwoMilliseconds)
{
    prepare (48000, 64);
    set ("phase", 1.0f);
    // With the phase inverted, dry is 1 and processed is -1, which makes each point of the
    // crossfade recognisable by its value.
    runConstant (1.0, 2048);

    processor->reset();
    processor->reset(); // two requests between blocks are one reset
    // Main Out's default sits on its law's grid, within 2e-7 of unity.
    const auto out = runConstant (1.0, 192);
    // The fade runs over 96 samples as 1 - 2 x i / 96. A second fade from the second request would
    // shift these points.
    EXPECT_EQ (out[0], 1.0);             // dry (not inverted) first
    EXPECT_NEAR (out[48], 0.0, 1e-6);    // halfway through 96 samples
    EXPECT_NEAR (out[120], -1.0, 1e-6);  // then the processed signal
}

TEST_F (EngineBlockLoop, NonFiniteSamplesAreSilencedOnTheProcessedAndDryPaths)
{
    prepare (48000, 64);
    set ("bypass", 1.0f);
    // Lets the bypass settle, so the blocks below return the dry signal and can be compared
    // exactly.
    runConstant (1.0, 2048);

    for (const double poison : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        juce::AudioBuffer<double> buffer (2, 64);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5, 64);
        buffer.setSample (0, 10, poison);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        // Only the bad sample becomes 0; its neighbour keeps the exact input value, so the rest of
        // the block is not muted.
        EXPECT_EQ (buffer.getSample (0, 10), 0.0);
        EXPECT_EQ (buffer.getSample (0, 11), 0.5);
    }
}

// However a value that is not finite reaches the engine's stages, it is never heard, and none of
// them holds on to it once the parameter is valid again.
TEST (EngineSettings, ValuesThatAreNotFiniteAreNeverHeardAndNeverStay)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    // The list is copied out of a short-lived processor; each case below makes its own, so no
    // state passes from one parameter to the next.
    const auto ids = makeProcessor()->getParameterIdList();

    for (const int ecoMode : { 0, 2 })
    {
        const ScopedDefaultEcoMode eco (ecoMode);

        for (const float notFinite : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity() })
        {
            for (const auto& id : ids)
            {
                SCOPED_TRACE (testing::Message() << id << " at " << notFinite << ", eco " << ecoMode);
                auto processor = makeProcessor();
                prepareLikeAHost (*processor, rate, blockSize);
                juce::MidiBuffer midi;

                // A failed assertion leaves only this lambda, not the test, so the remaining
                // parameters still run and the trace tells which one failed.
                const auto expectFiniteOutput = [&] (int blocks)
                {
                    for (int block = 0; block < blocks; ++block)
                    {
                        juce::AudioBuffer<double> buffer (2, blockSize);
                        for (int ch = 0; ch < 2; ++ch)
                            for (int i = 0; i < blockSize; ++i)
                                buffer.setSample (ch, i, 0.5 * std::sin (0.13 * (block * blockSize + i)));
                        processor->processBlock (buffer, midi);
                        for (int ch = 0; ch < 2; ++ch)
                            for (int i = 0; i < blockSize; ++i)
                                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block << ", sample " << i;
                    }
                };

                // Read before the bad value goes in, so the same setting can be restored
                // afterwards.
                const float valid = processor->getValueTreeState().getRawParameterValue (id)->load();
                // Calling the listener directly skips the parameter's own conversion and range, so
                // the engine receives the value as it is.
                processor->parameterChanged (id, notFinite);
                expectFiniteOutput (5);
                processor->parameterChanged (id, valid);
                // Another 100 ms with the valid setting: a filter or smoother that had stored the
                // bad value in its state would still give it out here.
                expectFiniteOutput (10);
            }
        }
    }
}

TEST_F (EngineBlockLoop, HostBypassedBlocksReturnTheInputDelayedByTheLatency)
{
    prepare (48000, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    // A ramp gives each sample its own value, so a shift by even one sample would show.
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, (float) i);
    // Processing happens in place, so the input has to be copied first.
    const juce::AudioBuffer<float> input (buffer);

    juce::MidiBuffer midi;
    processor->processBlockBypassed (buffer, midi);
    // Comparing equal indices only makes sense without latency, so the test stops here if there is
    // any.
    ASSERT_EQ (processor->getLatencySamples(), 0);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (buffer.getSample (0, i), input.getSample (0, i));
}

TEST_F (EngineBlockLoop, ModeChangeBetweenDiAndMidWaitsForTheFadeToDry)
{
    for (const auto& [from, to] : { std::pair { 0.0f, 1.0f }, { 1.0f, 0.0f } })
    {
        SCOPED_TRACE (juce::String (from) + " to " + juce::String (to));
        // Set before preparing, so this mode is in use from the start and needs no fade of its
        // own.
        set ("midside", from);
        prepare (48000, 64);
        runConstant (1.0, 128);
        set ("midside", to);

        runConstant (1.0, 896); // 14 blocks: 896 of the 960-sample fade
        EXPECT_EQ (engine().getModeInUse(), from);
        // These samples bring the count to 1024, past the end of the 960-sample fade, where the
        // new mode may take over.
        runConstant (1.0, 128);
        EXPECT_EQ (engine().getModeInUse(), to);
        // Long enough for the way back from dry as well: the ramp has to be at rest with 0 as its
        // target, not just stopped at the dry end.
        runConstant (1.0, 1024);
        EXPECT_TRUE (engine().getRamp (PluginProcessor::Engine::modeRamp).isAtRest());
        EXPECT_EQ (engine().getRamp (PluginProcessor::Engine::modeRamp).to, 0.0);
    }
}

TEST_F (EngineBlockLoop, ModeChangeToSideWaitsForTheFadeToDry)
{
    // The mode is not set here, so the change starts from the parameter's default, which the first
    // check below expects to be 0.
    prepare (48000, 64);
    runConstant (1.0, 128);
    set ("midside", 2.0f);

    runConstant (1.0, 896); // 14 blocks: 896 of the 960-sample fade
    EXPECT_EQ (engine().getModeInUse(), 0.0f);
    runConstant (1.0, 128);
    EXPECT_EQ (engine().getModeInUse(), 2.0f);
    runConstant (1.0, 1024);
    EXPECT_TRUE (engine().getRamp (PluginProcessor::Engine::modeRamp).isAtRest());
    EXPECT_EQ (engine().getRamp (PluginProcessor::Engine::modeRamp).to, 0.0);
}

TEST_F (EngineBlockLoop, ResetWaitsWhileTheBypassFadesIn)
{
    prepare (48000, 64);
    runConstant (1.0, 256);
    set ("bypass", 1.0f);
    runConstant (1.0, 448); // bypass fade under way (960 samples)

    // The request arrives about halfway through the bypass fade. After the next block 512 of its
    // 960 samples are done, so the gains are still held.
    engine().requestReset();
    runConstant (1.0, 64);
    EXPECT_TRUE (engine().isGainHeld());
    EXPECT_TRUE (engine().getMainOutGain().isHeld());

    // This brings the fade to 1024 samples, past its end, and the hold has to be released.
    runConstant (1.0, 512);
    EXPECT_FALSE (engine().isGainHeld());
}

TEST_F (EngineBlockLoop, WatchedMixSettlesIntoTheWetProportion)
{
    prepare (48000, 64);
    set ("mix", 0.3f);
    runConstant (1.0, 64);

    // 1 - m is taken in single precision, then widened.
    const float m = processor->getMirrors()["mix"].load();
    // Near 0.3, single-precision values lie 2^-25 apart, but near 0.7 only 2^-24, so 1 - m can
    // lose the last bit of m. The second check makes sure that this m does lose it; otherwise the
    // first could not tell the two ways of subtracting apart.
    EXPECT_EQ (engine().getWetMixProportion(), (double) (1.0f - m));
    EXPECT_NE (engine().getWetMixProportion(), 1.0 - (double) m);
}
