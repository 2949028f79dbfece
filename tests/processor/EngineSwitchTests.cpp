#include "dsp/engine/ProcessorMeasurement.h"
#include "processor/EngineSwitchState.h"
#include "support/AudioThreadGuard.h"
#include "support/WaitUntil.h"

#include "dsp/engine/Engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace State = EngineSwitchState;
using ProcessorMeasurement::Rig;

namespace
{
constexpr double toneLevel = 0.5;
constexpr double toneFrequency = 997.0;
// Within -70 dB of the tone: what the oversampling filters leave of a 1 kHz tone.
constexpr double transparent = toneLevel * 3.2e-4;

// The start-up fade and the oversamplers' settling are over after this long.
int settled (double rate) { return (int) (0.05 * rate); }

// A host for one processor with every filter off: it plays a steady tone block by block as an
// audio thread does, runs the processor's timer step when the test says so, and records what came
// out together with the latency of the engine that made each sample.
class SwitchHost
{
public:
    SwitchHost (int ecoMode, double sampleRate, int blockSize = 256)
        : rig (ecoMode, sampleRate, blockSize), rate (sampleRate), block (blockSize)
    {
        rig.prepare();
    }

    PluginProcessor& plugin() { return rig.plugin(); }
    int state() { return plugin().getEngineSwitchState(); }
    void tick() { plugin().superviseEngineSwitch(); }
    void requestEco (int mode) { plugin().setEcoMode (mode, false); }
    int engineLatency() { return plugin().getCurrentEngine().getLatencyInSamples(); }

    double input (int n) const { return n < 0 ? 0.0 : toneLevel * std::sin (2.0 * juce::MathConstants<double>::pi * toneFrequency * n / rate); }

    void play (int numSamples = 0)
    {
        const int n = numSamples > 0 ? numSamples : block;
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, input (elapsed + i));

        {
            AudioThreadGuard guard;
            plugin().processBlock (buffer, midi);
            audioThreadAllocations += guard.allocations();
            audioThreadLocks += guard.locks();
        }

        const int latency = engineLatency();
        const auto* engine = &plugin().getCurrentEngine();
        for (int i = 0; i < n; ++i)
        {
            output.push_back (buffer.getSample (0, i));
            latencies.push_back (latency);
            engines.push_back (engine);
        }
        elapsed += n;
    }

    void playBlocks (int count)
    {
        for (int b = 0; b < count; ++b)
            play();
    }

    // Waits, with no block in between, until the switch thread is ready for the capture.
    bool readyForCapture()
    {
        return waitUntil ([this] { return state() != State::requested; }) && state() == State::ready;
    }

    // The handover of a switch already requested, with blocks arriving all along; ends cleaned up.
    void playThroughHandover()
    {
        ASSERT_TRUE (readyForCapture());
        play(); // capture
        EXPECT_EQ (state() == State::feeding || state() == State::drained, true);
        playBlocks (5); // the switch thread catches up on these, or the engine is installed meanwhile
        ASSERT_TRUE (waitUntil ([this] { return state() == State::drained || state() == State::done; }));
        if (state() == State::drained)
            play(); // install
        ASSERT_TRUE (waitUntil ([this] { return state() == State::done; }));
        tick();
        EXPECT_EQ (state(), State::idle);
        tick();
    }

    // The largest distance of the output from the input delayed by the latency of the engine that
    // made it, from sample `from` on. For 20 ms after an engine came in, the output crossfades
    // linearly from the input delayed by the replaced engine's latency to that delayed by the new one's.
    double worstDeviationFrom (int from) const
    {
        const int fadeLength = (int) (0.02 * rate);
        int installedAt = -fadeLength, replacedLatency = 0;
        double worst = 0.0;
        for (size_t n = 1; n < output.size(); ++n)
        {
            if (engines[n] != engines[n - 1])
            {
                installedAt = (int) n;
                replacedLatency = latencies[n - 1];
            }

            double expected = input ((int) n - latencies[n]);
            if (const int k = (int) n - installedAt; k < fadeLength)
            {
                const double replaced = input ((int) n - replacedLatency);
                expected = replaced + (expected - replaced) * (k + 1) / fadeLength;
            }
            if ((int) n >= from)
                worst = std::max (worst, std::abs (output[n] - expected));
        }
        return worst;
    }

    int samplesPlayed() const { return elapsed; }

    // Plays on a little, then checks that everything from sample `from` on came out clean and that
    // the audio thread neither allocated nor locked.
    void expectCleanOutputFrom (int from)
    {
        playBlocks (20);
        EXPECT_LT (worstDeviationFrom (from), transparent);
        EXPECT_EQ (audioThreadAllocations, 0u);
        EXPECT_EQ (audioThreadLocks, 0u);
    }

    std::size_t audioThreadAllocations = 0, audioThreadLocks = 0;

private:
    Rig rig;
    double rate;
    int block;
    int elapsed = 0;
    juce::AudioBuffer<double> buffer;
    juce::MidiBuffer midi;
    std::vector<double> output;
    std::vector<int> latencies;
    std::vector<const PluginProcessor::Engine*> engines;
};

} // namespace

TEST (EngineSwitch, HandoverKeepsTheOutputContinuousAndReportsTheNewEnginesLatency)
{
    struct Case
    {
        double rate;
        int from, to, latencyBefore, latencyAfter;
    };
    const Case cases[] { { 48000.0, 0, 1, 60, 60 }, { 48000.0, 0, 2, 60, 0 }, { 44100.0, 2, 0, 0, 60 },
                         { 96000.0, 0, 1, 49, 49 }, { 96000.0, 1, 0, 49, 49 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, eco " + juce::String (c.from) + " to " + juce::String (c.to));
        SwitchHost host (c.from, c.rate);
        ASSERT_EQ (host.plugin().getLatencySamples(), c.latencyBefore);
        host.playBlocks (40);

        host.requestEco (c.to);
        host.tick();
        EXPECT_NE (host.state(), State::idle);
        host.playThroughHandover();

        EXPECT_EQ (host.plugin().getRunningEcoMode(), c.to);
        EXPECT_EQ (host.engineLatency(), c.latencyAfter);
        EXPECT_EQ (host.plugin().getLatencySamples(), c.latencyAfter);

        host.expectCleanOutputFrom (settled (c.rate));
    }
}

TEST (EngineSwitch, EcoChangeWhileATonePlaysStaysWithinOneAndAHalfStepsOfTheTone)
{
    // A 100 Hz sine at -6 dBFS in the left channel through the defaults' filters. A click is a step
    // from one output sample to the next far larger than the tone's own largest step.
    constexpr double rate = 48000.0, level = 0.5, frequency = 100.0;
    constexpr int block = 512;
    const double toneStep = 2.0 * level * std::sin (juce::MathConstants<double>::pi * frequency / rate);

    for (const auto& [from, to] : { std::pair { 0, 2 }, { 2, 0 }, { 0, 1 } })
    {
        SCOPED_TRACE ("eco " + std::to_string (from) + " to " + std::to_string (to));
        const ScopedDefaultEcoMode startMode (from);
        auto processor = makeProcessor();
        prepareLikeAHost (*processor, rate, block);

        std::vector<double> output[2];
        juce::AudioBuffer<double> buffer (2, block);
        juce::MidiBuffer midi;
        int elapsed = 0;
        const auto play = [&]
        {
            buffer.clear();
            for (int i = 0; i < block; ++i)
                buffer.setSample (0, i, level * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (elapsed + i) / rate));
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                output[ch].insert (output[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
            elapsed += block;
        };

        while (elapsed < (int) (0.3 * rate)) // past the start-up fade
            play();
        const int change = elapsed;
        processor->setEcoMode (to, false);
        processor->superviseEngineSwitch();

        // The switch thread's handover with blocks arriving all along, however slowly it runs: the
        // capture, a few blocks it catches up on, the install; then 100 ms more, past the fade.
        const auto state = [&processor] { return processor->getEngineSwitchState(); };
        ASSERT_TRUE (waitUntil ([&] { return state() == State::ready; }));
        for (int b = 0; b < 6; ++b)
            play();
        ASSERT_TRUE (waitUntil ([&] { return state() == State::drained || state() == State::done; }));
        if (state() == State::drained)
            play();
        ASSERT_TRUE (waitUntil ([&] { return state() == State::done; }));
        processor->superviseEngineSwitch();
        ASSERT_EQ (processor->getRunningEcoMode(), to);
        const int end = elapsed + (int) (0.1 * rate);
        while (elapsed < end)
            play();

        double largest = 0.0;
        for (const auto& channel : output)
            for (size_t n = (size_t) change; n < channel.size(); ++n)
                largest = std::max (largest, std::abs (channel[n] - channel[n - 1]));
        EXPECT_LE (largest / toneStep, 1.5);
    }
}

TEST (EngineSwitch, ModesThatNeedNoNewEngineJustChangeTheRunningMode)
{
    // At 192 kHz every mode runs without oversampling and without latency.
    SwitchHost host (0, 192000.0);
    host.playBlocks (4);
    host.requestEco (2);
    host.tick();
    EXPECT_EQ (host.state(), State::idle);
    EXPECT_EQ (host.plugin().getRunningEcoMode(), 2);
}

TEST (EngineSwitch, EcoRequestsOutsideTheThreeModesAskForHalf)
{
    const ScopedDefaultEcoMode startInFull (0);
    auto processor = makeProcessor();
    for (const auto& [asked, requested] : { std::pair { 3, 1 }, { -1, 1 }, { 1, 1 }, { 0, 0 }, { 2, 2 } })
    {
        processor->setEcoMode (asked, false);
        EXPECT_EQ (processor->getRequestedEcoMode(), requested) << asked;
    }
}

TEST (EngineSwitch, UnpreparedProcessorReportsTheLatencyOfTheRequestedMode)
{
    const ScopedDefaultEcoMode startInFull (0);
    auto processor = makeProcessor();
    for (const auto& [mode, latency] : { std::pair { 2, 0 }, { 1, 60 }, { 0, 60 }, { 2, 0 } })
    {
        processor->setEcoMode (mode, false);
        processor->superviseEngineSwitch();
        EXPECT_EQ (processor->getLatencySamples(), latency) << mode;
        EXPECT_EQ (processor->getEngineSwitchState(), State::idle);
    }
}

TEST (EngineSwitch, TimerCompletesTheSwitchWhileNoAudioFlows)
{
    SwitchHost host (0, 48000.0);
    host.requestEco (2);
    host.tick();
    ASSERT_TRUE (waitUntil ([&] { return host.state() == State::ready; }));
    host.tick(); // captures in the audio thread's place
    ASSERT_TRUE (waitUntil ([&] { return host.state() == State::drained; }));
    host.tick(); // installs
    ASSERT_TRUE (waitUntil ([&] { return host.state() == State::done; }));
    host.tick();
    host.tick();

    EXPECT_EQ (host.state(), State::idle);
    EXPECT_EQ (host.plugin().getRunningEcoMode(), 2);
    EXPECT_EQ (host.plugin().getLatencySamples(), 0);
}

TEST (EngineSwitch, ANewRequestAbortsTheRunningSwitchAndTheCleanUpStartsTheNewest)
{
    SwitchHost host (0, 48000.0);
    host.playBlocks (20);

    host.requestEco (2);
    host.tick();
    ASSERT_TRUE (host.readyForCapture());
    host.requestEco (1);
    host.tick(); // asks the switch thread to give up
    ASSERT_TRUE (waitUntil ([&] { return host.state() == State::failed; }));
    host.tick(); // cleans up and starts the switch to 1
    EXPECT_TRUE (host.state() == State::requested || host.state() == State::ready) << "the switch thread may have built it already";
    host.playThroughHandover();
    EXPECT_EQ (host.plugin().getRunningEcoMode(), 1);

    // Back to the running mode before the switch ends: nothing new starts.
    host.requestEco (2);
    host.tick();
    host.requestEco (1);
    host.tick();
    ASSERT_TRUE (waitUntil ([&] { return host.state() == State::failed; }));
    host.tick();
    EXPECT_EQ (host.state(), State::idle);
    EXPECT_EQ (host.plugin().getRunningEcoMode(), 1);

    host.expectCleanOutputFrom (settled (48000.0));
}

TEST (EngineSwitch, ThreeOverflowsLeadToOneSynchronousSwitchAndLaterSwitchesUseTheWorkerAgain)
{
    SwitchHost host (0, 48000.0);
    host.playBlocks (20);
    host.requestEco (2);
    host.tick();

    // The FIFO holds 0.25 s here (12000 samples): a longer host block captured cannot go in. (Rarely
    // the new engine has caught up and is installed with that block instead; then the attempts
    // start again, a good switch clearing the count.)
    int requested = 2;
    for (int attempt = 0; host.plugin().getEngineSwitchFailureCount() < 3; ++attempt)
    {
        SCOPED_TRACE (attempt);
        ASSERT_LT (attempt, 30);
        ASSERT_TRUE (host.readyForCapture());
        host.play (12001);
        ASSERT_TRUE (waitUntil ([&] { return host.state() == State::failed || host.state() == State::done; }));

        const bool overflowed = host.state() == State::failed;
        const int failuresBefore = host.plugin().getEngineSwitchFailureCount();
        host.tick();
        if (overflowed)
        {
            EXPECT_EQ (host.plugin().getEngineSwitchFailureCount(), failuresBefore + 1);
            EXPECT_NE (host.plugin().getRunningEcoMode(), requested);
            EXPECT_NE (host.state(), State::idle) << "the next attempt starts";
        }
        else
        {
            EXPECT_EQ (host.plugin().getEngineSwitchFailureCount(), 0);
            requested = 2 - requested;
            host.requestEco (requested);
            host.tick();
        }
    }

    host.tick();
    EXPECT_EQ (host.plugin().getRunningEcoMode(), requested);
    EXPECT_EQ (host.plugin().getEngineSwitchFailureCount(), 0);
    EXPECT_EQ (host.plugin().getLatencySamples(), host.engineLatency());
    EXPECT_EQ (host.state(), State::idle);

    const int switchedAt = host.samplesPlayed();
    host.expectCleanOutputFrom (switchedAt); // the first block re-runs the input history

    host.requestEco (1);
    host.tick();
    EXPECT_NE (host.state(), State::idle) << "the switch thread again";
    host.playThroughHandover();
    EXPECT_EQ (host.plugin().getRunningEcoMode(), 1);
}

TEST (EngineSwitch, OfflineRenderingSwitchesAtOnceAndReRunsTheHistory)
{
    SwitchHost host (0, 48000.0);
    host.plugin().setNonRealtime (true);
    host.playBlocks (20);

    host.requestEco (2);
    host.tick();
    EXPECT_EQ (host.state(), State::idle) << "no switch thread";
    EXPECT_EQ (host.plugin().getRunningEcoMode(), 2);
    EXPECT_EQ (host.plugin().getLatencySamples(), 0);

    const int switchedAt = host.samplesPlayed();
    host.expectCleanOutputFrom (switchedAt);
}

TEST (EngineSwitch, EngineThatCannotBeBuiltLeavesTheRunningOneAndItsMode)
{
    SwitchHost host (0, 48000.0);
    host.playBlocks (20);
    {
        const ScopedAllocationFailure outOfMemory ("Q19 engine switch");
        host.requestEco (2);
        host.tick();
        ASSERT_TRUE (waitUntil ([&] { return host.state() == State::failed; })) << host.state();
    }
    host.tick();

    EXPECT_EQ (host.state(), State::idle);
    EXPECT_EQ (host.plugin().getRunningEcoMode(), 0);
    EXPECT_EQ (host.plugin().getRequestedEcoMode(), 0);
    host.tick();
    EXPECT_EQ (host.state(), State::idle) << "no new attempt";
    host.expectCleanOutputFrom (settled (48000.0));
}

TEST (EngineSwitch, ProcessorCanBeDeletedInEveryStateOfASwitch)
{
    using Step = std::function<void (SwitchHost&)>;
    const std::vector<std::pair<const char*, Step>> reachers {
        { "requested", [] (SwitchHost&) {} },
        { "ready", [] (SwitchHost& h) { ASSERT_TRUE (waitUntil ([&] { return h.state() == State::ready; })); } },
        { "feeding", [] (SwitchHost& h) { ASSERT_TRUE (h.readyForCapture()); h.play(); } },
        { "drained", [] (SwitchHost& h) {
              ASSERT_TRUE (h.readyForCapture());
              h.play();
              ASSERT_TRUE (waitUntil ([&] { return h.state() == State::drained; }));
          } },
        { "done", [] (SwitchHost& h) {
              ASSERT_TRUE (h.readyForCapture());
              h.play();
              ASSERT_TRUE (waitUntil ([&] { return h.state() == State::drained; }));
              h.play();
              ASSERT_TRUE (waitUntil ([&] { return h.state() == State::done; }));
          } },
    };

    for (const auto& [name, reach] : reachers)
    {
        SCOPED_TRACE (name);
        auto host = std::make_unique<SwitchHost> (0, 48000.0);
        host->playBlocks (10);
        host->requestEco (2);
        host->tick();
        reach (*host);
        host.reset();
    }
}

TEST (EngineSwitch, PreparingAgainStopsARunningSwitch)
{
    SwitchHost host (0, 48000.0);
    host.playBlocks (10);
    host.requestEco (2);
    host.tick();
    ASSERT_TRUE (host.readyForCapture());

    host.plugin().prepareToPlay (48000.0, 256);
    EXPECT_EQ (host.state(), State::idle);
    EXPECT_EQ (host.plugin().getRunningEcoMode(), 2) << "the new preparation takes the requested mode";
    EXPECT_EQ (host.plugin().getLatencySamples(), 0);
}

// Random eco changes and timer ticks against an audio thread that never stops, with another thread
// changing parameters: run under ThreadSanitizer in CI.
TEST (EngineSwitch, RandomSwitchesAgainstARunningAudioThreadSettleOnTheLastRequest)
{
    SwitchHost host (0, 48000.0, 128);
    std::atomic<bool> running { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        std::minstd_rand noise (1);
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    buffer.setSample (ch, i, (float) noise() / (float) noise.max() - 0.5f);

            {
                // As plug-in wrappers do: a synchronous switch after overflows re-prepares under this lock.
                const juce::ScopedLock heldCallbackLock (host.plugin().getCallbackLock());
                host.plugin().processBlock (buffer, midi);
            }
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    std::thread automation ([&] {
        auto* mix = host.plugin().getValueTreeState().getParameter ("mix");
        for (int i = 0; running.load(); ++i)
        {
            mix->setValueNotifyingHost ((float) (i % 100) / 100.0f);
            juce::ignoreUnused (host.plugin().readLimiterGainReduction());
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    std::minstd_rand random (7);
    constexpr int switches = 2000;
    for (int i = 0; i < switches; ++i)
    {
        host.requestEco ((int) (random() % 3));
        for (int ticks = (int) (random() % 4); ticks > 0; --ticks)
        {
            host.tick();
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 3000));
        }
    }

    host.requestEco (1);
    const bool settledOnRequest = waitUntil ([&] {
        host.tick();
        return host.state() == State::idle && host.plugin().getRunningEcoMode() == 1;
    });
    host.tick();
    running.store (false);
    audio.join();
    automation.join();

    EXPECT_TRUE (settledOnRequest);
    EXPECT_EQ (host.plugin().getLatencySamples(), host.engineLatency());
}
