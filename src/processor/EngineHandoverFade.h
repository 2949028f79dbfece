#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class Engine;

// The crossfade from a replaced engine's output to its successor's over the stage-switch time,
// 20 ms of the host's rate: an engine of another latency switched in at once would jump the output
// in time. The outgoing engine goes on processing the input of those 20 ms, and its output is mixed
// into the new engine's sample by sample. Audio thread, except prepare and stop.
class EngineHandoverFade
{
public:
    // While no audio is processed: room for 20 ms of the fade at the rate.
    void prepare (double sampleRate, int numChannels);

    // At the install (audio thread): fades the outgoing engine out over the next 20 ms of blocks. The
    // engine must stay alive while isActive().
    void start (Engine& outgoing) noexcept;

    // Runs the outgoing engine on the part of the block's input inside the fade; called before the
    // current engine processes the block in place.
    template <typename Sample>
    void processOutgoing (const juce::AudioBuffer<Sample>& input, juce::MidiBuffer& midi, bool bypassed) noexcept;
    // Mixes the outgoing engine's output into the block the current engine has processed.
    template <typename Sample>
    void mixInto (juce::AudioBuffer<Sample>& buffer) noexcept;

    // Any thread: the outgoing engine is still in use.
    bool isActive() const noexcept { return active.load(); }
    // Ends the fade at once; only while no block can be processed (the host's callback lock held).
    void stop() noexcept;

private:
    juce::AudioBuffer<double> outgoingOutput;
    Engine* outgoing = nullptr;
    int length = 1;
    int position = 0;        // samples of the fade done before the current block
    int samplesInBlock = 0;  // samples of the current block inside the fade
    std::atomic<bool> active { false }; // the audio thread sets and clears it; the timer reads it
};
