#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The most recent 16 ms of host input (before processing), kept as a ring per channel so a
// replacement engine can be pre-rolled on what the running one has just heard.
// Written on the audio thread; sized under the host's callback lock.
class InputHistory
{
public:
    static int lengthForRate (double sampleRate);

    // Sizes and clears the ring. Returns false when the size was already right (nothing changed).
    bool setSize (int numChannels, int length);
    void clear() noexcept;

    // Records the last min(n, length) samples of the block; channels beyond the block's record silence.
    template <typename Sample>
    void record (const juce::AudioBuffer<Sample>& block) noexcept;

    int getLength() const noexcept { return length; }
    int getWritePosition() const noexcept { return writePosition; }
    int getFillCount() const noexcept { return fillCount; }
    const juce::AudioBuffer<double>& getBuffer() const noexcept { return buffer; }

private:
    juce::AudioBuffer<double> buffer;
    int length = 0;
    int writePosition = 0;
    int fillCount = 0;
};
