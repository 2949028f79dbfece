#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

#include <cmath>

// JUCE's LV2 wrapper writes the host's "enabled" port into the processor's bypass parameter before
// every block. The user's "bypass" and the host's switch must both work, each without undoing the
// other, and the audio is bypassed while either is on.

namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

constexpr double bypassTestRate = 48000.0;
constexpr int bypassTestBlockSize = 480;
constexpr int blocksPerStep = 25;   // 0.25 s: the bypass fade and the latency are long over
constexpr int measuredSamples = 4800; // the last 0.1 s of each step
const double sinePeak = juce::Decibels::decibelsToGain (-20.0);

// What the LV2 wrapper does before every block.
void writeEnabledPort (PluginProcessor& processor, bool hostBypasses)
{
    processor.getBypassParameter()->setValueNotifyingHost (hostBypasses ? 1.0f : 0.0f);
}

juce::RangedAudioParameter& parameter (PluginProcessor& processor, const juce::String& id)
{
    return *processor.getValueTreeState().getParameter (id);
}

// An LV2 instance with Drive at its top: a -20 dBFS sine comes out some 20 dB louder processed.
std::unique_ptr<PluginProcessor> makeDrivenLv2Processor()
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_LV2);
    parameter (*processor, "trim").setValueNotifyingHost (1.0f);
    prepareLikeAHost (*processor, bypassTestRate, bypassTestBlockSize);
    return processor;
}

// Runs one step of the sine with the user's and the host's switches as given, the host's written
// before every block as the wrapper does; returns the RMS level in dB of the step's last 0.1 s.
double stepLevel (PluginProcessor& processor, bool own, bool host, int& position)
{
    parameter (processor, "bypass").setValueNotifyingHost (own ? 1.0f : 0.0f);
    juce::MidiBuffer midi;
    juce::AudioBuffer<double> block (2, bypassTestBlockSize);
    double sum = 0.0;

    for (int b = 0; b < blocksPerStep; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < bypassTestBlockSize; ++i)
                block.setSample (ch, i, sinePeak * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (position + i) / bypassTestRate));

        writeEnabledPort (processor, host);
        processor.processBlock (block, midi);
        position += bypassTestBlockSize;

        for (int i = 0; i < bypassTestBlockSize; ++i)
            if ((blocksPerStep - b) * bypassTestBlockSize - i <= measuredSamples)
                sum += juce::square (block.getSample (0, i));
    }

    return juce::Decibels::gainToDecibels (std::sqrt (sum / measuredSamples), -200.0);
}
} // namespace

TEST (HostBypass, OnlyTheLv2WrapperGetsABypassParameterApartFromTheLayout)
{
    struct Case
    {
        const char* name;
        Wrapper wrapper;
        bool apart;
    };

    const Case cases[] = {
        { "VST3", juce::AudioProcessor::wrapperType_VST3, false },
        { "Standalone", juce::AudioProcessor::wrapperType_Standalone, false },
        { "LV2", juce::AudioProcessor::wrapperType_LV2, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeProcessor (c.wrapper);
        auto* reported = processor->getBypassParameter();

        ASSERT_NE (reported, nullptr);
        EXPECT_EQ (reported == processor->getValueTreeState().getParameter ("bypass"), ! c.apart);
        EXPECT_EQ (processor->getParameters().contains (reported), ! c.apart);
    }
}

TEST (HostBypass, TheLv2WrappersWritesLeaveTheUsersBypassAndTheStoredStateAlone)
{
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_LV2);
    auto& own = parameter (*processor, "bypass");
    juce::MemoryBlock before, after;

    own.setValueNotifyingHost (1.0f);
    writeEnabledPort (*processor, false);
    EXPECT_EQ (own.getValue(), 1.0f);
    EXPECT_TRUE (processor->isBypassed());
    EXPECT_FALSE (processor->isHostBypassed());

    own.setValueNotifyingHost (0.0f);
    processor->getStateInformation (before);
    writeEnabledPort (*processor, true);
    processor->getStateInformation (after);
    EXPECT_EQ (own.getValue(), 0.0f);
    EXPECT_TRUE (processor->isBypassed());
    EXPECT_TRUE (processor->isHostBypassed());
    EXPECT_EQ (before, after) << "the host's switch is the host's to store";
}

TEST (HostBypass, TheAudioIsBypassedWhileEitherSwitchIsOn)
{
    struct Step
    {
        const char* what;
        bool own, host, bypassed;
    };

    const Step steps[] = {
        { "both off", false, false, false },
        { "the user's bypass on", true, false, true },
        { "both off again", false, false, false },
        { "the host's bypass on", false, true, true },
        { "both on", true, true, true },
        { "the user's bypass off while the host's is on", false, true, true },
        { "both on again", true, true, true },
        { "the host's bypass off while the user's is on", true, false, true },
        { "both off at the end", false, false, false },
    };

    auto processor = makeDrivenLv2Processor();
    const auto sineDb = juce::Decibels::gainToDecibels (sinePeak / std::sqrt (2.0));
    int position = 0;

    for (const auto& step : steps)
    {
        const auto level = stepLevel (*processor, step.own, step.host, position);

        if (step.bypassed)
            EXPECT_NEAR (level, sineDb, 0.01) << step.what;
        else
            EXPECT_GT (level, sineDb + 10.0) << step.what;
    }
}
