/*
 * Runs two dynamics stages in series per channel, the compressor's output serving as both signal
 * and detector input of the limiter, and keeps a smoothed reduction read-out beside the audio.
 * Stereo goes through the pair functions, frame by frame or in passes, with the same stage order;
 * other channel counts use the left stages on channel 0. The smoothed read-out belongs to the
 * processing side, and other threads see a change only after publishReadout has copied it.
 */
#include "dsp/dynamics/OutputLimiter.h"

#include "dsp/core/VectorInstructions.h"

#include <cmath>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
constexpr double compressorOffset = -2.0;
} // namespace

void OutputLimiter::prepare (double sampleRate) noexcept
{
    useAvx = VectorInstructions::useAvx();
    for (auto& stage : stages)
        stage.prepare (sampleRate);

    for (auto index : { compressorLeft, compressorRight })
    {
        auto& compressor = stages[(size_t) index];
        // The detector's time constant is the time divided by 2 pi, so the factor pi cancels: 1.5
        // pi ms becomes 0.75 ms, and 400 pi ms becomes 200 ms.
        compressor.setAttack (1.5 * pi);
        compressor.setKnee (6.0);
        compressor.setRatio (4.0);
        compressor.setRelease (400.0 * pi);
    }

    for (auto index : { limiterLeft, limiterRight })
    {
        auto& limiter = stages[(size_t) index];
        // Not below the detector's 0.001 ms limit, so the coefficient is computed, but at 44100 Hz
        // it is e^-142, too small to change the result.
        limiter.setAttack (0.001);
        limiter.setKnee (2.0);
        limiter.setRatio (5000.0);
    }

    // The ramp length in steps equals the rate, which makes one second.
    readout.reset ((int) std::floor (sampleRate));
    readout.setCurrentAndTargetValue (0.0);
    publishReadout();
}

void OutputLimiter::clear() noexcept
{
    for (auto& stage : stages)
        stage.clear();
    readout.setCurrentAndTargetValue (0.0);
    publishReadout();
}

void OutputLimiter::setThreshold (float decibels) noexcept
{
    for (auto index : { compressorLeft, compressorRight })
        stages[(size_t) index].setThreshold ((double) decibels + compressorOffset);
    for (auto index : { limiterLeft, limiterRight })
        stages[(size_t) index].setThreshold ((double) decibels);
}

void OutputLimiter::setRelease (float value) noexcept
{
    for (auto index : { limiterLeft, limiterRight })
        stages[(size_t) index].setRelease ((double) value * pi);
}

void OutputLimiter::limitSample (double& x, Stage compressor, Stage limiter) noexcept
{
    const double compressed = stages[(size_t) compressor].process (x, x);
    x = stages[(size_t) limiter].process (compressed, compressed);
}

// Reductions are stored as 0 or below; the read-out counts them upwards.
float OutputLimiter::reductionOf (Stage stage) const noexcept
{
    return std::abs (stages[(size_t) stage].getGainReduction());
}

float OutputLimiter::processFrame (double* const* channels, int numChannels, int i) noexcept
{
    if (numChannels < 1)
        return 0.0f;

    if (numChannels != 2)
    {
        limitSample (channels[0][i], compressorLeft, limiterLeft);
        return reductionOf (limiterLeft) + reductionOf (compressorLeft);
    }

    // The channels share the arithmetic but not the detection: each lane follows its own input, so
    // a loud left channel does not turn down the right.
    const auto input = DoublePair::of (channels[0][i], channels[1][i]);
    const auto compressed = DynamicsProcessor::processPair (stages[compressorLeft], stages[compressorRight], input, input);
    const auto limited = DynamicsProcessor::processPair (stages[limiterLeft], stages[limiterRight], compressed, compressed);
    channels[0][i] = limited[0];
    channels[1][i] = limited[1];
    // limitInPasses adds in this same order, so both paths round to the same peak. Left 3 + 1 and
    // right 2 + 0 give 3 dB.
    const float left = reductionOf (limiterLeft) + reductionOf (compressorLeft);
    return (left + reductionOf (compressorRight) + reductionOf (limiterRight)) / 2.0f;
}

float OutputLimiter::limitInPasses (double* left, double* right, int numSamples) noexcept
{
    constexpr int pieceLength = 64;
    float peak = 0.0f;

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min (pieceLength, numSamples - start);
        float compressionLeft[pieceLength], compressionRight[pieceLength], limitingLeft[pieceLength], limitingRight[pieceLength];
        DynamicsProcessor::processPairRun (stages[compressorLeft], stages[compressorRight], left + start, right + start,
                                           compressionLeft, compressionRight, length, useAvx);
        // Reads what the compressors have just written in place, so the two calls cannot change
        // places.
        DynamicsProcessor::processPairRun (stages[limiterLeft], stages[limiterRight], left + start, right + start,
                                           limitingLeft, limitingRight, length, useAvx);

        for (int i = 0; i < length; ++i)
        {
            // Only the step matters, not the value: one per sample, as in the per-sample process,
            // or the read-out would stop falling.
            readout.getNextValue();
            const float leftReduction = std::abs (limitingLeft[i]) + std::abs (compressionLeft[i]);
            peak = std::max (peak, (leftReduction + std::abs (compressionRight[i]) + std::abs (limitingRight[i])) / 2.0f);
        }
    }

    return peak;
}

// From a read-out of 6 dB, a peak of 8 shows at once, while a peak of 2 starts a fall of 4 dB over
// one second. The caller publishes the result.
void OutputLimiter::showReduction (float peak) noexcept
{
    if ((double) peak > readout.getCurrentValue())
        readout.setCurrentAndTargetValue (peak);
    else
        readout.setTargetValue (peak);
}

void OutputLimiter::advanceWhileOff (int numSamples) noexcept
{
    // Setting an unchanged target does not restart the ramp, so repeated calls let the fall reach
    // 0.
    readout.setTargetValue (0.0);
    readout.skip (numSamples);
    publishReadout();
}

void OutputLimiter::publishReadout() noexcept
{
    publishedReadout.set (readout.getCurrentValue());
}
