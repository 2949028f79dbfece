/*
 * Checks how the limiter's gain reduction reaches a host: through a hidden parameter on wrappers
 * that have one, and through the PreSonus gain reduction interface. LimitingRig drives the limiter
 * hard with a sine. Its process() runs the audio path, which moves the VST3 parameter after each
 * 50 ms of samples, while tick() runs the timer, which refreshes the reported value and the hidden
 * parameter of the AAX and AU wrappers. The tests therefore look at the values before and after a
 * tick to tell the two paths apart.
 */
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

// Silences warnings raised inside the SDK headers; the matching END must follow them so that the
// tests themselves keep the warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wshadow-field", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// A processor whose limiter works hard: threshold -18 dB under a 0 dBFS-ish sine, no oversampling.
class LimitingRig
{
    // Declared ahead of the processor because members are built in order of declaration: the mode
    // is in place when makeProcessor runs, and it is released after the processor is gone.
    ScopedDefaultEcoMode eco { 2 };

public:
    explicit LimitingRig (Wrapper wrapper, double sampleRate = 48000.0, int maxBlock = 480)
        : processor (makeProcessor (wrapper)), rate (sampleRate)
    {
        set ("qv_q19_vslmtr_btn", 1.0f);
        set ("qv_q19_vslmtr_sldr", -18.0f);
        prepareLikeAHost (*processor, rate, maxBlock);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Processes exactly n samples, with a shorter last block if needed: 4799 in blocks of 480
    // gives nine full blocks and one of 479. Keep block within the maximum the rig was prepared
    // with.
    void process (int n, int block = 480)
    {
        juce::MidiBuffer midi;
        for (int done = 0; done < n; done += block)
        {
            const int length = std::min (block, n - done);
            juce::AudioBuffer<double> buffer (2, length);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (ch, i, 0.9 * std::sin (2.0 * 3.141592653589793 * 440.0 * (elapsed + i) / rate));
            processor->processBlock (buffer, midi);
            // Carried over between calls, so the sine goes on without a jump that would disturb
            // the limiter.
            elapsed += length;
        }
    }

    void tick() { processor->timerCallback (PluginProcessor::processorTimerId); }

    // The hidden "GR" parameter, or null under wrappers that have none.
    juce::RangedAudioParameter* hidden() { return processor->getValueTreeState().getParameter ("qv_q19_aax"); }

    // The object belongs to the processor and is not released here, so the reference is good for
    // as long as the rig lives.
    Presonus::IGainReductionInfo& extension()
    {
        void* obj = nullptr;
        processor->queryIEditController (Presonus::IGainReductionInfo_iid, &obj);
        return *static_cast<Presonus::IGainReductionInfo*> (obj);
    }

    std::unique_ptr<PluginProcessor> processor;

private:
    double rate;
    int elapsed = 0;
};

// The hidden parameter's grid: 0 to 1 in steps of 0.001.
float snapped (double proportion) { return (float) (std::round (proportion * 1000.0) / 1000.0); }
double lostShare (double decibels) { return 1.0 - std::pow (10.0, -decibels / 20.0); }
// A power curve that reaches 1 at 35 dB and lifts small reductions: 6 dB, about 0.171 of the
// range, reads 0.468.
double perceptual (double decibels) { return std::pow (decibels / 35.0, 0.43); }
} // namespace

TEST (GainReductionScale, MapsDecibelsToTheHiddenParameterProportion)
{
    struct Case
    {
        float decibels;
        bool asLostShare;
        double expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Input above 35 dB counts as 35, and negative or not-a-number input counts as 0, so the
    // proportion stays within what a parameter can hold.
    for (const auto& c : { Case { 6.0f, true, lostShare (6.0) }, Case { 6.0f, false, perceptual (6.0) },
                           Case { 40.0f, true, lostShare (35.0) }, Case { 40.0f, false, 1.0 },
                           Case { 35.0f, false, 1.0 }, Case { 0.0f, true, 0.0 }, Case { -3.0f, true, 0.0 },
                           Case { -3.0f, false, 0.0 }, Case { nan, true, 0.0 }, Case { nan, false, 0.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.decibels << " dB, lost share " << c.asLostShare);
        EXPECT_NEAR (PluginProcessor::gainReductionProportion (c.decibels, c.asLostShare), c.expected, 1e-5);
    }

    // The published figures: 6 dB reads 0.468 on the perceptual scale and 0.499 as lost share.
    EXPECT_EQ (snapped (PluginProcessor::gainReductionProportion (6.0f, false)), 0.468f);
    EXPECT_EQ (snapped (PluginProcessor::gainReductionProportion (6.0f, true)), 0.499f);
    // 40 dB is held at 35, where 1 - 10^-1.75 is about 0.982: unlike the perceptual scale, the
    // lost share does not reach 1 at its top.
    EXPECT_EQ (snapped (PluginProcessor::gainReductionProportion (40.0f, true)), 0.982f);
}

TEST (GainReductionReporting, EachWrapperGetsTheReductionOnItsOwnPath)
{
    struct Case
    {
        const char* what;
        Wrapper wrapper;
        bool hasParameter, perBlock;
    };
    const Case cases[] {
        { "VST3: the audio thread, as lost share", Wrapper::wrapperType_VST3, true, true },
        { "AAX: the timer, perceptual", Wrapper::wrapperType_AAX, true, false },
        { "AU: the timer, perceptual", Wrapper::wrapperType_AudioUnit, true, false },
        { "AUv3: the timer, perceptual", Wrapper::wrapperType_AudioUnitv3, true, false },
        { "LV2: no parameter", Wrapper::wrapperType_LV2, false, false },
        { "Standalone: no parameter", Wrapper::wrapperType_Standalone, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LimitingRig rig (c.wrapper);
        ASSERT_EQ (rig.hidden() != nullptr, c.hasParameter);

        // 24000 samples: ten VST3 periods, the last one ending with the last block.
        rig.process (24000);
        const float g = rig.processor->readLimiterGainReduction();
        // A reduction near zero would let the comparisons below pass without proving anything.
        ASSERT_GT (g, 1.0f);

        if (c.hasParameter)
        {
            // Before any tick, a value here can come from the audio path alone, so the wrappers
            // served by the timer must still read 0. The VST3 value can be compared with g because
            // its last report fell on the block that g was read after.
            EXPECT_NEAR (rig.hidden()->getValue(), c.perBlock ? snapped (lostShare (g)) : 0.0f, 1e-6);
        }

        rig.tick();
        EXPECT_EQ (rig.processor->getReportedGainReduction(), g);
        // The interface gives the reduction as a negative gain: 6 dB of reduction reads as -6.
        EXPECT_EQ (rig.extension().getGainReductionValueInDb(), -(double) g);
        if (c.hasParameter)
        {
            // For VST3 this also shows that the timer leaves the parameter on the lost-share
            // scale.
            EXPECT_NEAR (rig.hidden()->getValue(), snapped (c.perBlock ? lostShare (g) : perceptual (g)), 1e-6);
        }
    }
}

TEST (GainReductionReporting, TheVst3ParameterMovesEveryFiftyMillisecondsOfAudio)
{
    struct Case
    {
        double rate;
        int period;
    };
    // Half-way values round to the even neighbour: 22050 * 0.05 = 1102.5 gives 1102.
    for (const auto& c : { Case { 48000.0, 2400 }, Case { 44100.0, 2205 }, Case { 22050.0, 1102 } })
    {
        SCOPED_TRACE (c.rate);
        // The period is also the maximum block size, since the next step passes period - 1 samples
        // as one block.
        LimitingRig rig (Wrapper::wrapperType_VST3, c.rate, c.period);

        // One sample short of the period must report nothing, and the single sample after it must
        // report. This pins the count exactly: a period of 1103 at 22050 Hz would fail.
        rig.process (c.period - 1, c.period - 1);
        EXPECT_EQ (rig.hidden()->getValue(), 0.0f);
        rig.process (1, 1);
        EXPECT_GT (rig.hidden()->getValue(), 0.0f);
    }
}

// A host that prepares again starts a new run: the samples the last run counted toward its next
// report must not bring the first report of the new run forward.
TEST (GainReductionReporting, APrepareStartsTheReportingPeriodAfresh)
{
    LimitingRig rig (Wrapper::wrapperType_VST3);
    // The first 2400 samples bring one report; the other 2399 leave the counter one sample short
    // of the next.
    rig.process (2400 + 2399);
    const float reported = rig.hidden()->getValue();
    ASSERT_GT (reported, 0.0f);

    // Bypassed, the next report is 0 whatever the limiter holds.
    rig.set ("bypass", 1.0f);
    // Prepared with larger blocks than before, so that 2399 samples fit into one.
    prepareLikeAHost (*rig.processor, 48000.0, 2400);
    rig.process (2399, 2399);
    // Had the old count survived, 2399 more samples would have passed 2400 and reported the 0 of
    // the bypass. An unchanged value shows that no report was made.
    EXPECT_EQ (rig.hidden()->getValue(), reported) << "the first report came early";
    rig.process (1, 1);
    EXPECT_EQ (rig.hidden()->getValue(), 0.0f);
}

TEST (GainReductionReporting, BypassReportsNoReduction)
{
    LimitingRig rig (Wrapper::wrapperType_VST3);
    rig.process (24000);
    rig.tick();
    ASSERT_LT (rig.extension().getGainReductionValueInDb(), -1.0);

    rig.set ("bypass", 1.0f);
    // One full reporting period, so the hidden parameter gets a new report; the tick then
    // refreshes the value that the interface shows.
    rig.process (2400);
    rig.tick();

    EXPECT_EQ (rig.processor->getReportedGainReduction(), 0.0f);
    EXPECT_EQ (rig.extension().getGainReductionValueInDb(), 0.0);
    EXPECT_EQ (rig.hidden()->getValue(), 0.0f);
}

TEST (GainReductionExtension, TheControllerOffersOnlyTheGainReductionInterface)
{
    struct Case
    {
        const char* what;
        // A TUID is a plain array, which cannot be copied in an initialiser, so the case refers to
        // the SDK's constant.
        const Steinberg::TUID& id;
        // The two differ for FUnknown: the interface object answers for its own base, while the
        // controller query turns it down.
        bool byController, byInterface;
    };
    const Case cases[] {
        { "gain reduction", Presonus::IGainReductionInfo_iid, true, true },
        { "FUnknown", Steinberg::FUnknown_iid, false, true },
        { "another interface", Steinberg::IPluginBase_iid, false, false },
    };

    auto processor = makeProcessor (Wrapper::wrapperType_VST3);
    ASSERT_NE (processor->getVST3ClientExtensions(), nullptr);
    void* info = nullptr;
    ASSERT_EQ (processor->queryIEditController (Presonus::IGainReductionInfo_iid, &info), Steinberg::kResultOk);
    auto* gainReduction = static_cast<Presonus::IGainReductionInfo*> (info);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starts as a non-null pointer, so the check below proves that a refused query writes null
        // and does not merely leave obj alone.
        void* obj = &info;
        EXPECT_EQ (processor->queryIEditController (c.id, &obj), c.byController ? Steinberg::kResultOk : Steinberg::kNoInterface);
        EXPECT_EQ (obj, c.byController ? info : nullptr);

        obj = &info;
        EXPECT_EQ (gainReduction->queryInterface (c.id, &obj), c.byInterface ? Steinberg::kResultOk : Steinberg::kNoInterface);
        EXPECT_EQ (obj, c.byInterface ? info : nullptr);
    }

    // It lives with the processor and counts nothing.
    EXPECT_EQ (gainReduction->addRef(), 1u);
    EXPECT_EQ (gainReduction->release(), 1u);
    // No audio has run, so there is no reduction to show.
    EXPECT_EQ (gainReduction->getGainReductionValueInDb(), 0.0);
}

TEST (GainReductionReporting, OtherThreadsReadConsistentValuesWhileAudioRuns)
{
    LimitingRig rig (Wrapper::wrapperType_VST3);
    // Fetched before the reader starts, so the query itself does not run beside the audio.
    auto& extension = rig.extension();
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 }, badReads { 0 };

    std::thread reader ([&]
    {
        while (! stop.load())
        {
            const float limiter = rig.processor->readLimiterGainReduction();
            const float reported = rig.processor->getReportedGainReduction();
            const double shown = extension.getGainReductionValueInDb();
            const auto stats = rig.processor->readLoudnessStats();

            // Checks ranges rather than exact values, because the audio may move on between two
            // reads. The reported value is also held to the 35 dB top of the scale, and the
            // interface's value must not be positive.
            const bool sane = limiter >= 0.0f && std::isfinite (limiter) && reported >= 0.0f && reported <= 35.0f
                              && shown <= 0.0 && stats.state >= 0 && stats.state <= 2
                              && std::isfinite (stats.values[0]) && stats.values[0] >= 0.0;
            // Bad reads are counted here and judged after the join, so one fault gives one failure
            // instead of a flood from the loop.
            badReads += sane ? 0 : 1;
            ++reads;
        }
    });

    // At least 40 blocks, and on until the reader has read while they ran, however late it starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    // Each round is 2400 samples followed by a tick, so both paths write while the reader reads.
    // The deadline ends the loop if the reader never gets to run, and the check on reads then
    // fails instead of the test hanging.
    for (int i = 0; i < 40 || (reads.load() == 0 && std::chrono::steady_clock::now() < deadline); ++i)
    {
        rig.process (2400);
        rig.tick();
    }
    stop = true;
    // Must be reached on every path once the thread has started, since destroying a joinable
    // std::thread ends the program. Keep ASSERT macros, which return early, out of the lines
    // between.
    reader.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (badReads.load(), 0);
}
