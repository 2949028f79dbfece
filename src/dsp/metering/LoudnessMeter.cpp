/*
 * Filters the signal block by block, sums its squares into a ring of sub-block slots and turns the
 * whole ring into one loudness figure each time a slot fills. process cuts a block into slices
 * that fit the working buffer, processSlice filters them and spreads their energy over the slots,
 * and completeSubBlock stores the new figure and recycles the oldest slot. prepare sets the sizes
 * all of this depends on and reallocates the ring, so it must not overlap process.
 */
#include "dsp/metering/LoudnessMeter.h"

#include <cmath>
#include <numeric>

namespace
{
// The BS.1770 stages as published for 48 kHz.
const SecondOrderIIRFilter::Coefficients preFilterAt48k { 1.53512485958697, -2.69169618940638, 1.19839281085285,
                                                          -1.69065929318241, 0.73248077421585 };
const SecondOrderIIRFilter::Coefficients rlbFilterAt48k { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };

constexpr int windowSeconds = 6;
constexpr double loudnessOffset = -0.691;
// The surround channels of a 5-channel layout count 1.5 dB louder.
constexpr double surroundWeight = 1.41;
} // namespace

LoudnessMeter::LoudnessMeter()
    : preFilter (preFilterAt48k), rlbFilter (rlbFilterAt48k)
{
    prepare ({ 44100.0, 512, 2 });
}

// Looks for a count that divides the sample rate, so that a sub-block is a whole number of
// samples. 44100 takes 20 at once; 22050 is not a multiple of 20 and takes 30, or 735 samples
// each. No multiple of 10 divides the odd 11025, which falls through to 10.
int LoudnessMeter::subBlocksPerSecond (double sampleRate) noexcept
{
    const int rate = (int) sampleRate;
    if (rate % 20 == 0)
        return 20;

    for (int candidate = 30; candidate <= sampleRate / 2.0; candidate += 10)
        if (rate % candidate == 0)
            return candidate;

    return 10;
}

void LoudnessMeter::prepare (const juce::dsp::ProcessSpec& spec)
{
    numChannels = (int) spec.numChannels;
    workingBuffer.setSize (numChannels, std::max (1, (int) spec.sampleRate));
    preFilter.prepare (spec.sampleRate, numChannels);
    rlbFilter.prepare (spec.sampleRate, numChannels);

    const int perSecond = subBlocksPerSecond (spec.sampleRate);
    ringLength = windowSeconds * perSecond;
    subBlockLength = std::max (1, (int) (spec.sampleRate / perSecond));
    // Built from the truncated sub-block length, so the mean divides by the samples the ring
    // really holds: at 44100 Hz, 120 slots of 2205 make 264600.
    windowLength = ringLength * subBlockLength;

    currentSlot = 0;
    accumulated = 0;
    ring.assign ((size_t) numChannels, std::vector<double> ((size_t) ringLength, 0.0));
    meanSquares.assign ((size_t) numChannels, 0.0);
    channelWeights.resize ((size_t) numChannels);
    for (size_t c = 0; c < channelWeights.size(); ++c)
        channelWeights[c] = c == 3 || c == 4 ? surroundWeight : 1.0;

    shortTermLoudness.store (nothingMeasured);
}

void LoudnessMeter::process (const juce::AudioBuffer<double>& block) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const int capacity = workingBuffer.getNumSamples();

    for (int start = 0; start < block.getNumSamples(); start += capacity)
        processSlice (block, start, std::min (capacity, block.getNumSamples() - start));
}

void LoudnessMeter::processSlice (const juce::AudioBuffer<double>& block, int start, int length) noexcept
{
    const int channels = std::min (block.getNumChannels(), numChannels);
    for (int c = 0; c < channels; ++c)
        workingBuffer.copyFrom (c, 0, block, c, start, length);

    const auto weighted = juce::dsp::AudioBlock<double> (workingBuffer).getSubsetChannelBlock (0, (size_t) channels)
                                                                          .getSubBlock (0, (size_t) length);
    preFilter.process (weighted);
    rlbFilter.process (weighted);

    for (int i = 0; i < length;)
    {
        // Stops at the end of the slice or of the sub-block, whichever comes first; accumulated
        // carries a part-filled slot over to the next slice or block.
        const int taken = std::min (length - i, subBlockLength - accumulated);
        for (int c = 0; c < channels; ++c)
        {
            const auto* samples = workingBuffer.getReadPointer (c, i);
            ring[(size_t) c][(size_t) currentSlot] += std::inner_product (samples, samples + taken, samples, 0.0);
        }

        i += taken;
        accumulated += taken;
        if (accumulated == subBlockLength)
            completeSubBlock();
    }
}

void LoudnessMeter::completeSubBlock() noexcept
{
    double weightedSum = 0.0;
    for (size_t c = 0; c < ring.size(); ++c)
    {
        // Slots not filled yet count as silence, so one second after prepare a steady signal reads
        // about 7.8 dB low, having a sixth of the window's energy.
        meanSquares[c] = std::accumulate (ring[c].begin(), ring[c].end(), 0.0) / windowLength;
        weightedSum += channelWeights[c] * meanSquares[c];
    }

    // The test keeps zero, and a NaN, away from the logarithm. A weighted sum of 0.5 gives -3.01 -
    // 0.691, about -3.70.
    const auto loudness = weightedSum > 0.0 ? std::max (10.0 * std::log10 (weightedSum) + loudnessOffset, (double) nothingMeasured)
                                            : (double) nothingMeasured;
    shortTermLoudness.store ((float) loudness);

    // The next slot holds the oldest sub-block, so it may be emptied only after the sums above
    // have counted it.
    currentSlot = (currentSlot + 1) % ringLength;
    for (auto& slots : ring)
        slots[(size_t) currentSlot] = 0.0;
    accumulated = 0;
}
