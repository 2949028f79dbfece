/*
 * Sums K-weighted energies over fixed steps and turns them into smoothed averages that other
 * threads can read. measure filters the input and the processed block into capture buffers;
 * accumulate then filters the delayed dry block and combines all three sample by sample, so both
 * measure calls must come before it. A full step goes to completeStep, which either drops it or
 * has learnStep average it and publishes the result. beginBlock sets the sample count the later
 * calls obey and restarts the averages when the generation number changes. read touches only the
 * shared atomics, while the rest of the state belongs to the writing side.
 */
#include "dsp/metering/LoudnessTracker.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int minimumCapacity = 8192;
constexpr int warmupSteps = 4;
constexpr int maximumSettleSteps = 50;
// A step whose K-weighted input stays below about -60 dB is silence and teaches nothing.
constexpr double silentMeanSquare = 1e-6;

double smoothingCoefficient (int stepLength, double sampleRate, double seconds)
{
    return 1.0 - std::exp (-stepLength / (seconds * sampleRate));
}

bool allFinite (const LoudnessTracker::Values& values)
{
    return std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); });
}
} // namespace

//==============================================================================
void LoudnessTracker::setup (double newSampleRate, int blockSize, int numChannels, double glideSeconds)
{
    sampleRate = newSampleRate;
    channels = numChannels <= 0 ? 1 : std::min (numChannels, 2);

    stepLength = std::max (1, (int) std::lround (0.1 * sampleRate));
    // With steps of 0.1 s the two coefficients come to about 0.221 and 0.0645.
    shortCoeff = smoothingCoefficient (stepLength, sampleRate, 0.4);
    longCoeff = smoothingCoefficient (stepLength, sampleRate, 1.5);

    // Steps that cover five time constants of the coefficient glide after a change.
    settleSteps = 1;
    // A glide of 0.05 s gives 5 * 0.05 / 0.1 = 2.5, rounded up to 3 steps. A zero, negative or
    // non-finite glide keeps the single step.
    if (glideSeconds > 0.0 && std::isfinite (glideSeconds))
        settleSteps = (int) juce::jlimit (1.0, (double) maximumSettleSteps,
                                          std::ceil (5.0 * glideSeconds / (stepLength / sampleRate)));

    const int newCapacity = std::max (blockSize, minimumCapacity);
    if (newCapacity != capacity)
    {
        capacity = newCapacity;
        const int length = (capacity + 3) / 4 * 4;
        inputCapture.setSize (2, length);
        processedCapture.setSize (2, length);
    }

    for (auto* set : { &inputFilter, &processedFilter, &alignedFilter })
        for (auto& filter : *set)
            filter.setSampleRate (sampleRate);
}

void LoudnessTracker::clearStatistics (juce::uint32 currentGeneration) noexcept
{
    sums = {};
    stepFill = 0;
    stepIncomplete = false;
    resetRequest = false;
    shortAvg = {};
    longAvg = {};
    lastPublished = {};
    // Must be false before resetStatistics runs, which would otherwise publish "collecting"
    // instead of "nothing measured".
    isReady = false;
    skipSteps = 1;
    generation = currentGeneration;
    resetStatistics();
}

//==============================================================================
void LoudnessTracker::beginBlock (int numSamples, juce::uint32 currentGeneration) noexcept
{
    pending = numSamples;
    captureOk = capacity >= numSamples;

    // Deferred from completeStep to a block start, so that all three filter sets restart at the
    // same sample. The sums go too, because the rest of the failing block may have added more
    // non-finite values; the step they belonged to is skipped.
    if (resetRequest)
    {
        resetRequest = false;
        clearFilters();
        sums = {};
        skipSteps = std::max (1, skipSteps);
        resetStatistics();
    }

    // A change of the signal: the step in progress (if any) and the glide that follows are stale.
    if (currentGeneration != generation)
    {
        generation = currentGeneration;
        // A part-filled step mixes old and new signal, so it is dropped together with the one
        // after it. With settleSteps 1 and 2000 samples already counted, 2 steps are skipped; on a
        // step boundary only 1.
        skipSteps = std::max (settleSteps, stepFill <= 0 ? 1 : 2);
        resetStatistics();
    }
}

void LoudnessTracker::measure (const juce::AudioBuffer<double>& block, Tap tap) noexcept
{
    auto& filters = tap == Tap::input ? inputFilter : processedFilter;
    auto& capture = tap == Tap::input ? inputCapture : processedCapture;
    const int numChannels = std::min (channels, block.getNumChannels());
    const int numSamples = std::min (pending, block.getNumSamples());

    for (int c = 0; c < numChannels; ++c)
    {
        auto& filter = filters[(size_t) c];
        const auto* in = block.getReadPointer (c);

        if (captureOk)
        {
            auto* out = capture.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                out[i] = filter.process (in[i]);
        }
        else
        {
            // A block too long to capture still runs through the filters, so their states follow
            // the signal without a gap.
            for (int i = 0; i < numSamples; ++i)
                filter.process (in[i]);
        }
    }
}

void LoudnessTracker::accumulate (const juce::AudioBuffer<double>& alignedBlock) noexcept
{
    const int numChannels = std::min (channels, alignedBlock.getNumChannels());
    const int numSamples = std::min (pending, alignedBlock.getNumSamples());

    if (captureOk)
        accumulateCaptured (alignedBlock, numSamples, numChannels);
    else
        countUncaptured (alignedBlock, numSamples, numChannels);
}

void LoudnessTracker::accumulateCaptured (const juce::AudioBuffer<double>& alignedBlock, int numSamples, int numChannels) noexcept
{
    for (int start = 0; start < numSamples;)
    {
        // Cuts the block at step boundaries: with 4800-sample steps and 4700 already counted, a
        // block of 512 is split into 100 and 412.
        const int piece = std::min (numSamples - start, stepLength - stepFill);

        for (int c = 0; c < numChannels; ++c)
        {
            auto& filter = alignedFilter[(size_t) c];
            const auto* dry = alignedBlock.getReadPointer (c, start);
            const auto* input = inputCapture.getReadPointer (c, start);
            const auto* processed = processedCapture.getReadPointer (c, start);

            for (int i = 0; i < piece; ++i)
            {
                const double e = filter.process (dry[i]);
                sums[inputEnergy] += input[i] * input[i];
                sums[processedEnergy] += processed[i] * processed[i];
                // If the processed signal is g times the aligned dry one, this sum is g times
                // alignedEnergy; what is unrelated to the dry signal tends to average out.
                sums[crossEnergy] += e * processed[i];
                sums[alignedEnergy] += e * e;
            }
        }

        start += piece;
        // Comes after the channel loop, because completing the step takes the sums, which must
        // hold every channel by then.
        addToStep (piece);
    }
}

void LoudnessTracker::countUncaptured (const juce::AudioBuffer<double>& alignedBlock, int numSamples, int numChannels) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* dry = alignedBlock.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            alignedFilter[(size_t) c].process (dry[i]);
    }

    for (int remaining = numSamples; remaining > 0;)
    {
        const int piece = std::min (remaining, stepLength - stepFill);
        // The step keeps its timing, so skipped steps still count down, but it has no energies for
        // these samples and is not learnt from.
        stepIncomplete = true;
        remaining -= piece;
        addToStep (piece);
    }
}

void LoudnessTracker::addToStep (int numSamples) noexcept
{
    stepFill += numSamples;
    if (stepFill >= stepLength)
        completeStep();
}

void LoudnessTracker::completeStep() noexcept
{
    // Copied and reset before any early return, so the next step starts empty whatever becomes of
    // this one.
    const auto step = sums;
    const bool incomplete = stepIncomplete;
    stepFill = 0;
    stepIncomplete = false;
    sums = {};

    // A non-finite sum means the filters hold a non-number: clear them at the next block.
    if (! allFinite (step))
    {
        resetRequest = true;
        if (skipSteps > 0)
            --skipSteps;
        return;
    }

    if (skipSteps > 0)
    {
        --skipSteps;
        return;
    }

    // The sum covers all channels, hence the division by both counts. A silent step leaves the
    // averages and the published set as they were, and does not advance the warm-up.
    if (incomplete || step[inputEnergy] / (stepLength * channels) <= silentMeanSquare)
        return;

    if (learnStep (step))
        publish (ready, longAvg);
}

bool LoudnessTracker::learnStep (const Values& step) noexcept
{
    if (warmingUp)
    {
        for (size_t i = 0; i < step.size(); ++i)
            warmupSums[i] += step[i];

        if (++warmupCount < warmupSteps)
            return false;

        // The plain mean of the four steps seeds both averages, so they need not climb from zero.
        // These are energies per whole step summed over the channels, not per-sample means.
        for (size_t i = 0; i < step.size(); ++i)
            shortAvg[i] = longAvg[i] = warmupSums[i] / warmupSteps;

        warmingUp = false;
        isReady = true;
        return true;
    }

    for (size_t i = 0; i < step.size(); ++i)
    {
        shortAvg[i] += (step[i] - shortAvg[i]) * shortCoeff;
        // Follows the short average just updated. If both stand at 1 and a step brings 2, the
        // short one moves to about 1.221 and the long one to about 1.014.
        longAvg[i] += (shortAvg[i] - longAvg[i]) * longCoeff;
    }
    return true;
}

void LoudnessTracker::resetStatistics() noexcept
{
    warmingUp = true;
    warmupSums = {};
    warmupCount = 0;

    // isReady outlasts a restart, so readers keep the last values under the new generation until
    // the next warm-up ends.
    if (isReady)
        publish (collecting, lastPublished.values);
    else
        publish (nothingMeasured, {});
}

void LoudnessTracker::clearFilters() noexcept
{
    for (auto* set : { &inputFilter, &processedFilter, &alignedFilter })
        for (auto& filter : *set)
            filter.clear();
}

//==============================================================================
// The sequence lock. Every shared field is an atomic, so no access is a data race; the release
// stores of the data order the odd sequence before them, so a reader that sees any datum of a
// newer set also sees the sequence move and retries.
void LoudnessTracker::publish (int state, const Values& values) noexcept
{
    lastPublished = { state, generation, values };

    // A separate load and store suffices only because one thread at a time publishes. Each call
    // adds 2 in total, say 6 to 7 and then 8, so a finished set has an even number.
    const auto sequence = shared.sequence.load (std::memory_order_relaxed);
    shared.sequence.store (sequence + 1, std::memory_order_relaxed);

    shared.state.store (state, std::memory_order_release);
    shared.generation.store (generation, std::memory_order_release);
    for (size_t i = 0; i < values.size(); ++i)
        shared.values[i].store (values[i], std::memory_order_release);

    shared.sequence.store (sequence + 2, std::memory_order_release);
}

bool LoudnessTracker::read (Statistics& result) const noexcept
{
    for (int attempt = 0; attempt < maxReadAttempts; ++attempt)
    {
        const auto before = shared.sequence.load (std::memory_order_acquire);
        // An odd number means a set is half written; the wait uses up an attempt, which bounds the
        // loop.
        if ((before & 1u) != 0)
            continue;

        Statistics copy;
        copy.state = shared.state.load (std::memory_order_acquire);
        copy.generation = shared.generation.load (std::memory_order_acquire);
        for (size_t i = 0; i < copy.values.size(); ++i)
            copy.values[i] = shared.values[i].load (std::memory_order_acquire);

        // Only an unchanged number proves the copy belongs to one set. Until then result is
        // untouched, so a failed read leaves the caller's values alone.
        if (shared.sequence.load (std::memory_order_relaxed) == before)
        {
            result = copy;
            return true;
        }
    }
    return false;
}
