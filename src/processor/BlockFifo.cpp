/*
 * Passes whole audio blocks from one writer to one reader without a lock. Positions count samples
 * upwards without wrapping, and their remainder by the capacity gives the place in the storage.
 * The writer fills samples and slot first and then raises writeIndex; the reader hands both back
 * through finishRead.
 */
#include "processor/BlockFifo.h"

void BlockFifo::prepare (int numChannels, int newCapacity)
{
    numChannels = std::max (1, numChannels);
    capacity = std::max (0, newCapacity);
    if (storage.getNumChannels() != numChannels || storage.getNumSamples() != capacity)
        storage.setSize (numChannels, capacity);
    storage.clear();

    slots.assign ((size_t) numSlots, Slot {});
    writePosition = 0;
    consumedPosition.store (0);
    writeIndex.store (0);
    readIndex.store (0);
}

void BlockFifo::release()
{
    storage = {};
    // Swapping with an empty vector gives the memory back, which clear would not. With the
    // capacity at 0, write refuses every block until the next prepare.
    std::vector<Slot>().swap (slots);
    capacity = 0;
    writePosition = 0;
    consumedPosition.store (0);
    writeIndex.store (0);
    readIndex.store (0);
}

template <typename Sample>
bool BlockFifo::write (const juce::AudioBuffer<Sample>& block, bool bypassed,
                       const juce::Optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    const int n = block.getNumSamples();
    const int written = writeIndex.load();
    if (capacity <= 0 || n > capacity || written - readIndex.load() >= numSlots || slots.size() != (size_t) numSlots)
        return false;

    juce::int64 start = writePosition;
    // A block that would cross the end skips to the start of the next lap. With capacity 1000,
    // position 900 and 200 samples, start becomes 1000 and the offset 0.
    if (start % capacity + n > capacity)
        start = (start / capacity + 1) * capacity;

    // Skipped samples count as used: in that example the block ends at 1200, so it fits only once
    // the reader has consumed up to 200.
    if (start + n - consumedPosition.load() > capacity)
        return false;

    const int offset = (int) (start % capacity);
    const int channels = std::min (storage.getNumChannels(), block.getNumChannels());

    auto& slot = slots[(size_t) (written % numSlots)];
    slot.start = offset;
    slot.numSamples = n;
    slot.numChannels = channels;
    slot.endPosition = start + n;
    slot.bypassed = bypassed;
    slot.position = position;

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* source = block.getReadPointer (ch);
        auto* destination = storage.getWritePointer (ch, offset);
        for (int i = 0; i < n; ++i)
            destination[i] = (double) source[i];
    }

    writePosition = start + n;
    // Stored last, so a reader that sees the new index finds the slot and its samples complete.
    writeIndex.store (written + 1);
    return true;
}

void BlockFifo::finishRead() noexcept
{
    const int index = readIndex.load();
    // Read before readIndex moves on, since from then on the writer may reuse this slot.
    consumedPosition.store (slots[(size_t) (index % numSlots)].endPosition);
    readIndex.store (index + 1);
}

template bool BlockFifo::write<float> (const juce::AudioBuffer<float>&, bool,
                                       const juce::Optional<juce::AudioPlayHead::PositionInfo>&) noexcept;
template bool BlockFifo::write<double> (const juce::AudioBuffer<double>&, bool,
                                        const juce::Optional<juce::AudioPlayHead::PositionInfo>&) noexcept;
