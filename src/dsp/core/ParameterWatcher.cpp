/*
 * Follows one parameter chunk by chunk and writes per-sample values only while a glide or
 * crossfade is running. Each update consumes any pending reset, sets the normalised target,
 * decides whether movement is needed, then fills the array; when it returns false the caller can
 * use the plain value. The last output carries over between chunks as the starting point of a
 * crossfade, and setUp must run first to size the array and request the initial snap.
 */
#include "dsp/core/ParameterWatcher.h"

#include "dsp/core/GlideStep.h"

#include <cmath>

void ParameterWatcher::setUp (juce::RangedAudioParameter* parameterToWatch, double sampleRate,
                              int maximumChunk, bool useCrossfade)
{
    parameter = parameterToWatch;
    if (parameter == nullptr)
        return;

    // At 48000 Hz this gives 1/240, a maximum step of 1/3840 and a minimum step of 1/48000 per
    // sample, all in normalised units.
    glideFactor = 1.0 / (0.005 * sampleRate);
    maximumStep = 1.0 / (0.08 * sampleRate);
    minimumStep = 1.0 / sampleRate;
    crossfade = useCrossfade;
    valueArray.resize (std::max (1, maximumChunk));
    moving = false;
    rampLength = std::max ((int) std::floor (0.005 * sampleRate), 1);
    rampPosition = rampLength;
    resetRequest.store (snap);
}

double ParameterWatcher::stepTowardTarget() noexcept
{
    current = glideStep (current, target, glideFactor, maximumStep, minimumStep);
    return current;
}

void ParameterWatcher::requestCrossfadeReset() noexcept
{
    // The exchange succeeds only from none, so a pending plain snap is not turned into a
    // crossfade.
    int expected = none;
    resetRequest.compare_exchange_strong (expected, snapWithCrossfade);
}

bool ParameterWatcher::update (float value, int n) noexcept
{
    if (parameter == nullptr)
        return false;

    // A value that is not finite would stall the glide for good: it counts as the last one.
    if (! std::isfinite (value))
        value = lastRawValue;

    n = std::min (n, valueArray.size());
    const auto& range = parameter->getNormalisableRange();
    const double c = range.convertTo0to1 (value);
    // Taking and clearing the request in one atomic step means one that arrives later waits for
    // the next update instead of being lost.
    const int request = resetRequest.exchange (none);
    target = c;

    if (request != none)
    {
        current = c;
        rampPosition = rampLength;
        if (request == snapWithCrossfade && crossfade && (double) value != lastOutput)
        {
            rampStart = lastOutput;
            rampPosition = 0;
        }
    }
    else if (crossfade && value != lastRawValue && current == c)
    {
        rampStart = lastOutput;
        rampPosition = 0;
    }

    lastRawValue = value;
    const bool nowMoving = current != c || rampPosition < rampLength;

    // settled stays true for just one update, the first after movement ends; the next one clears
    // it.
    if (moving && ! nowMoving)
    {
        settled = true;
        moving = false;
        lastOutput = value;
        return false;
    }

    settled = false;
    moving = nowMoving;
    if (! moving)
    {
        lastOutput = value;
        return false;
    }

    auto* out = valueArray.getRawDataPointer();
    for (int i = 0; i < n; ++i)
    {
        double v = value;

        if (current != target)
        {
            const double r = stepTowardTarget();
            // Once the glide arrives, v keeps the raw value, avoiding rounding from a trip through
            // the normalised range.
            if (current != target)
                v = range.convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, r));
        }

        if (rampPosition < rampLength)
        {
            ++rampPosition;
            // The last ramp step leaves v unblended, so the ramp ends exactly on it. With length
            // 240, the first sample has weight 1/240.
            if (rampPosition < rampLength)
                v = rampStart + ((double) rampPosition / (double) rampLength) * (v - rampStart);
        }

        out[i] = v;
    }

    lastOutput = n > 0 ? out[n - 1] : 0.0;
    return true;
}
