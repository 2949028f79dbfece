/*
 * Checks the services around the audio path: names of the wrapper and system, ranges for the
 * filter knobs, values kept for the window, the stored window width and the activity peaks of two
 * engine stages. Each test makes its own processor, and those that depend on a sample rate or a
 * running engine prepare it first. The width test also carries a saved session from one processor
 * into a second one.
 */
#include "support/ProcessorFactory.h"

#include <gtest/gtest.h>

#include <cmath>

// What the plug-in window keeps in and reads from the processor.
namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// Counts changes of the width property alone, so that other properties written to the same tree do
// not disturb the expected numbers.
struct PropertyChangeCounter final : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        changes += property.toString() == "qv_q19_width" ? 1 : 0;
    }

    int changes = 0;
};

juce::MemoryBlock sessionOf (PluginProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}
} // namespace

TEST (EditorServices, WrapperAndSystemNamesAreTheFrameworksOwn)
{
    const std::pair<Wrapper, const char*> cases[] = {
        { juce::AudioProcessor::wrapperType_Undefined, "Undefined" },
        { juce::AudioProcessor::wrapperType_VST, "VST" },
        { juce::AudioProcessor::wrapperType_VST3, "VST3" },
        { juce::AudioProcessor::wrapperType_AudioUnit, "AU" },
        { juce::AudioProcessor::wrapperType_AudioUnitv3, "AUv3" },
        { juce::AudioProcessor::wrapperType_AAX, "AAX" },
        { juce::AudioProcessor::wrapperType_Standalone, "Standalone" },
        { juce::AudioProcessor::wrapperType_Unity, "Unity" },
        { juce::AudioProcessor::wrapperType_LV2, "LV2" },
    };

    for (const auto& [wrapper, name] : cases)
    {
        const auto processor = makeProcessor (wrapper);
        EXPECT_EQ (processor->getWrapperTypeName(), name);
        // Ties this test to Linux: on another system the name would differ.
        EXPECT_EQ (processor->getSystemName(), "Linux");
    }
}

TEST (EditorServices, FilterKnobRangesFollowTheParametersAndThePreparedRate)
{
    const auto processor = makeProcessor();
    EXPECT_EQ (processor->getLowPassMinimum(), 150.0f);
    EXPECT_EQ (processor->getHighPassRange(), juce::Range<float> (15.0f, 500.0f));
    EXPECT_EQ (processor->getLowPassLimit(), 20000.0f);
    EXPECT_EQ (processor->getPreparedSampleRate(), 0.0);

    // The low-pass limit depends on the prepared rate: 20000 before any preparation, 40000 at 96
    // kHz, where half the rate is 48000. The prepared rate reads 0 until then.
    prepareLikeAHost (*processor, 96000.0, 256);
    EXPECT_EQ (processor->getPreparedSampleRate(), 96000.0);
    EXPECT_EQ (processor->getLowPassLimit(), 40000.0f);
}

TEST (EditorServices, ValuesTheWindowKeepsStartEmptyAndStayUntilChanged)
{
    const auto processor = makeProcessor();
    EXPECT_EQ (processor->getEditorSampleRate(), 44100);
    EXPECT_EQ (processor->getStampedVersion(), "");
    EXPECT_FALSE (processor->browserFavouritesView);
    EXPECT_FALSE (processor->takeHostStateChanged());

    processor->setEditorSampleRate (96000);
    processor->setStampedVersion ("InvalidTree");
    // The mark is a flag and not a counter: taking it clears it, however often it was raised
    // before.
    processor->raiseHostStateChanged();
    processor->raiseHostStateChanged();

    EXPECT_EQ (processor->getEditorSampleRate(), 96000);
    EXPECT_EQ (processor->getStampedVersion(), "InvalidTree");
    EXPECT_TRUE (processor->takeHostStateChanged());
    EXPECT_FALSE (processor->takeHostStateChanged()) << "two raises are taken once";
}

TEST (EditorServices, WidthPropertyNotifiesOnlyRealChangesAndTravelsWithTheSession)
{
    const auto processor = makeProcessor();
    EXPECT_EQ (processor->readEditorWidthProperty(), 0);

    PropertyChangeCounter counter;
    // A ValueTree copy shares its data with the original, but listeners belong to the object they
    // were added to. This copy therefore has to live as long as changes are to be counted.
    auto tree = processor->getValueTreeState().state;
    tree.addListener (&counter);

    processor->writeEditorWidthProperty (900);
    processor->writeEditorWidthProperty (900);
    EXPECT_EQ (processor->readEditorWidthProperty(), 900);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_FALSE (processor->isFreshInstanceState());
    tree.removeListener (&counter);

    const auto restored = makeProcessor();
    const auto session = sessionOf (*processor);
    restored->setStateInformation (session.getData(), (int) session.getSize());
    EXPECT_EQ (restored->getRestoredEditorWidth(), 900);
    EXPECT_EQ (restored->readEditorWidthProperty(), 900);

    // The restored width is text in the tree; the same number written again is no change.
    PropertyChangeCounter restoredCounter;
    auto restoredTree = restored->getValueTreeState().state;
    restoredTree.addListener (&restoredCounter);
    // A ValueTree compares type as well as value, so setting the number 900 over the text 900
    // would notify. The count of 0 holds only if the processor compares the two as numbers before
    // it writes.
    restored->writeEditorWidthProperty (900);
    EXPECT_EQ (restoredCounter.changes, 0);
    restored->writeEditorWidthProperty (1000);
    EXPECT_EQ (restoredCounter.changes, 1);
    EXPECT_EQ (restored->readEditorWidthProperty(), 1000);
    EXPECT_EQ (restored->getRestoredEditorWidth(), 900) << "only a restore sets it";
    restoredTree.removeListener (&restoredCounter);
}

TEST (EditorServices, StageActivityIsTakenOnceFromTheRunningEngine)
{
    const auto processor = makeProcessor();
    prepareLikeAHost (*processor, 44100.0, 512);
    auto* saturation = processor->getValueTreeState().getParameter ("classAB");
    // The setter takes a normalised value from 0 to 1, so the plain 1.5 has to be converted first.
    saturation->setValueNotifyingHost (saturation->convertTo0to1 (1.5f));

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    for (int round = 0; round < 20; ++round)
    {
        // processBlock overwrites the block with its output, so the input is written anew each
        // round. Counting the phase from round * 512 + i keeps the sine unbroken across blocks.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, 0.8f * (float) std::sin (0.05 * (round * 512 + i)));

        processor->processBlock (block, midi);
    }

    const auto saturationPeak = processor->takeSaturationActivityPeak();
    const auto analogPeak = processor->takeAnalogActivityPeak();
    EXPECT_GT (saturationPeak, 0.0f);
    EXPECT_LE (saturationPeak, 1.0f);
    EXPECT_GT (analogPeak, 0.0f);
    // Taking a peak resets it, and no block has run since the first take, so both stages now read
    // 0.
    EXPECT_EQ (processor->takeSaturationActivityPeak(), 0.0f);
    EXPECT_EQ (processor->takeAnalogActivityPeak(), 0.0f);
}
