/*
 * Sends one signal block by block through two oversamplers set up alike and compares what each
 * gives at the high rate and back at the base rate. runThrough does the work for these
 * comparisons: up, a change to the high-rate samples, then down into the same block, so an up call
 * is followed by its down call before the next block starts. Both sides need initProcessing first.
 * Further tests cover blocks with fewer channels than prepared, reset, and allocation while
 * processing.
 */
#include "dsp/FilterTestSupport.h"

#include "dsp/oversampling/HalfBandOversampler.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// HalfBandOversampler against juce::dsp::Oversampling<double> with the equiripple half-band at
// maximum quality, the oversampling the engine used before: the same latency and the same signal
// through every factor the engine runs (2 and 4), any channel count and any run of block sizes.
namespace
{
using Instructions = HalfBandOversampler::Instructions;
using JuceOversampling = juce::dsp::Oversampling<double>;

// A share of the reference's peak, not an absolute error: with a peak of 0.8, a difference of
// 4e-13 counts as 5e-13 and passes.
constexpr double tolerance = 1e-12;
// Upper bound for the block runs below, since initProcessing is told to expect no more than this
// many samples at a time.
constexpr int preparedBlock = 256;
// Not a multiple of 256, so that run ends on a short block of 184 samples.
constexpr int signalLength = 3000;

enum class Signal { noise, impulses };

struct Case
{
    // An exponent: the factor is 1 << numStages, so 2 stages mean 4.
    int numStages;
    int numChannels;
    std::vector<int> blockSizes; // repeated until the signal ends
    Signal signal;
    Instructions instructions;
};

// GoogleTest accepts only letters, digits and underscores here and needs distinct names, so every
// field goes in. Two stages, one channel, blocks of 37, noise and baseline give
// factor4_1ch_blocks_37_noise_sse2.
std::string nameOf (const testing::TestParamInfo<Case>& info)
{
    const auto& c = info.param;
    std::string sizes;
    for (auto size : c.blockSizes)
        sizes += "_" + std::to_string (size);
    return "factor" + std::to_string (1 << c.numStages) + "_" + std::to_string (c.numChannels) + "ch_blocks" + sizes
           + (c.signal == Signal::noise ? "_noise" : "_impulses") + (c.instructions == Instructions::baseline ? "_sse2" : "_fastest");
}

std::vector<Case> everyCase()
{
    // The last run mixes odd sizes, the full prepared size and an empty block, which must not
    // disturb the signal around it. A run of zeros alone would keep runThrough looping for ever.
    const std::vector<std::vector<int>> blockRuns { { preparedBlock }, { 1 }, { 37 }, { 255 }, { 100, 37, 1, 64, 256, 0, 3 } };
    std::vector<Case> cases;
    // 2 stage counts, 3 channel counts, 5 runs, 2 signals and 2 instruction settings make 120
    // cases.
    for (int numStages : { 1, 2 })
        for (int numChannels : { 1, 2, 3 })
            for (const auto& blocks : blockRuns)
                for (auto signal : { Signal::noise, Signal::impulses })
                    for (auto instructions : { Instructions::fastest, Instructions::baseline })
                        cases.push_back ({ numStages, numChannels, blocks, signal, instructions });
    return cases;
}

// Independent noise in each channel, or impulses of different heights at places that differ per channel.
juce::AudioBuffer<double> makeSignal (Signal signal, int numChannels)
{
    juce::AudioBuffer<double> buffer (numChannels, signalLength);
    // AudioBuffer does not zero its memory, and the impulses write only a few samples.
    buffer.clear();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (signal == Signal::noise)
        {
            // A seed per channel; with a shared one, swapped channels would go unnoticed.
            const auto noise = FilterTestSupport::whiteNoise (signalLength, 7u + (unsigned) ch);
            buffer.copyFrom (ch, 0, noise.data(), signalLength);
            continue;
        }
        // The gap grows by 31 each time, so impulses meet the blocks at changing offsets: channel
        // 0 has them at 3, 400, 828, 1287 and so on, channel 1 starts at 20.
        for (int at = 3 + 17 * ch, k = 0; at < signalLength; at += 397 + 31 * k, ++k)
            buffer.setSample (ch, at, k % 2 == 0 ? 1.0 : -0.37);
    }
    return buffer;
}

// What each oversampler produced: the oversampled signal as it came up, and the base-rate signal
// after a nonlinearity at the high rate, which gives the downsampling filters aliasing to remove.
struct Outputs
{
    std::vector<std::vector<double>> up, down;
};

// Takes the buffer by value because the blocks are processed in place: the caller's signal stays
// intact for the other oversampler.
template <typename Oversampler>
Outputs runThrough (Oversampler& oversampler, juce::AudioBuffer<double> buffer, const std::vector<int>& blockSizes)
{
    const auto numChannels = (size_t) buffer.getNumChannels();
    Outputs outputs { std::vector<std::vector<double>> (numChannels), std::vector<std::vector<double>> (numChannels) };
    juce::dsp::AudioBlock<double> whole (buffer);

    // b counts blocks, empty ones too, so the run moves on even when start does not.
    for (int start = 0, b = 0; start < buffer.getNumSamples(); ++b)
    {
        const auto length = std::min (blockSizes[(size_t) b % blockSizes.size()], buffer.getNumSamples() - start);
        auto block = whole.getSubBlock ((size_t) start, (size_t) length);
        auto oversampled = oversampler.processSamplesUp (block);

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto* samples = oversampled.getChannelPointer (ch);
            for (size_t i = 0; i < oversampled.getNumSamples(); ++i)
            {
                // Recorded before the next line overwrites it. processSamplesDown is given no
                // high-rate block, so the change has to be made in the memory that
                // processSamplesUp returned.
                outputs.up[ch].push_back (samples[i]);
                samples[i] = samples[i] * std::abs (samples[i]);
            }
        }

        oversampler.processSamplesDown (block);
        for (size_t ch = 0; ch < numChannels; ++ch)
            outputs.down[ch].insert (outputs.down[ch].end(), block.getChannelPointer (ch), block.getChannelPointer (ch) + length);
        start += length;
    }
    return outputs;
}

// The largest difference relative to the reference's peak.
double relativeDifference (const std::vector<double>& ours, const std::vector<double>& reference)
{
    // Dividing by the peak instead of by each sample keeps values near zero from inflating the
    // result. ours must be at least as long as reference, and an all-zero reference gives 0/0, a
    // NaN that fails EXPECT_LE.
    double peak = 0.0, difference = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        peak = std::max (peak, std::abs (reference[i]));
        difference = std::max (difference, std::abs (ours[i] - reference[i]));
    }
    return difference / peak;
}

// JUCE takes the exponent of the factor as its second argument. The final false leaves out the
// fractional delay that would round the latency up to a whole number, so the latency of the
// filters alone is compared.
JuceOversampling juceOversampling (int numChannels, int numStages)
{
    return JuceOversampling ((size_t) numChannels, (size_t) numStages, JuceOversampling::filterHalfBandFIREquiripple, true, false);
}

class HalfBandOversamplerMatchesJuce : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (HalfBandOversamplerMatchesJuce, LatencyAndSignalUpAndDown)
{
    const auto& c = GetParam();
    HalfBandOversampler ours ((size_t) c.numChannels, (size_t) c.numStages, c.instructions);
    auto reference = juceOversampling (c.numChannels, c.numStages);
    ours.initProcessing (preparedBlock);
    reference.initProcessing (preparedBlock);

    EXPECT_EQ (ours.getLatencyInSamples(), reference.getLatencyInSamples());
    EXPECT_EQ (ours.getOversamplingFactor(), reference.getOversamplingFactor());

    const auto signal = makeSignal (c.signal, c.numChannels);
    const auto expected = runThrough (reference, signal, c.blockSizes);
    const auto actual = runThrough (ours, signal, c.blockSizes);

    for (size_t ch = 0; ch < (size_t) c.numChannels; ++ch)
    {
        // Fatal on a mismatch, because relativeDifference indexes the first vector by the length
        // of the second.
        ASSERT_EQ (actual.up[ch].size(), expected.up[ch].size());
        EXPECT_LE (relativeDifference (actual.up[ch], expected.up[ch]), tolerance) << "upsampled, channel " << ch;
        EXPECT_LE (relativeDifference (actual.down[ch], expected.down[ch]), tolerance) << "downsampled, channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (FactorsChannelsBlocksAndSignals, HalfBandOversamplerMatchesJuce, testing::ValuesIn (everyCase()), nameOf);

TEST (HalfBandOversampler, FewerChannelsThanPreparedLeaveTheOthersAlone)
{
    for (int numStages : { 1, 2 })
    {
        HalfBandOversampler ours (2, (size_t) numStages);
        auto reference = juceOversampling (2, numStages);
        ours.initProcessing (preparedBlock);
        reference.initProcessing (preparedBlock);

        const auto stereo = makeSignal (Signal::noise, 2);
        // runThrough takes its channel count from the buffer, so both oversamplers, prepared for
        // two channels, are handed blocks of one.
        juce::AudioBuffer<double> mono (1, signalLength);
        mono.copyFrom (0, 0, stereo, 0, 0, signalLength);

        const auto expected = runThrough (reference, mono, { 64 });
        const auto actual = runThrough (ours, mono, { 64 });
        EXPECT_LE (relativeDifference (actual.down[0], expected.down[0]), tolerance) << "factor " << (1 << numStages);
    }
}

TEST (HalfBandOversampler, ResetForgetsEverySignalBeforeIt)
{
    for (int numStages : { 1, 2 })
    {
        HalfBandOversampler used (2, (size_t) numStages), fresh (2, (size_t) numStages);
        used.initProcessing (preparedBlock);
        fresh.initProcessing (preparedBlock);

        // Noise up to the last sample, so filter state left over from it would show in the silence
        // before and between the impulses.
        runThrough (used, makeSignal (Signal::noise, 2), { 100 });
        used.reset();

        const auto impulses = makeSignal (Signal::impulses, 2);
        const auto afterReset = runThrough (used, impulses, { 100 });
        const auto fromNew = runThrough (fresh, impulses, { 100 });
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // Exact equality, without the tolerance: the same code on the same input from the same
            // cleared state has to give the same values.
            EXPECT_EQ (afterReset.up[ch], fromNew.up[ch]) << "factor " << (1 << numStages) << ", channel " << ch;
            EXPECT_EQ (afterReset.down[ch], fromNew.down[ch]) << "factor " << (1 << numStages) << ", channel " << ch;
        }
    }
}

TEST (HalfBandOversampler, ProcessingAllocatesNothing)
{
    for (int numStages : { 1, 2 })
    {
        HalfBandOversampler oversampler (2, (size_t) numStages);
        oversampler.initProcessing (preparedBlock);
        auto buffer = makeSignal (Signal::noise, 2);
        auto block = juce::dsp::AudioBlock<double> (buffer).getSubBlock (0, preparedBlock);

        // Created after the oversampler and the buffer, whose own allocations are not the subject.
        // The first block after initProcessing is the one watched, so work put off until first use
        // would count too.
        AudioThreadGuard guard;
        oversampler.processSamplesUp (block).multiplyBy (0.5);
        oversampler.processSamplesDown (block);
        EXPECT_EQ (guard.allocations(), 0u) << "factor " << (1 << numStages);
        EXPECT_EQ (guard.locks(), 0u) << "factor " << (1 << numStages);
    }
}
