// A change of Mode while a tone plays must not click. Measured as a listener hears a click: the
// largest step from one output sample to the next around the change, against the largest step of
// the tone itself (a 100 Hz sine at -6 dBFS in the left channel, the defaults' filters on).

#include "support/ProcessorFactory.h"

#include "dsp/engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double clickRate = 48000.0;
constexpr int clickBlock = 512;
constexpr double toneLevel = 0.5;
constexpr double toneFrequency = 100.0;
// The tone's own largest step between two samples.
const double toneStep = 2.0 * toneLevel * std::sin (juce::MathConstants<double>::pi * toneFrequency / clickRate);
// A switch that fades adds a small fraction of the tone's step; one that jumps adds many of them.
constexpr double largestStepRatio = 1.5;

class ToneThroughModeChanges
{
public:
    ToneThroughModeChanges()
    {
        prepareLikeAHost (*processor, clickRate, clickBlock);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void play (double seconds)
    {
        juce::AudioBuffer<double> buffer (2, clickBlock);
        juce::MidiBuffer midi;
        for (int done = 0; done < (int) (seconds * clickRate); done += clickBlock)
        {
            buffer.clear();
            for (int i = 0; i < clickBlock; ++i)
                buffer.setSample (0, i, toneLevel * std::sin (2.0 * juce::MathConstants<double>::pi * toneFrequency * (elapsed + i) / clickRate));
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                output[(size_t) ch].insert (output[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + clickBlock);
            elapsed += clickBlock;
        }
    }

    // The largest step of either channel from sample `from` on, in steps of the tone.
    double largestStepFrom (double seconds) const
    {
        double largest = 0.0;
        for (const auto& channel : output)
            for (size_t n = (size_t) (seconds * clickRate) + 1; n < channel.size(); ++n)
                largest = std::max (largest, std::abs (channel[n] - channel[n - 1]));
        return largest / toneStep;
    }

    double now() const { return elapsed / clickRate; }

private:
    std::unique_ptr<PluginProcessor> processor = makeProcessor();
    std::vector<double> output[2];
    int elapsed = 0;
};
} // namespace

TEST (ModeSwitchClick, EveryModeChangeWhileATonePlaysStaysWithinOneAndAHalfStepsOfTheTone)
{
    const ScopedDefaultEcoMode fullOversampling (0);
    const std::pair<float, float> changes[] { { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 0.0f, 2.0f },
                                              { 2.0f, 0.0f }, { 1.0f, 2.0f }, { 2.0f, 1.0f } };

    for (const auto& [from, to] : changes)
    {
        SCOPED_TRACE (juce::String ("Mode ") + juce::String (from) + " to " + juce::String (to));
        ToneThroughModeChanges host;
        host.set ("midside", from);
        host.play (0.3); // the start-up fade and the filters have settled
        const double change = host.now();
        host.set ("midside", to);
        host.play (0.2);
        EXPECT_LE (host.largestStepFrom (change - 0.01), largestStepRatio);
    }
}
