#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

// Carries the host blocks that arrive while a replacement engine catches up, from the audio thread
// (the one writer) to one reader at a time (the switch thread, then the thread that installs the
// engine). A block is stored whole, never split across the end of the ring, so every slot describes
// one contiguous piece of storage. No lock; prepare and release allocate and run on the switch
// thread only while nobody writes.
class BlockFifo
{
public:
    static constexpr int numSlots = 1024;

    struct Slot
    {
        int start = 0;
        int numSamples = 0;
        int numChannels = 0;
        juce::int64 endPosition = 0;
        bool bypassed = false;
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    };

    void prepare (int numChannels, int capacity);
    void release();

    // Audio thread. False, with nothing changed, when the block does not fit: longer than the
    // capacity, all slots in use, or the reader has not yet freed enough room.
    template <typename Sample>
    bool write (const juce::AudioBuffer<Sample>& block, bool bypassed,
                const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;

    // Reader side: the oldest unread block, then finishRead once it has been consumed.
    bool hasUnread() const noexcept { return readIndex.load() != writeIndex.load(); }
    const Slot& oldestUnread() const noexcept { return slots[(size_t) (readIndex.load() % numSlots)]; }
    void finishRead() noexcept;

    const juce::AudioBuffer<double>& getStorage() const noexcept { return storage; }
    int getCapacity() const noexcept { return capacity; }
    juce::int64 getWritePosition() const noexcept { return writePosition; }

private:
    int capacity = 0;
    juce::AudioBuffer<double> storage;
    std::vector<Slot> slots;
    juce::int64 writePosition = 0;               // audio thread only
    std::atomic<juce::int64> consumedPosition { 0 }; // reader stores, audio thread loads
    std::atomic<int> writeIndex { 0 };           // audio thread stores after the copy, reader loads
    std::atomic<int> readIndex { 0 };            // reader stores after consuming, audio thread loads
};
