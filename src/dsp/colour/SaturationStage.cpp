/*
 * Shapes a block in place with two shapers in series, the TX stage and then the asymmetric
 * saturator, both under the drive and makeup that the level follower derives from the dry input.
 * Stereo samples go through processPair, other layouts channel by channel, and a stereo block with
 * fixed amounts through processInPasses. On the way the peaks entering each shaper are collected,
 * and endBlock turns them into one activity figure. prepare has to run first, because it sizes the
 * gain buffers that set the length of a pass.
 */
#include "dsp/colour/SaturationStage.h"

#include "dsp/colour/CubicSaturate.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double smallestLowerShaperLevel = 0.000001;
}

SaturationAmounts SaturationAmounts::forControl (float control, bool enabled) noexcept
{
    if (! enabled)
        return {};

    // The upper range is only 0.5 wide, hence the factor 2: a control of 1.25 gives lower 1 and
    // upper 0.5, while 0.6 gives 0.6 and 0.
    return { std::min (control, 1.0f), control > 1.0f ? (control - 1.0f) * 2.0f : 0.0f };
}

SaturationStage::SaturationStage (T_517& tx, ActivityPeak& peak) noexcept
    : txStage (tx), activityPeak (peak)
{
}

void SaturationStage::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    txStage.prepare (spec);
    txStage.setShaperMode (T_517::cubicMode);
    txStage.setGains (1.0, 1.0);
    saturator.prepare (spec.sampleRate);
    follower.prepare (spec.sampleRate);
    // At least one entry is kept even for a block size of 0, because processInPasses advances by
    // this length and would never finish with a stride of 0.
    drives.assign (std::max ((size_t) 1, (size_t) spec.maximumBlockSize), 1.0);
    makeups.assign (drives.size(), 1.0);
}

void SaturationStage::reset() noexcept
{
    follower.reset();
    txStage.setGains (1.0, 1.0);
    saturator.snapToStoredAmount();
}

void SaturationStage::setAmounts (SaturationAmounts amounts) noexcept
{
    txStage.setAmount (amounts.lower);
    saturator.setTargetAmount (amounts.upper);
}

void SaturationStage::setChannelFactors (int channel, double drive, double makeup) noexcept
{
    // The channel indexes two-element arrays directly here, so it must be 0 or 1. The getters
    // differ: they map every channel other than 0 to the second entry.
    jassert (channel == 0 || channel == 1);
    driveFactors[(size_t) channel] = drive;
    makeupFactors[(size_t) channel] = makeup;
}

void SaturationStage::restoreFollower (const SaturationLevelFollower::Snapshot& snapshot) noexcept
{
    follower.restore (snapshot);
    txStage.setGains (follower.getDrive(), follower.getMakeup());
}

void SaturationStage::processSample (double* const* channels, int numChannels, int i) noexcept
{
    if (numChannels == 2)
        return processPair (channels[0][i], channels[1][i]);

    double sumOfSquares = 0.0;
    for (int j = 0; j < numChannels; ++j)
    {
        const auto x = channels[j][i];
        sumOfSquares += x * x;
        peakInput = std::max (peakInput, std::abs (x));
    }
    // Dividing by the channel count makes the level independent of it: two equal channels read
    // like one. With no channels the divisor is 1 and the follower receives 0.
    follower.advance (sumOfSquares / std::max (numChannels, 1));

    // Read after the advance, so the gains already include this sample's level. Both shapers use
    // the same pair.
    const auto drive = follower.getDrive();
    const auto makeup = follower.getMakeup();

    for (int j = 0; j < numChannels; ++j)
    {
        // The TX stage holds a single pair of gains, so they are set again for each channel just
        // before its sample.
        txStage.setGains (drive * driveFactor (j), makeup * makeupFactor (j));
        txStage.processSample (channels[j][i], j);
    }

    // Called once per sample and not once per channel, since the channels share the saturator's
    // ramp. On false the sample stays as the TX stage left it.
    if (! saturator.advance())
        return;

    if (numChannels == 2)
    {
        auto& left = channels[0][i];
        auto& right = channels[1][i];
        peakUpper = std::max ({ peakUpper, std::abs (left), std::abs (right) });
        const auto shaped = saturator.processPair (DoublePair::of (left, right),
                                                   DoublePair::of (drive * driveFactor (0), drive * driveFactor (1)),
                                                   DoublePair::of (makeup * makeupFactor (0), makeup * makeupFactor (1)));
        left = shaped[0];
        right = shaped[1];
        return;
    }

    for (int j = 0; j < numChannels; ++j)
    {
        auto& sample = channels[j][i];
        // Taken before the saturator overwrites the sample, because activity needs the level that
        // goes into it.
        peakUpper = std::max (peakUpper, std::abs (sample));
        sample = saturator.process (sample, j, drive * driveFactor (j), makeup * makeupFactor (j));
    }
}

void SaturationStage::processPair (double& left, double& right) noexcept
{
    const auto input = DoublePair::of (left, right);
    peakInput = std::max ({ peakInput, std::abs (left), std::abs (right) });
    // left and right keep the dry input until the end of the method, so the follower never hears
    // the shaped signal.
    follower.advance ((left * left + right * right) / 2.0);

    const auto drive = follower.getDrive();
    const auto makeup = follower.getMakeup();
    const auto driveGains = DoublePair::of (drive * driveFactor (0), drive * driveFactor (1));
    const auto makeupGains = DoublePair::of (makeup * makeupFactor (0), makeup * makeupFactor (1));
    auto output = txStage.processPair (input, driveGains, makeupGains);

    if (saturator.advance())
    {
        peakUpper = std::max ({ peakUpper, std::abs (output[0]), std::abs (output[1]) });
        output = saturator.processPair (output, driveGains, makeupGains);
    }

    left = output[0];
    right = output[1];
}

void SaturationStage::processInPasses (double* left, double* right, int numSamples) noexcept
{
    // A block may be longer than the buffers: with 512 entries, 1200 samples run as pieces of 512,
    // 512 and 176.
    const auto pieceLength = (int) drives.size();
    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min (pieceLength, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        // This pass has to finish before the next one, which overwrites l and r, since the
        // follower measures the dry input. Storing the gains lets both later passes use exactly
        // those belonging to sample i.
        for (int i = 0; i < length; ++i)
        {
            peakInput = std::max ({ peakInput, std::abs (l[i]), std::abs (r[i]) });
            follower.advance ((l[i] * l[i] + r[i] * r[i]) / 2.0);
            drives[(size_t) i] = follower.getDrive();
            makeups[(size_t) i] = follower.getMakeup();
        }

        const auto gainsAt = [] (const std::vector<double>& gains, const std::array<double, 2>& factors, int i)
        {
            return DoublePair::of (gains[(size_t) i] * factors[0], gains[(size_t) i] * factors[1]);
        };

        txStage.processPairRun (l, r, length, drives.data(), makeups.data(), DoublePair::of (driveFactors[0], driveFactors[1]),
                                DoublePair::of (makeupFactors[0], makeupFactors[1]));

        for (int i = 0; i < length; ++i)
        {
            // Asked again at each sample because the ramp can settle in the middle of a piece.
            // From then on the rest goes through in a single run, and the break is right because
            // that run covers everything up to length.
            if (saturator.isSteady())
            {
                // The run works in place, so the peaks of all remaining samples are read
                // beforehand.
                for (int k = i; k < length; ++k)
                    peakUpper = std::max ({ peakUpper, std::abs (l[k]), std::abs (r[k]) });
                saturator.processSteadyRun (l + i, r + i, length - i, drives.data() + i, makeups.data() + i,
                                            DoublePair::of (driveFactors[0], driveFactors[1]),
                                            DoublePair::of (makeupFactors[0], makeupFactors[1]));
                break;
            }

            if (! saturator.advance())
                continue;

            peakUpper = std::max ({ peakUpper, std::abs (l[i]), std::abs (r[i]) });
            const auto shaped = saturator.processPair (DoublePair::of (l[i], r[i]), gainsAt (drives, driveFactors, i),
                                                       gainsAt (makeups, makeupFactors, i));
            l[i] = shaped[0];
            r[i] = shaped[1];
        }
    }
}

void SaturationStage::endBlock() noexcept
{
    txStage.setGains (1.0, 1.0);

    // activity takes the drive from the follower, so setting the TX gains back to 1 above does not
    // affect it.
    activityPeak.raise (static_cast<float> (activity()));
}

// How much of the signal the two shapers bent in this block, 0..1, from the block's peaks.
double SaturationStage::activity() const noexcept
{
    const double lower = txStage.getAmount();
    // The level at the cubic shaper's input for the block's peak, using the drive of the block's
    // last sample.
    const auto q = lower * peakInput * follower.getDrive();
    // Measures how far the curve falls below the straight line cubicSaturateSlope * q, weighted by
    // the amount: 20 % short at amount 0.5 gives 0.1. The test on q avoids dividing by zero or
    // nearly zero in a silent block.
    const auto f = lower <= 0.0 || q < smallestLowerShaperLevel
                     ? 0.0
                     : lower * std::clamp (1.0 - cubicSaturate (static_cast<float> (q)) / (cubicSaturateSlope * q), 0.0, 1.0);

    const auto g = saturator.activityAt (follower.getDrive() * peakUpper);
    // Multiplies the shares left unbent, so the sum cannot pass 1: f = 0.2 and g = 0.5 give 1 -
    // 0.8 * 0.5 = 0.6.
    return 1.0 - (1.0 - f) * (1.0 - g);
}
