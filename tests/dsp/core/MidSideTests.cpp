/*
 * Fixes the arithmetic of mid and side on stereo buffers: the mid is half the sum of the channels,
 * the side half of left minus right, and decoding gives mid plus side on the left and mid minus
 * side on the right. Encoding works in place and puts its result in both channels, so a test that
 * needs both parts encodes two copies. Isolating one part, one-channel buffers and channels that
 * share memory are covered too.
 */
#include "support/AudioThreadGuard.h"

#include "dsp/core/MidSide.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <random>

namespace
{
juce::AudioBuffer<double> stereo (std::initializer_list<double> left, std::initializer_list<double> right)
{
    // The length comes from left, so right must not be longer.
    juce::AudioBuffer<double> buffer (2, (int) left.size());
    std::copy (left.begin(), left.end(), buffer.getWritePointer (0));
    std::copy (right.begin(), right.end(), buffer.getWritePointer (1));
    return buffer;
}

juce::AudioBuffer<double> noise (int channels, int n, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    juce::AudioBuffer<double> buffer (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, uniform (generator));
    return buffer;
}

void expectSamples (const juce::AudioBuffer<double>& buffer, int channel, std::initializer_list<double> expected)
{
    int i = 0;
    for (double e : expected)
        EXPECT_EQ (buffer.getSample (channel, i++), e) << "channel " << channel << ", sample " << i - 1;
}
} // namespace

TEST (MidSideEncode, MidIsRoundedToSinglePrecisionAndSideKeepsDoublePrecision)
{
    auto mid = stereo ({ 0.1, 1.0, 0.75, 1.0 }, { 0.1, 0.5, -0.25, 1e-9 });
    auto side = mid;
    encodeMid (mid);
    encodeSide (side);

    // Mid stays in double precision, like everything else on the audio path.
    const double firstMid = 0.1;
    // In float the added 1e-9 would vanish, since the spacing just above 1 is about 1.2e-7, and
    // this would be 0.5.
    const double lastMid = (1.0 + 1e-9) / 2;
    for (int c : { 0, 1 })
    {
        expectSamples (mid, c, { firstMid, 0.75, 0.25, lastMid });
        expectSamples (side, c, { 0.0, 0.25, 0.5, (1.0 - 1e-9) / 2 });
    }
}

TEST (MidSideDecode, RebuildsLeftAndRightFromTheFirstChannelOfEachCopy)
{
    auto mid = stereo ({ 0.75, 0.25 }, { 99.0, 99.0 });
    // The 99s must have no effect: sample 1 gives 0.25 - 0.5 = -0.25 on the left and 0.25 + 0.5 =
    // 0.75 on the right.
    auto side = stereo ({ 0.25, -0.5 }, { -99.0, -99.0 });
    juce::AudioBuffer<double> out (2, 2);
    decodeMidSide (mid, side, out);

    expectSamples (out, 0, { 1.0, -0.25 });
    expectSamples (out, 1, { 0.5, 0.75 });
}

TEST (MidSideDecode, WritesCorrectlyIntoTheMidCopyItself)
{
    auto mid = stereo ({ 0.75, 0.25 }, { 0.75, 0.25 });
    auto side = stereo ({ 0.25, -0.5 }, { 0.25, -0.5 });
    // The output overwrites the mid being read, so both results of a sample need the old mid:
    // taking the right from the new left would give 1.0 - 0.25 = 0.75, not 0.5.
    decodeMidSide (mid, side, mid);

    expectSamples (mid, 0, { 1.0, -0.25 });
    expectSamples (mid, 1, { 0.5, 0.75 });
}

TEST (MidSideRoundTrip, ReturnsTheSignalToDoublePrecision)
{
    const auto input = noise (2, 4096, 7);
    auto mid = input;
    auto side = input;
    encodeMid (mid);
    encodeSide (side);
    juce::AudioBuffer<double> out (2, 4096);
    decodeMidSide (mid, side, out);

    for (int c : { 0, 1 })
        for (int i = 0; i < 4096; ++i)
        {
            // The error follows the louder channel: a quiet one is rebuilt from larger numbers and
            // cannot be held to its own magnitude.
            const double scale = std::max (std::abs (input.getSample (0, i)), std::abs (input.getSample (1, i)));
            ASSERT_LE (std::abs (out.getSample (c, i) - input.getSample (c, i)),
                       2.0 * std::numeric_limits<double>::epsilon() * scale) << c << " " << i;
        }

    // Signals whose sums are exact come back bit for bit.
    auto exact = stereo ({ 0.5, -0.375, 1e-3 }, { 0.25, 0.125, 1e-3 });
    auto exactMid = exact, exactSide = exact;
    encodeMid (exactMid);
    encodeSide (exactSide);
    decodeMidSide (exactMid, exactSide, exactMid);
    for (int c : { 0, 1 })
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (exactMid.getSample (c, i), exact.getSample (c, i));
}

TEST (MidSideIsolate, KeepsTheMidOrTheSideOfTheModeInUse)
{
    struct Case { int mode; double left, right, expectedLeft, expectedRight; };
    // Mode 1 puts the mid in both channels, mode 2 the side with its sign turned on the right:
    // 0.25 and 0.75 give a side of -0.25, so -0.25 and 0.25. Modes 0 and 3 change nothing.
    const Case cases[] = {
        { 0, 1.0, 0.0, 1.0, 0.0 },   { 1, 1.0, 0.0, 0.5, 0.5 },     { 2, 1.0, 0.0, 0.5, -0.5 },
        { 2, 0.25, 0.75, -0.25, 0.25 }, { 1, 0.1, 0.3, 0.2, 0.2 }, { 3, 0.25, 0.75, 0.25, 0.75 },
    };

    for (const auto& c : cases)
    {
        auto buffer = stereo ({ c.left }, { c.right });
        isolateMidSide (buffer, c.mode);
        EXPECT_EQ (buffer.getSample (0, 0), c.expectedLeft) << "mode " << c.mode;
        EXPECT_EQ (buffer.getSample (1, 0), c.expectedRight) << "mode " << c.mode;
    }
}

TEST (MidSideMono, EveryOperationLeavesAOneChannelBufferUnchanged)
{
    const auto original = noise (1, 64, 3);
    auto buffer = original;
    encodeMid (buffer);
    encodeSide (buffer);
    isolateMidSide (buffer, 1);
    isolateMidSide (buffer, 2);
    // Decoding these inputs would double the signal, so unchanged samples show that a single
    // channel is left alone.
    decodeMidSide (original, original, buffer);

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));
}

TEST (MidSideAliasing, ChannelsSharingOneRunGiveTheSameSignalInBoth)
{
    std::vector<double> samples { 0.5, -0.25, 0.1, 1.0 };
    // Both channels refer to the vector's memory, so left equals right: the mid is the signal
    // itself and the side is zero. encodeSide comes last because it wipes the samples.
    double* channels[] = { samples.data(), samples.data() };
    juce::AudioBuffer<double> shared (channels, 2, 4);

    isolateMidSide (shared, 1);
    EXPECT_EQ (samples, (std::vector<double> { 0.5, -0.25, 0.1, 1.0 }));
    encodeMid (shared);
    EXPECT_EQ (samples, (std::vector<double> { 0.5, -0.25, 0.1, 1.0 }));
    encodeSide (shared);
    EXPECT_EQ (samples, (std::vector<double> (4, 0.0)));
}

TEST (MidSideOperations, AllocateNothingAndTakeNoLock)
{
    auto buffer = noise (2, 512, 11);
    auto mid = buffer, side = buffer;

    // Made after the buffers and their copies, which allocate.
    const AudioThreadGuard guard;
    encodeMid (mid);
    encodeSide (side);
    decodeMidSide (mid, side, buffer);
    isolateMidSide (buffer, 1);
    isolateMidSide (buffer, 2);

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}
