/*
 * Wraps the half-band oversampler so that a trip up and down takes a whole number of base-rate
 * samples. prepare picks the factor, reads the filters' latency and sizes two sets of delay rows:
 * one at the high rate that rounds the latency up, one at the base rate for the eco padding.
 * upsample primes once, filters and applies the high-rate delay; downsample filters back and
 * applies the padding. delayToMatch uses the same padding rows as downsample, so one block takes
 * one of the two routes, not both.
 */
#include "dsp/oversampling/OversamplerStage.h"

#include <cmath>
#include <cstring>

namespace
{
// Delays the block by delayLength samples through rows that hold the delayLength samples before
// it followed by room for the samples passing through. A block at least as long as the delay moves
// in place, its last samples kept for the next; a shorter one passes through the rows in pieces.
void delayThrough (juce::dsp::AudioBlock<double>& block, juce::AudioBuffer<double>& rows, int delayLength) noexcept
{
    const auto channels = std::min ((int) block.getNumChannels(), rows.getNumChannels());
    const auto numSamples = (int) block.getNumSamples();
    const auto room = rows.getNumSamples() - delayLength;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* row = rows.getWritePointer (ch);

        // This way needs room for a second delayLength samples in the row, because the block's
        // tail is parked there.
        if (numSamples >= delayLength && room >= delayLength)
        {
            auto* samples = block.getChannelPointer ((size_t) ch);
            // The tail is saved before the shift overwrites it. With a delay of 2, row p q and
            // block a b c d e, the row parks d e, the block becomes p q a b c, and d e moves to
            // the front of the row.
            std::copy (samples + numSamples - delayLength, samples + numSamples, row + delayLength);
            std::memmove (samples + delayLength, samples, (size_t) (numSamples - delayLength) * sizeof (double));
            std::copy (row, row + delayLength, samples);
            std::copy (row + delayLength, row + 2 * delayLength, row);
            continue;
        }

        // With a delay of 4, room 3 and 5 samples, the pieces are 3 and 2 long. Each enters behind
        // the history while the oldest samples leave from the front.
        for (int start = 0; start < numSamples; start += room)
        {
            auto* samples = block.getChannelPointer ((size_t) ch) + start;
            const auto length = std::min (room, numSamples - start);
            std::copy (samples, samples + length, row + delayLength);
            std::copy (row, row + length, samples);
            std::memmove (row, row + length, (size_t) delayLength * sizeof (double));
        }
    }
}

juce::dsp::AudioBlock<double> firstChannels (juce::dsp::AudioBlock<double> block, int maximumChannels) noexcept
{
    return block.getSubsetChannelBlock (0, std::min (block.getNumChannels(), (size_t) maximumChannels));
}
} // namespace

int OversamplerStage::automaticFactor (double sampleRate) noexcept
{
    // 44100 and 48000 give 4, 88200 and 96000 give 2, and 176400 gives 1.
    if (sampleRate < 88200.0)
        return 4;
    return sampleRate <= 96000.0 ? 2 : 1;
}

int OversamplerStage::factorFor (double sampleRate, int mode) noexcept
{
    if (mode == 2)
        return 1;

    const auto automatic = automaticFactor (sampleRate);

    // Half of 4 is 2; 2 and 1 both end at 1, as the integer half of 1 would be 0.
    if (mode == 1)
        return automatic / 2 > 1 ? automatic / 2 : 1;

    return automatic;
}

int OversamplerStage::latencyFor (double sampleRate, int mode, bool noPad)
{
    // Prepares a throwaway stage, which allocates, so this is not for the audio thread. The block
    // size and channel count passed here don't affect the latency.
    OversamplerStage stage;
    stage.prepare (sampleRate, 512, 2, mode, noPad);
    return stage.getLatency();
}

std::unique_ptr<HalfBandOversampler> OversamplerStage::makeOversampling (int channels, int oversamplingFactor)
{
    // The highest set bit is the number of doublings: bit 1 for a factor of 2, bit 2 for 4.
    const auto numStages = (size_t) juce::findHighestSetBit ((juce::uint32) oversamplingFactor);
    return std::make_unique<HalfBandOversampler> ((size_t) channels, numStages);
}

// The tolerance keeps a latency that is whole up to rounding from gaining a sample.
int OversamplerStage::wholeSamples (double samples) noexcept
{
    return (int) std::ceil (samples - 1e-9);
}

void OversamplerStage::prepare (double sampleRate, int newBlockSize, int newNumChannels, int newMode, bool noPad)
{
    mode = newMode;
    factor = factorFor (sampleRate, mode);
    numChannels = std::max (1, newNumChannels);
    blockSize = std::max (1, newBlockSize);
    oversampledRate = factor * sampleRate;

    oversampling.reset();
    latency = 0;
    fractionalDelayLength = 0;
    rawLatency = 0.0;

    if (factor > 1)
    {
        oversampling = makeOversampling (numChannels, factor);
        oversampling->initProcessing ((size_t) blockSize);
        rawLatency = oversampling->getLatencyInSamples();
        latency = wholeSamples (rawLatency);
        // A raw latency of 10.25 at factor 4 is rounded up to 11, and the missing 0.75 becomes 3
        // samples at the high rate.
        fractionalDelayLength = (int) std::lround ((latency - rawLatency) * factor);
    }

    extraLatency = 0;
    const auto automatic = automaticFactor (sampleRate);

    // At 96000 mode 1 runs at factor 1 where the automatic factor is 2, so the padding is the
    // whole latency of the factor 2 filters. At 176400 both factors are 1 and nothing is padded.
    if (mode == 1 && ! noPad && factor < automatic)
    {
        // One channel is enough, since the latency depends on the filter designs alone.
        const auto automaticLatency = makeOversampling (1, automatic)->getLatencyInSamples();
        extraLatency = std::max (0, wholeSamples (automaticLatency) - latency);
        latency += extraLatency;
    }

    // These rows run at the high rate, so a full block needs blockSize * factor samples behind the
    // history; the padding rows below run at the base rate.
    fractionalDelayStorage.setSize (numChannels, fractionalDelayLength + blockSize * factor);
    extraLatencyStorage.setSize (numChannels, extraLatency + blockSize);
    primingChunk.setSize (numChannels, std::min (blockSize, primingLength));
    reset();
}

void OversamplerStage::reset() noexcept
{
    if (oversampling != nullptr)
        oversampling->reset();

    fractionalDelayStorage.clear();
    extraLatencyStorage.clear();
    primePending = true;
    firstBlock = true;
}

juce::dsp::AudioBlock<double> OversamplerStage::upsample (juce::dsp::AudioBlock<double> input) noexcept
{
    if (factor == 1)
        return input;

    jassert ((int) input.getNumSamples() <= blockSize);
    const auto usable = firstChannels (input, numChannels);

    // An empty block has no first sample to prime with, so it leaves the priming to the next one.
    if (primePending && usable.getNumSamples() > 0)
    {
        // Cleared even with priming off, so switching it on mid-stream has no effect until the
        // next reset.
        primePending = false;

        if (primingEnabled)
            prime (usable);
    }

    auto oversampled = oversampling->processSamplesUp (usable);
    delayFraction (oversampled);
    return oversampled;
}

// Runs a constant signal at each channel's first sample through the whole path, so the filters
// and the fractional delay hold its steady state when the real signal arrives.
void OversamplerStage::prime (const juce::dsp::AudioBlock<double>& input) noexcept
{
    const auto chunkLength = std::min (blockSize, primingLength);
    const auto channels = input.getNumChannels();

    // A block size of 100 gives chunks of 100, 100 and 56.
    for (int done = 0; done < primingLength; done += chunkLength)
    {
        const auto length = std::min (chunkLength, primingLength - done);
        auto chunk = juce::dsp::AudioBlock<double> (primingChunk).getSubsetChannelBlock (0, channels).getSubBlock (0, (size_t) length);

        // Refilled on each pass, because processSamplesDown writes its result over the chunk.
        for (size_t ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (chunk.getChannelPointer (ch), input.getSample ((int) ch, 0), length);

        delayFraction (oversampling->processSamplesUp (chunk));
        oversampling->processSamplesDown (chunk);
    }
}

void OversamplerStage::downsample (juce::dsp::AudioBlock<double> output) noexcept
{
    if (oversampling != nullptr)
    {
        jassert ((int) output.getNumSamples() <= blockSize);
        auto usable = firstChannels (output, numChannels);
        oversampling->processSamplesDown (usable);
    }

    // Runs at factor 1 too, where the padding may be the only latency.
    delayToMatch (output);
}

void OversamplerStage::delayFraction (juce::dsp::AudioBlock<double> block) noexcept
{
    if (fractionalDelayLength > 0)
        delayThrough (block, fractionalDelayStorage, fractionalDelayLength);
}

void OversamplerStage::delayToMatch (juce::dsp::AudioBlock<double> block) noexcept
{
    // An empty block leaves firstBlock set, as it has no sample to fill the padding with.
    if (extraLatency <= 0 || block.getNumSamples() == 0)
        return;

    // Filled with the first sample, the padding starts at the signal's level instead of at 0.
    if (firstBlock)
    {
        firstBlock = false;
        const auto channels = std::min ((int) block.getNumChannels(), numChannels);

        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (extraLatencyStorage.getWritePointer (ch), block.getSample (ch, 0), extraLatency);
    }

    delayThrough (block, extraLatencyStorage, extraLatency);
}
