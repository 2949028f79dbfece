/*
 * Mixes each sample with a waveshaped copy of itself, in proportions set by one amount ramp per
 * channel. Nothing is shaped until setAmount has been called once. The run methods treat moving
 * ramps sample by sample and hand settled stretches to faster code that must give the same
 * results. Ramps and DC removers carry state from sample to sample, so each channel's samples have
 * to pass once and in order.
 */
#include "dsp/colour/T517.h"

#include "dsp/colour/IteratedSine.h"
#include "dsp/core/VectorInstructions.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

namespace
{
namespace cubicKernels
{
// BothVectorWidths.h picks up the kernel file through this macro and yields the avx and baseline
// forms of cubicRun, between which processPairRun chooses.
#define Q19_VECTOR_KERNELS "dsp/colour/CubicKernels.h"
#include "dsp/core/BothVectorWidths.h"
#undef Q19_VECTOR_KERNELS
} // namespace cubicKernels
} // namespace

T_517::T_517 (DSPContext& context) noexcept
    : dcFilters { { OnePoleLP { context }, OnePoleLP { context } } }
{
    // Starting at the curve's value for silence makes curve minus state 0 from the first sample. A
    // state of 0 would let the curve's offset through until the filter had caught up.
    for (auto& filter : dcFilters)
        filter.state = iteratedSineRestValue();
}

void T_517::prepare (const juce::dsp::ProcessSpec& spec) noexcept
{
    integerSampleRate = static_cast<int> (spec.sampleRate);
    useAvx = VectorInstructions::useAvx();

    for (auto& filter : dcFilters)
    {
        const auto rate = filter.context->getSampleRate() / static_cast<double> (static_cast<float> (filter.context->getRateDivisor()));
        // One-pole coefficient for the cutoff: 5 Hz at a rate of 48000 gives exp(-0.00065), about
        // 0.99935.
        filter.p = std::exp (-juce::MathConstants<double>::twoPi * dcFilterFrequency / rate);
    }

    // The ramp counts samples, so 50 ms at 48000 Hz is 2400 steps.
    const auto rampLength = static_cast<int> (std::floor (0.05 * integerSampleRate));
    for (auto& ramp : amountRamps)
    {
        ramp.reset (rampLength);
        // Leaves the ramps at 0 even when an amount is already stored; setAmount, reset or
        // snapToAmount points them at it.
        ramp.setCurrentAndTargetValue (0.0);
    }
}

void T_517::setShaperMode (int mode) noexcept
{
    if (mode == shaperMode)
        return;

    shaperMode = mode;
    if (mode == iteratedSineMode || mode == cubicMode)
        curve = static_cast<ShaperMode> (mode);
}

void T_517::setAmount (float x) noexcept
{
    // A non-number fails the comparison and becomes 0 as well.
    amount = x > 0.0001 ? std::min (1.0f, x) : 0.0f;
    started = true;

    for (auto& ramp : amountRamps)
        ramp.setTargetValue (amount);
}

void T_517::reset() noexcept
{
    for (auto& filter : dcFilters)
        filter.state = iteratedSineRestValue();

    for (auto& ramp : amountRamps)
    {
        // The jump to 0 has to come first; the new target then starts a full-length fade from
        // there.
        ramp.setCurrentAndTargetValue (0.0);
        ramp.setTargetValue (amount);
    }
}

void T_517::snapToAmount() noexcept
{
    for (auto& ramp : amountRamps)
        ramp.setCurrentAndTargetValue (amount);
}

float T_517::iteratedSineRestValue() noexcept
{
    return IteratedSine::curve (0.0f);
}

void T_517::processChannel (double* samples, int numSamples, int channel) noexcept
{
    // The methods below index two-element arrays with the channel unchecked, so other channels are
    // turned away here.
    if (! started || (channel != 0 && channel != 1))
        return;

    if (curve == iteratedSineMode)
        processRun<iteratedSineMode> (samples, numSamples, channel);
    else
        processRun<cubicMode> (samples, numSamples, channel);
}

template <T_517::ShaperMode mode>
void T_517::processRun (double* samples, int numSamples, int channel) noexcept
{
    auto& ramp = amountRamps[(size_t) channel];
    int i = 0;
    // i carries over into the settled part, so a ramp that ends in mid-run costs single-sample
    // work only up to that point.
    for (; i < numSamples && ramp.isSmoothing(); ++i)
        samples[i] = shape<mode> (samples[i], static_cast<float> (ramp.getNextValue()), channel);

    // A settled ramp returns its target for every further sample.
    const auto a = static_cast<float> (ramp.getTargetValue());
    if constexpr (mode == iteratedSineMode)
    {
        shapeIteratedSineRun (samples + i, numSamples - i, a, channel);
        return;
    }
    for (; i < numSamples; ++i)
        samples[i] = shape<mode> (samples[i], a, channel);
}

void T_517::shapeIteratedSineRun (double* samples, int numSamples, float a, int channel) noexcept
{
    // Bounds the stack arrays: 150 samples run as pieces of 64, 64 and 22.
    constexpr int pieceLength = 64;
    auto& filter = dcFilters[(size_t) channel];

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const int length = std::min (pieceLength, numSamples - start);
        auto* x = samples + start;

        // The curves of a piece at once in vectors, then the DC remover and the mix in sample order:
        // the same steps as shape<iteratedSineMode>.
        float values[pieceLength], curves[pieceLength];
        // x stays unwritten in this loop because the mix below still needs the dry sample. The
        // float roundings are those of shape, so the sound does not change when a ramp settles.
        for (int k = 0; k < length; ++k)
            values[k] = static_cast<float> (inputGain * static_cast<float> (a * x[k]));
        IteratedSine::curveRun (values, curves, length, useAvx);

        for (int k = 0; k < length; ++k)
        {
            // Each state depends on the one before, which keeps this loop in sample order. It
            // moves before it is subtracted, as in shapeIteratedSine.
            filter.state = (1.0 - filter.p) * curves[k] + filter.p * filter.state;
            const auto shaped = gainPlus4dB * static_cast<float> (curves[k] - filter.state);
            x[k] = outputGain * shaped + static_cast<double> (1.0f - a) * x[k];
        }
    }
}

float T_517::shapeIteratedSine (float v, int channel) noexcept
{
    // A 5 Hz DC remover per channel; process only calls the curve for channels 0 and 1.
    auto& filter = dcFilters[(size_t) channel];
    const auto e = IteratedSine::curve (v);
    // With the state updated first, the difference below equals p * (e - old state), which is 0
    // when the curve sits at its resting value.
    filter.state = (1.0 - filter.p) * e + filter.p * filter.state;
    return gainPlus4dB * static_cast<float> (e - filter.state);
}

void T_517::processPairRun (double* left, double* right, int numSamples, const double* drives, const double* makeups,
                            DoublePair driveFactors, DoublePair makeupFactors) noexcept
{
    int i = 0;
    // The kernel takes one amount per channel for the whole run, so both ramps must have settled.
    // If either still moves at the start, the entire run goes through the loop below, even if it
    // settles on the way.
    if (started && curve == cubicMode && ! amountRamps[0].isSmoothing() && ! amountRamps[1].isSmoothing())
    {
        // Settled ramps give their targets for every sample.
        const double amounts[] { static_cast<float> (amountRamps[0].getTargetValue()), static_cast<float> (amountRamps[1].getTargetValue()) };
        const double driveFactor[] { driveFactors[0], driveFactors[1] }, makeupFactor[] { makeupFactors[0], makeupFactors[1] };
        i = (useAvx ? cubicKernels::avx::cubicRun : cubicKernels::baseline::cubicRun) (left, right, numSamples, drives, makeups, amounts, driveFactor,
                                                             makeupFactor, gainMinus4dB);
    }

    // Continues at the index the kernel returned, or at 0 when it was not used, so every sample is
    // handled once.
    for (; i < numSamples; ++i)
    {
        const auto shaped = processPair (DoublePair::of (left[i], right[i]), drives[i] * driveFactors, makeups[i] * makeupFactors);
        left[i] = shaped[0];
        right[i] = shaped[1];
    }
}
