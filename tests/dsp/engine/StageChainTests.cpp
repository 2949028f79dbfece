#include "support/AudioThreadGuard.h"
#include "support/ProcessorFactory.h"

#include "dsp/engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Instance
{
    Instance (int ecoMode, double rate, int block, bool mono = false)
        : eco (ecoMode), processor (makeProcessor()), blockSize (block)
    {
        if (mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            processor->setBusesLayout (layout);
        }
        // The filters are switched off, so that only the paths' own delays and fades show.
        for (const auto* id : { "lpbtn", "hpbtn", "lshbtn", "hshbtn" })
            set (id, 0.0f);
        // The colouring stages are switched off and the analog stage (which blocks DC and shapes the
        // lows) is taken out: these checks read the paths' delays and fades.
        for (const auto* id : { "classAB", "qv_q19_evensat_btn" })
            set (id, 0.0f);
        processor->getCurrentEngine().setAnalogStageSkipped (true);
        prepareLikeAHost (*processor, rate, block);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Feeds the signal block by block and returns both output channels.
    std::array<std::vector<double>, 2> run (const std::function<double (int channel, int sample)>& signal, int n,
                                            bool hostBypassed = false)
    {
        std::array<std::vector<double>, 2> out;
        const int channels = processor->getTotalNumOutputChannels();
        juce::MidiBuffer midi;
        for (int start = 0; start < n; start += blockSize)
        {
            juce::AudioBuffer<double> buffer (channels, std::min (blockSize, n - start));
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, signal (ch, start + i));
            if (hostBypassed)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    out[(size_t) ch].push_back (buffer.getSample (ch, i));
        }
        return out;
    }

    static int peakIndex (const std::vector<double>& x, int from)
    {
        int best = from;
        for (int i = from; i < (int) x.size(); ++i)
            if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
                best = i;
        return best;
    }

    ScopedDefaultEcoMode eco;
    std::unique_ptr<PluginProcessor> processor;
    int blockSize;
};

struct LatencyCase
{
    int ecoMode;
    double rate;
    int latency;
};

const LatencyCase latencyCases[] = {
    { 0, 44100, 60 }, { 0, 48000, 60 }, { 0, 96000, 49 }, { 1, 48000, 60 }, { 1, 96000, 49 }, { 2, 48000, 0 }, { 0, 192000, 0 },
};

// An impulse 50 ms in, after the start-up and bypass fades, so only the path's own delay shows.
int impulsePosition (double rate) { return (int) (0.05 * rate); }
} // namespace

TEST (StageChainLatency, EveryPathDelaysByExactlyTheReportedLatency)
{
    for (const auto& c : latencyCases)
    {
        SCOPED_TRACE (testing::Message() << "eco " << c.ecoMode << " at " << c.rate);
        const int impulseAt = impulsePosition (c.rate);
        const int length = impulseAt + 2048;
        const auto impulse = [impulseAt] (int, int i) { return i == impulseAt ? 1.0 : 0.0; };

        Instance wet (c.ecoMode, c.rate, 256);
        ASSERT_EQ (wet.processor->getLatencySamples(), c.latency);
        EXPECT_EQ (Instance::peakIndex (wet.run (impulse, length)[0], impulseAt - 10), impulseAt + c.latency);

        Instance dry (c.ecoMode, c.rate, 256);
        dry.set ("mix", 1.0f);
        EXPECT_EQ (Instance::peakIndex (dry.run (impulse, length)[0], impulseAt - 10), impulseAt + c.latency);

        Instance bypassed (c.ecoMode, c.rate, 256);
        const auto out = bypassed.run (impulse, length, true)[0];
        EXPECT_EQ (out[(size_t) (impulseAt + c.latency)], 1.0);

        Instance userBypass (c.ecoMode, c.rate, 256);
        userBypass.set ("bypass", 1.0f);
        const auto bypassOut = userBypass.run (impulse, length)[0];
        EXPECT_EQ (bypassOut[(size_t) (impulseAt + c.latency)], 1.0);
        EXPECT_EQ (bypassOut[(size_t) (impulseAt + c.latency + 1)], 0.0);
    }
}

// ISOL in Mid mode turns L = 1, R = 0 into L = R = 0.5; switching it on is a 20 ms linear crossfade
// counted at the oversampled rate, which after the way down is 20 ms of the base rate. (With
// oversampling the fade shows up after the downsampling filter's part of the latency.)
TEST (StageRamps, SwitchingAStageIsATwentyMillisecondLinearCrossfade)
{
    for (const int ecoMode : { 0, 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << "eco " << ecoMode);
        Instance instance (ecoMode, 48000, 64);
        instance.set ("midside", 1.0f);
        const auto leftOnly = [] (int channel, int) { return channel == 0 ? 1.0 : 0.0; };
        instance.run (leftOnly, 4096);

        instance.set ("isobtn", 1.0f);
        const auto left = instance.run (leftOnly, 4096)[0];
        const int rampLength = 960;
        const double slope = -0.5 / rampLength;

        // Between 10 % and 90 % of the way the level falls by the same step every sample.
        int inside = 0;
        double largestStep = 0.0;
        for (size_t i = 1; i < left.size(); ++i)
        {
            const double step = left[i] - left[i - 1];
            largestStep = std::max (largestStep, std::abs (step));
            if (left[i] < 0.95 && left[i] > 0.55)
            {
                ++inside;
                ASSERT_NEAR (step, slope, std::abs (slope) * 0.01) << i;
            }
        }

        EXPECT_NEAR (inside, (int) (0.8 * rampLength), 3);
        EXPECT_LT (largestStep, std::abs (slope) * 1.1); // the filters round the corners of the fade
        EXPECT_NEAR (left.back(), 0.5, 1e-3);
    }
}

TEST (StageChain, MonoRunsEveryModeAndSwitch)
{
    Instance instance (0, 48000, 128, true);
    const auto sine = [] (int, int i) { return 0.5 * std::sin (0.05 * i); };
    for (const auto* id : { "midside", "isobtn", "mixms", "dualbtn", "qv_q19_vslmtr_btn", "phase", "satorder" })
    {
        instance.set (id, 1.0f);
        const auto out = instance.run (sine, 2048);
        for (const auto x : out[0])
            ASSERT_TRUE (std::isfinite (x)) << id;
    }
    EXPECT_EQ (instance.processor->getCurrentEngine().getRamp (PluginProcessor::Engine::isolRamp).to, 0.0);
}

TEST (StageChain, SwitchingStagesWhileProcessingAllocatesNothing)
{
    for (const int ecoMode : { 0, 1, 2 })
    {
        Instance instance (ecoMode, 48000, 512);
        const auto sine = [] (int, int i) { return 0.5 * std::sin (0.05 * i); };
        instance.run (sine, 2048);

        juce::AudioBuffer<double> buffer (2, 512);
        juce::MidiBuffer midi;
        const char* switches[] = { "midside", "isobtn", "mixms", "dualbtn", "qv_q19_vslmtr_btn", "phase", "satorder", "bypass" };

        size_t allocations = 0, locks = 0;
        for (int round = 0; round < 24; ++round)
        {
            // Parameter changes come from the message thread; only the processing is watched.
            instance.set (switches[round % 8], (float) ((round / 8) % 2 == 0));
            instance.set ("mix", (float) (round % 5) / 4.0f);
            instance.set ("outvol", 0.5f + (float) (round % 3));

            for (int i = 0; i < 512; ++i)
                buffer.setSample (0, i, std::sin (0.01 * i));

            const AudioThreadGuard guard;
            instance.processor->processBlock (buffer, midi);
            allocations += guard.allocations();
            locks += guard.locks();
        }

        EXPECT_EQ (allocations, 0u) << "eco " << ecoMode;
        EXPECT_EQ (locks, 0u) << "eco " << ecoMode;
    }
}
