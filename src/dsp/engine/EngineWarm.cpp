#include "dsp/engine/Engine.h"

#include <cmath>

// A replacement engine is brought up to the state of the running one by processing what that one
// has just heard: the recent input history, then every block that arrives meanwhile. A synchronous
// switch re-prepares the engine in place and re-runs the history the same way. The output of
// these runs is discarded; only the state matters.

namespace
{
constexpr std::array<OutputLimiter::Stage, 4> limiterStages {
    OutputLimiter::compressorLeft, OutputLimiter::compressorRight, OutputLimiter::limiterLeft, OutputLimiter::limiterRight
};

// Raised-cosine fade-in weight of sample i over fadeLength samples.
double fadeInWeight (int i, int fadeLength) noexcept
{
    return i < fadeLength ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fadeLength) : 1.0;
}
} // namespace

void Engine::saveStageSnapshots() noexcept
{
    for (size_t d = 0; d < limiterStages.size(); ++d)
    {
        const auto& stage = limiter.getStage (limiterStages[d]);
        auto& record = continuity.detectors[d];
        record.level = stage.getDetector().getState();
        record.reduction = stage.getGainReduction();
        record.saved = true;
    }
    continuity.saturation = saturation.getFollowerSnapshot();
}

void Engine::restoreStageSnapshots() noexcept
{
    for (size_t d = 0; d < limiterStages.size(); ++d)
        if (const auto& record = continuity.detectors[d]; record.saved)
            limiter.getStage (limiterStages[d]).setRunningState (record.level, record.reduction);
}

void Engine::restoreSaturationSnapshot() noexcept
{
    saturation.restoreFollower (continuity.saturation);
}

CapturedContinuity Engine::captureContinuity() noexcept
{
    saveStageSnapshots();

    CapturedContinuity captured;
    captured.snapshot = continuity;
    for (auto [unit, tx] : { std::pair { 0, &txStage1 }, std::pair { 1, &txStage2 } })
    {
        auto& record = captured.tx[(size_t) unit];
        for (int ch = 0; ch < 2; ++ch)
            record.dcStates[(size_t) ch] = tx->getDcFilterState (ch);
        record.saved = true;
    }
    captured.driftClock = getDriftClock();
    return captured;
}

void Engine::adoptContinuity (const CapturedContinuity& captured, juce::int64 driftClock) noexcept
{
    continuity = captured.snapshot;
    for (auto [unit, tx] : { std::pair { 0, &txStage1 }, std::pair { 1, &txStage2 } })
        if (const auto& record = captured.tx[(size_t) unit]; record.saved)
            for (int ch = 0; ch < 2; ++ch)
                tx->setDcFilterState (ch, record.dcStates[(size_t) ch]);
    setDriftClock (driftClock);
}

void Engine::settleTxAmounts() noexcept
{
    txStage1.snapToAmount();
    txStage2.snapToAmount();
}

//==============================================================================
// Processes `count` samples, given by sampleAt (channel, index), in chunks the block loop would use,
// faded in over the first fadeLength samples, with the play position moved by positionOffset.
template <typename SampleAt>
void Engine::warmInChunks (int count, int channels, int fadeLength, int positionOffset, bool bypassed,
                                            SampleAt&& sampleAt) noexcept
{
    for (int done = 0; done < count;)
    {
        int chunk = std::min (count - done, std::max (1, (int) maxSubBlock));
        if (! bypassed)
            chunk = subBlockLength (chunk);
        catchUpBuffer.setSize (channels, chunk, false, false, true);

        for (int j = 0; j < channels; ++j)
        {
            auto* to = catchUpBuffer.getWritePointer (j);
            for (int k = 0; k < chunk; ++k)
                to[k] = fadeInWeight (done + k, fadeLength) * sampleAt (j, done + k);
        }

        catchUpOffset = positionOffset + done;
        if (bypassed)
            processBypassed (catchUpBuffer);
        else
            renderBlock (catchUpBuffer);
        done += chunk;
    }

    catchUpOffset = 0;
}

void Engine::warmProcess (const juce::AudioBuffer<double>& source, int start, int count, int channels,
                                           int fadeLength, int positionOffset, bool bypassed) noexcept
{
    const int c = std::min ({ catchUpChannels, source.getNumChannels(), channels });
    if (count < 1 || c < 1)
        return;

    warmInChunks (count, c, fadeLength, positionOffset, bypassed,
                  [&] (int channel, int i) { return source.getSample (channel, start + i); });
}

void Engine::warmRerun (bool bypassed, int channels) noexcept
{
    const auto& history = owner.getInputHistory();
    const int d = history.getFillCount();
    const int length = history.getLength();
    const int c = std::min ({ channels, history.getBuffer().getNumChannels(), catchUpChannels });
    if (d < 1 || length < 1 || c < 1)
        return;

    // From the oldest sample on, with the play position running from -d towards the present.
    const int fadeLength = std::min (d / 2, (int) std::ceil (owner.getPreparedSampleRate() * 0.008));
    const int oldest = (history.getWritePosition() + length - d) % length;
    warmInChunks (d, c, fadeLength, -d, bypassed,
                  [&] (int channel, int i) { return history.getBuffer().getSample (channel, (oldest + i) % length); });
}
