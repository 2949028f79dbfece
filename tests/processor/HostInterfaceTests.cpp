/*
 * Drives the processor through the calls a host makes and compares the answers with fixed numbers.
 * A typical test builds a processor with makeProcessor, calls prepareLikeAHost where the sample
 * rate or block size matters, then changes a parameter, passes a block or restores a session
 * chunk. Results are read from the audio buffer, the getters, the parameter tree or the mirrors,
 * which are atomic floats kept beside the tree and checked separately from it. Cases that prepare
 * or alter a processor get a new one per case, so no latency, history or filter state carries over
 * to the next.
 */
#include "support/AudioThreadGuard.h"
#include "support/ProcessorFactory.h"

#include "dsp/engine/Engine.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    Set input;
    Set output;
    bool supported;
};

// Builds a layout with exactly one bus per direction. Set::disabled() still takes up the input
// bus, so the "no input" case is a bus with no channels rather than a missing bus.
juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Fills all channels with the same sine at half of full scale. The phase starts at zero on every
// call, so blocks made in a row do not join up unless a whole number of cycles fits: 1000 Hz at
// 48000 Hz has 48 samples per cycle, and 512 samples end two thirds into the eleventh.
template <typename Sample>
juce::AudioBuffer<Sample> sineBlock (int channels, int samples, double frequency, double rate)
{
    juce::AudioBuffer<Sample> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, (Sample) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate)));
    return buffer;
}
} // namespace

TEST (BusLayouts, AcceptMonoOrStereoWithTheInputEqualToTheOutput)
{
    auto processor = makeProcessor();
    const LayoutCase cases[] = {
        { "stereo", Set::stereo(), Set::stereo(), true },
        { "mono", Set::mono(), Set::mono(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "5.1", Set::create5point1(), Set::create5point1(), false },
        { "stereo in, 5.1 out", Set::stereo(), Set::create5point1(), false },
        { "no input", Set::disabled(), Set::stereo(), false },
    };

    // The check asks about a layout without applying it, so one processor can serve all cases.
    for (const auto& c : cases)
        EXPECT_EQ (processor->checkBusesLayoutSupported (layoutOf (c.input, c.output)), c.supported) << c.name;
}

TEST (HostInterface, AnswersTheHostsFixedQuestions)
{
    auto processor = makeProcessor();
    EXPECT_EQ (processor->getName(), "Q19 Zarith");
    EXPECT_EQ (processor->getTailLengthSeconds(), 3.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_TRUE (processor->supportsDoublePrecisionProcessing());
    // Double precision must already be in use here, before this test has prepared the processor.
    EXPECT_TRUE (processor->isUsingDoublePrecision());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getProgramName (0), "Default");
    // Compares pointers: the bypass offered to the host must be the very parameter object in the
    // tree, not another with the same value.
    EXPECT_EQ (processor->getBypassParameter(), processor->getValueTreeState().getParameter ("bypass"));
    EXPECT_EQ (processor->getBusCount (true), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
}

struct HistoryCase
{
    double rate;
    int length;
};

TEST (InputHistory, HoldsSixteenMillisecondsOfInput)
{
    // The length is 0.016 times the rate, brought to a whole number: 44100 gives 705.6 and must
    // become 706, so cutting off the fraction would fail. The other rates divide evenly, such as
    // 48000 to 768.
    for (const auto& c : { HistoryCase { 44100, 706 }, HistoryCase { 48000, 768 }, HistoryCase { 96000, 1536 },
                           HistoryCase { 8000, 128 }, HistoryCase { 384000, 6144 } })
    {
        auto processor = makeProcessor();
        prepareLikeAHost (*processor, c.rate, 512);
        EXPECT_EQ (processor->getInputHistory().getLength(), c.length) << c.rate;
        EXPECT_EQ (processor->getInputHistory().getBuffer().getNumChannels(), 2);
    }
}

TEST (InputHistory, LongBlockRecordsOnlyItsLastSamplesOldestAtTheWritePosition)
{
    auto processor = makeProcessor();
    prepareLikeAHost (*processor, 44100, 4096);

    juce::AudioBuffer<float> block (2, 4096);
    for (int i = 0; i < 4096; ++i)
    {
        // Each sample holds its own index, so a recorded value tells where in the block it came
        // from. The second channel is negated to expose swapped channels, and whole numbers up to
        // 4096 are exact in a float.
        block.setSample (0, i, (float) i);
        block.setSample (1, i, (float) -i);
    }
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);

    const auto& history = processor->getInputHistory();
    EXPECT_EQ (history.getFillCount(), 706);
    // Steps back from the write position by the number of samples held. Adding 706 keeps the left
    // side of % from going negative. With a full history the result is the write position itself,
    // the slot that would be overwritten next.
    const int oldest = (history.getWritePosition() - history.getFillCount() + 706) % 706;
    for (int k = 0; k < 706; ++k)
    {
        // The expected run goes from 4096 - 706 = 3390 at k = 0 to 4095 at k = 705. These are the
        // samples as they came in, so the history must not hold the processed ones.
        EXPECT_EQ (history.getBuffer().getSample (0, (oldest + k) % 706), 4096.0 - 706 + k);
        EXPECT_EQ (history.getBuffer().getSample (1, (oldest + k) % 706), -(4096.0 - 706 + k));
    }
}

struct RunningCase
{
    juce::uint32 now;
    juce::uint32 lastBlock;
    int blockMs;
    bool running;
};

// The limit is the larger of 250 and three times blockMs, and reaching it already counts as
// stopped. With 10 ms blocks 250 wins, so 249 ms elapsed is running and 250 is not; with 93 ms
// blocks the limit is 279. The case with now at 5 tests the wrap of the 32-bit counter: 5 -
// 0xfffffff0 is 21 in unsigned arithmetic. The last two show that a block time of 0 is an ordinary
// time and a block length of 0 leaves the 250 ms limit.
TEST (AudioRunning, StaysTrueForTheLongerOf250msAndThreeBlocks)
{
    const RunningCase cases[] = {
        { 1000, 1000, 10, true },         { 1249, 1000, 10, true },     { 1250, 1000, 10, false },
        { 1278, 1000, 93, true },         { 1279, 1000, 93, false },    { 5, 0xfffffff0u, 10, true },
        { 300, 0, 0, false },             { 100, 0, 0, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PluginProcessor::isAudioRunningAt (c.now, c.lastBlock, c.blockMs), c.running)
            << c.now << " " << c.lastBlock << " " << c.blockMs;
}

TEST (AudioRunning, IsTrueRightAfterABlock)
{
    auto processor = makeProcessor();
    prepareLikeAHost (*processor, 48000, 256);
    auto block = sineBlock<float> (2, 256, 1000, 48000);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    // Must follow processBlock closely: 256 samples at 48 kHz last about 5.3 ms, so the 250 ms
    // limit is the one that applies.
    EXPECT_TRUE (processor->isAudioRunning());
}

struct BoundaryCase
{
    const char* name;
    double rate;
    // The size announced when preparing; blockLength is what then arrives, which may be zero or
    // far longer.
    int preparedBlock;
    int blockLength;
    int channels;
    // Written over one sample in the middle of the first channel.
    float poison;
};

// Whatever the host sends, the processor answers with finite audio and never crashes.
TEST (HostBoundary, BadInputGivesFiniteOutput)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const BoundaryCase cases[] = {
        { "NaN samples", 48000, 512, 512, 2, nan },
        { "infinite samples", 48000, 512, 512, 2, inf },
        { "negative infinity", 44100, 512, 512, 2, -inf },
        { "empty block", 48000, 512, 0, 2, 0.0f },
        { "block longer than prepared", 48000, 64, 4096, 2, 0.0f },
        { "8 kHz", 8000, 512, 512, 2, 0.0f },
        { "384 kHz", 384000, 512, 512, 2, nan },
        { "mono", 48000, 512, 512, 1, nan },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeProcessor();
        if (c.channels == 1)
        {
            // The layout has to change before preparing, because a new processor has two output
            // channels. An assertion is used since the rest of the case would otherwise run on the
            // wrong layout.
            ASSERT_TRUE (processor->setBusesLayout (layoutOf (Set::mono(), Set::mono())));
        }
        prepareLikeAHost (*processor, c.rate, c.preparedBlock);

        juce::MidiBuffer midi;
        auto doubles = sineBlock<double> (c.channels, c.blockLength, 440, c.rate);
        auto floats = sineBlock<float> (c.channels, c.blockLength, 440, c.rate);
        // An empty block has no sample at index 0, so there is nothing to overwrite.
        if (c.blockLength > 0)
        {
            // In a block of 512 this is sample 256, with ordinary sine before and after it, so the
            // samples that follow the bad one are checked too.
            doubles.setSample (0, c.blockLength / 2, (double) c.poison);
            floats.setSample (0, c.blockLength / 2, c.poison);
        }

        // Both calls use the same processor, so the bypassed path runs with whatever state the bad
        // block left behind.
        processor->processBlock (doubles, midi);
        processor->processBlockBypassed (floats, midi);

        for (int ch = 0; ch < c.channels; ++ch)
        {
            for (int i = 0; i < c.blockLength; ++i)
            {
                // An assertion ends the whole test at the first bad sample, which avoids one
                // failure message for every sample after it.
                ASSERT_TRUE (std::isfinite (doubles.getSample (ch, i)));
                ASSERT_TRUE (std::isfinite (floats.getSample (ch, i)));
            }
        }
    }
}

// A broken automation lane or script may send any float as a parameter's position: one that is not
// finite never reaches the audio, a NaN leaves the parameter where it was, and the strip goes on
// once the parameter has a valid value again.
TEST (HostBoundary, NonFinitePositionsNeverReachTheAudio)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512, blocksPerStep = 10;
    const auto ids = makeProcessor (juce::AudioProcessor::wrapperType_VST3)->getParameterIdList();

    for (const auto& id : ids)
    {
        for (const float position : { nan, inf, -inf })
        {
            SCOPED_TRACE (id + " at " + juce::String (position));
            auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
            prepareLikeAHost (*processor, rate, blockSize);
            auto* parameter = processor->getValueTreeState().getParameter (id);
            // Taken before anything is sent, so it is both the value a NaN must preserve and the
            // value used for recovery.
            const float valid = parameter->getValue();
            juce::MidiBuffer midi;
            // Runs on through all three steps, so a failure message places the sample in time:
            // below 5120 is before the bad position, from 5120 after it, and from 10240 after the
            // recovery.
            int elapsed = 0;

            // An assertion that fails in here leaves only this lambda, so the steps after it still
            // run.
            const auto processStep = [&]
            {
                for (int block = 0; block < blocksPerStep; ++block, elapsed += blockSize)
                {
                    auto buffer = sineBlock<double> (2, blockSize, 1000, rate);
                    processor->processBlock (buffer, midi);
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "at sample " << elapsed + i;
                }
            };

            processStep();
            parameter->setValueNotifyingHost (position);
            EXPECT_TRUE (std::isfinite (parameter->getValue()));
            // The tree keeps its raw value apart from the parameter's normalised one, so both have
            // to be finite.
            EXPECT_TRUE (std::isfinite (processor->getValueTreeState().getRawParameterValue (id)->load()));
            // An infinity may move the parameter as long as the result is finite, so the exact
            // comparison is for NaN alone.
            if (std::isnan (position))
            {
                EXPECT_EQ (parameter->getValue(), valid);
            }
            processStep();

            parameter->setValueNotifyingHost (valid);
            // If a bad value had lodged in a filter or smoother, it would still show up here
            // although the parameter is valid again.
            processStep();
        }
    }
}

struct LatencyCase
{
    int ecoMode;
    int atConstruction; // 44.1 kHz
    double rate;
    int prepared;
};

TEST (HostInterface, ReportsTheOversamplingLatencyOfItsEcoMode)
{
    for (const auto& c : { LatencyCase { 0, 60, 96000, 49 }, LatencyCase { 1, 60, 48000, 60 }, LatencyCase { 2, 0, 48000, 0 } })
    {
        // Must come before makeProcessor, since the latency is checked straight after
        // construction: mode 2 has to report 0 there, while modes 0 and 1 report 60.
        const ScopedDefaultEcoMode eco (c.ecoMode);
        auto processor = makeProcessor();
        EXPECT_EQ (processor->getLatencySamples(), c.atConstruction) << "eco " << c.ecoMode;

        prepareLikeAHost (*processor, c.rate, 512);
        EXPECT_EQ (processor->getLatencySamples(), c.prepared) << "eco " << c.ecoMode;
        // The number told to the host must be the delay of the engine in use, or the host would
        // line up this track wrongly.
        EXPECT_EQ (processor->getCurrentEngine().getLatencyInSamples(), c.prepared);
    }
}

// Counts the notices a host gets that the latency changed.
struct LatencyNotices final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Notices about other changes, such as parameter info or the program, arrive through the
        // same call and are not counted.
        count += details.latencyChanged ? 1 : 0;
    }

    int count = 0;
};

struct LatencyChangeCase
{
    const char* what;
    std::function<void (PluginProcessor&)> change;
};

// A host may re-read everything it knows of the plug-in on each notice: one change, one notice.
TEST (HostInterface, EachLatencyChangeIsAnnouncedOnce)
{
    // Fixes the starting latency at 60, so every case below has a different value to move to: 49
    // at 96 kHz, and 0 with eco mode 2.
    const ScopedDefaultEcoMode eco (0);
    const auto sessionWithoutOversampling = []
    {
        auto source = makeProcessor();
        source->setEcoMode (2, false);
        juce::MemoryBlock chunk;
        source->getStateInformation (chunk);
        return chunk;
    }();

    const LatencyChangeCase cases[] = {
        { "prepared at a rate with another latency", [] (PluginProcessor& p) { prepareLikeAHost (p, 96000, 512); } },
        { "restored unprepared with another eco mode", [&] (PluginProcessor& p)
          { p.setStateInformation (sessionWithoutOversampling.getData(), (int) sessionWithoutOversampling.getSize()); } },
        { "given another eco mode unprepared, at the next tick", [] (PluginProcessor& p)
          {
              p.setEcoMode (2, false);
              // Calls the timer handler directly, so the test needs no running message loop and
              // does not have to wait for a tick.
              p.timerCallback (PluginProcessor::processorTimerId);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = makeProcessor();
        const auto before = processor->getLatencySamples();
        LatencyNotices notices;
        // Added after construction, so notices sent while the processor is being built are not
        // counted.
        processor->addListener (&notices);

        c.change (*processor);

        // The listener is destroyed before the processor, because it was declared later, and must
        // be off the processor's list by then.
        processor->removeListener (&notices);
        // Shows that the case really changed the latency, so the single notice was not sent for
        // nothing.
        EXPECT_NE (processor->getLatencySamples(), before);
        EXPECT_EQ (notices.count, 1);
    }
}

TEST (HostInterface, TimerTicksWithAnotherIdDoNothing)
{
    auto processor = makeProcessor();
    processor->timerCallback (11);
    processor->timerCallback (PluginProcessor::processorTimerId);
    SUCCEED();
}

TEST (HostInterface, PrepareReplaysEveryParameterIntoTheMirrors)
{
    auto processor = makeProcessor();
    auto* hpfreq = processor->getValueTreeState().getParameter ("hpfreq");
    // With the processor no longer listening, the new value reaches the parameter but not its
    // mirror. The check for 750 proves that the mirror is out of date, so the 2000 read later can
    // only come from preparing.
    processor->getValueTreeState().removeParameterListener ("hpfreq", processor.get());
    hpfreq->setValueNotifyingHost (hpfreq->convertTo0to1 (2000.0f));
    EXPECT_EQ (processor->getMirrors()["hpfreq"].load(), 750.0f);

    prepareLikeAHost (*processor, 48000, 256);
    EXPECT_EQ (processor->getMirrors()["hpfreq"].load(), 2000.0f);
}

struct LowPassLimitCase
{
    double rate;
    float limit;
    float mirrorAfter30k;
};

// The mirror gets the smaller of 30000 and the limit: 20000 at 44.1 kHz and 22000 at 48 kHz, but
// the full 30000 at 96 kHz, where the limit is 40000. The parameter itself still reads 30000 in
// all three cases. The last check shows that working out the limit again at an unchanged rate
// gives the same answer.
TEST (HostInterface, LowPassMirrorIsClampedToTheLimitOfTheRate)
{
    for (const auto& c : { LowPassLimitCase { 44100, 20000, 20000 }, LowPassLimitCase { 48000, 22000, 22000 },
                           LowPassLimitCase { 96000, 40000, 30000 } })
    {
        auto processor = makeProcessor();
        prepareLikeAHost (*processor, c.rate, 256);
        auto* dilp = processor->getValueTreeState().getParameter ("dilp");
        dilp->setValueNotifyingHost (dilp->convertTo0to1 (30000.0f));

        EXPECT_EQ (processor->getLowPassLimit(), c.limit) << c.rate;
        EXPECT_EQ (processor->getMirrors()["dilp"].load(), c.mirrorAfter30k) << c.rate;
        EXPECT_EQ (dilp->convertFrom0to1 (dilp->getValue()), 30000.0f) << c.rate;
        EXPECT_EQ (processor->updateLowPassLimit(), c.limit) << c.rate;
    }
}

TEST (SessionState, RoundTripsParameterValues)
{
    auto source = makeProcessor();
    auto* lpfreq = source->getValueTreeState().getParameter ("lpfreq");
    // 410 differs from the 133 that the garbage test expects of an untouched processor, so a
    // restore that did nothing would fail.
    lpfreq->setValueNotifyingHost (lpfreq->convertTo0to1 (410.0f));

    juce::MemoryBlock chunk;
    source->getStateInformation (chunk);

    auto restored = makeProcessor();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
    auto* restoredLpfreq = restored->getValueTreeState().getParameter ("lpfreq");
    EXPECT_EQ (restoredLpfreq->convertFrom0to1 (restoredLpfreq->getValue()), 410.0f);
    // Restoring must update the mirror as well as the tree.
    EXPECT_EQ (restored->getMirrors()["lpfreq"].load(), 410.0f);
}

TEST (SessionState, GarbageIsIgnored)
{
    auto processor = makeProcessor();
    const char garbage[] = "not a state";
    // The size includes the closing zero, so 12 bytes are passed. The call after it covers an
    // empty chunk with a null pointer.
    processor->setStateInformation (garbage, (int) sizeof (garbage));
    processor->setStateInformation (nullptr, 0);
    EXPECT_EQ (processor->getMirrors()["lpfreq"].load(), 133.0f);
}

TEST (Editor, OpeningAnEditorStampsTheStateSoItIsNoLongerFresh)
{
    auto processor = makeProcessor();
    EXPECT_TRUE (processor->isFreshInstanceState());

    {
        // The caller owns the editor that createEditor returns. The inner block destroys it before
        // the checks, so the stamp has to outlive the editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        ASSERT_NE (editor, nullptr);
    }

    EXPECT_FALSE (processor->isFreshInstanceState());
    const auto version = processor->getValueTreeState().state.getChildWithName ("VERSION");
    EXPECT_EQ (version.getProperty ("id").toString(), "ver");
    EXPECT_EQ (version.getProperty ("value").toString(), "7.1.2");

    // A second editor updates the same child instead of adding another.
    std::unique_ptr<juce::AudioProcessorEditor> again (processor->createEditor());
    int versionChildren = 0;
    // Counts by type, because getChildWithName returns the first match and would hide a duplicate.
    for (const auto& child : processor->getValueTreeState().state)
        versionChildren += child.hasType ("VERSION") ? 1 : 0;
    EXPECT_EQ (versionChildren, 1);
}

TEST (Editor, AStoredWidthMakesTheStateNotFresh)
{
    auto processor = makeProcessor();
    // The property alone is enough; no editor is opened here.
    processor->getValueTreeState().state.setProperty ("qv_q19_width", 1200, nullptr);
    EXPECT_FALSE (processor->isFreshInstanceState());
}

// The processor's own audio-thread work and the engine allocate nothing and take no lock.
TEST (AudioThread, ProcessingAfterPrepareAllocatesNothingAndTakesNoLock)
{
    for (const bool doublePrecision : { false, true })
    {
        auto processor = makeProcessor();
        prepareLikeAHost (*processor, 48000, 512);
        juce::MidiBuffer midi;
        auto floats = sineBlock<float> (2, 512, 1000, 48000);
        auto doubles = sineBlock<double> (2, 512, 1000, 48000);
        processor->reset();

        // Whatever may allocate comes before the guard: the processor, preparing, the test's own
        // buffers and the reset. Moving any of it below this line could add to the counts.
        const AudioThreadGuard guard;
        for (int block = 0; block < 8; ++block)
        {
            if (doublePrecision)
                processor->processBlock (doubles, midi);
            else
                processor->processBlock (floats, midi);
            // Alternating with the bypassed path covers the change between the two on every pass,
            // and in the double case also the change of sample type.
            processor->processBlockBypassed (floats, midi);
        }

        EXPECT_EQ (guard.allocations(), 0u) << (doublePrecision ? "double" : "float");
        EXPECT_EQ (guard.locks(), 0u) << (doublePrecision ? "double" : "float");
    }
}
