/*
 * Converts stereo buffers to mid or side signals and back, sample by sample and in place. Encoding
 * and isolation hand a small per-pair operation to one shared loop, while decoding reads two
 * separate buffers; both routes first test whether the runs overlap and choose between a
 * vectorisable and a plain loop. Each encoder overwrites both channels, so a caller that needs mid
 * and side must encode separate copies of the input before decoding them.
 */
#include "dsp/core/MidSide.h"

namespace
{
// True when the two runs of n samples share none; runs that merely touch count as apart, so with n
// = 64, b == a + 64 passes and b == a + 63 does not.
bool apart (const double* a, const double* b, int n) noexcept
{
    return a + n <= b || b + n <= a;
}

// Each op reads both samples of a pair before it writes, so the loops stay correct when the
// runs share memory; only runs that share none take the restrict-qualified, vectorised loop.
template <typename PairOp>
void pairsApart (double* __restrict left, double* __restrict right, int n, PairOp op) noexcept
{
    for (int i = 0; i < n; ++i)
        op (left[i], right[i]);
}

template <typename PairOp>
void forEachPair (juce::AudioBuffer<double>& buffer, PairOp op) noexcept
{
    if (buffer.getNumChannels() < 2)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const int n = buffer.getNumSamples();

    if (apart (left, right, n))
    {
        pairsApart (left, right, n, op);
        return;
    }

    for (int i = 0; i < n; ++i)
        op (left[i], right[i]);
}

// The inputs arrive by value, so writing left cannot disturb the mid that right still needs when
// both occupy the same memory. Mid 0.5 and side 0.3 give 0.8 and 0.2.
void decodeSample (double mid, double side, double& left, double& right) noexcept
{
    left = mid + side;
    right = mid - side;
}

void decodeApart (const double* __restrict mid, const double* __restrict side,
                  double* __restrict left, double* __restrict right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        decodeSample (mid[i], side[i], left[i], right[i]);
}
} // namespace

void encodeMid (juce::AudioBuffer<double>& buffer) noexcept
{
    forEachPair (buffer, [] (double& left, double& right)
    {
        const double mid = (left + right) * 0.5;
        left = mid;
        right = mid;
    });
}

void encodeSide (juce::AudioBuffer<double>& buffer) noexcept
{
    forEachPair (buffer, [] (double& left, double& right)
    {
        const double side = (left - right) * 0.5;
        left = side;
        right = side;
    });
}

void decodeMidSide (const juce::AudioBuffer<double>& mid, const juce::AudioBuffer<double>& side,
                    juce::AudioBuffer<double>& out) noexcept
{
    if (out.getNumChannels() < 2 || mid.getNumChannels() < 1 || side.getNumChannels() < 1)
        return;

    // The shortest buffer sets the length; samples of out beyond it keep their old content.
    const int n = std::min ({ out.getNumSamples(), mid.getNumSamples(), side.getNumSamples() });
    const auto* m = mid.getReadPointer (0);
    const auto* s = side.getReadPointer (0);
    auto* left = out.getWritePointer (0);
    auto* right = out.getWritePointer (1);

    // Overlap between m and s is not tested because both are only read; what matters is that no
    // written run touches another run.
    if (apart (left, right, n) && apart (left, m, n) && apart (left, s, n) && apart (right, m, n) && apart (right, s, n))
    {
        decodeApart (m, s, left, right, n);
        return;
    }

    for (int i = 0; i < n; ++i)
        decodeSample (m[i], s[i], left[i], right[i]);
}

void isolateMidSide (juce::AudioBuffer<double>& buffer, int modeInUse) noexcept
{
    if (modeInUse == 1)
    {
        forEachPair (buffer, [] (double& left, double& right)
        {
            const double mid = (left + right) / 2;
            left = mid;
            right = mid;
        });
    }
    else if (modeInUse == 2)
    {
        forEachPair (buffer, [] (double& left, double& right)
        {
            const double side = (left - right) / 2;
            left = side;
            // The opposite sign keeps the result pure side: 0.8 and 0.2 become 0.3 and -0.3, whose
            // sum is zero.
            right = -side;
        });
    }
}
