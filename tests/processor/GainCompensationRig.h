#pragma once

#include "support/ProcessorFactory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// A processor at 48 kHz without oversampling fed with loud noise in host blocks, with a clock the
// test moves by hand, so that gain compensation can be driven to every state.
class GainCompensationRig
{
    ScopedDefaultEcoMode eco { 2 };

public:
    static constexpr double rate = 48000.0;
    static constexpr int block = 480;

    explicit GainCompensationRig (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Standalone)
        : processor (makeProcessor (wrapper))
    {
        processor->setGccClock ([this] { return nowMs; });
        set ("qv_q19_vslmtr_btn", 0.0f);
    }

    void prepare() { prepareLikeAHost (*processor, rate, block); }

    void set (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float get (const char* id) const { return processor->getValueTreeState().getRawParameterValue (id)->load(); }

    // Processes n samples of uniform noise with the given peak through the processor in place.
    void feed (int n, double peak = 0.5)
    {
        juce::AudioBuffer<double> buffer (2, block);
        juce::MidiBuffer midi;
        for (int done = 0; done < n; done += block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, peak * (2.0 * noise.nextDouble() - 1.0));
            processor->processBlock (buffer, midi);
        }
    }

    // Feeds noise until the loudness statistics are ready; false when they never become so in 5 s.
    bool feedUntilReady()
    {
        for (int n = 0; n < (int) (5.0 * rate); n += block)
        {
            if (processor->readLoudnessStats().state == LoudnessStats::ready)
                return true;
            feed (block);
        }
        return false;
    }

    void tick() { processor->timerCallback (PluginProcessor::processorTimerId); }

    std::unique_ptr<PluginProcessor> processor;
    double nowMs = 1000.0;

private:
    juce::Random noise { 19 };
};
