#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Stands in for a host: counts the times a processor said that state outside its parameters
// changed, while it listens.
class HostChangeCounter : public juce::AudioProcessorListener
{
public:
    explicit HostChangeCounter (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~HostChangeCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        changes += details.nonParameterStateChanged ? 1 : 0;
    }

    int changes = 0;

private:
    juce::AudioProcessor& processor;
};
