/*
 * Predicts each offline block's position from the previous position and length, and asks for a
 * reset when an established run breaks. Realtime blocks never ask and clear the position history.
 */
#include "processor/OfflineTransportTracker.h"

bool OfflineTransportTracker::needsReset (const Block& block) noexcept
{
    bool resetAsked = false;

    if (! block.nonRealtime)
    {
        continuous = false;
        hadPosition = false;
    }
    else
    {
        resetAsked = ! previousNonRealtime || (block.playing && ! previousPlaying);

        if (block.timeInSamples.has_value())
        {
            const auto t = *block.timeInSamples;

            if (hadPosition && t == lastPosition)
            {
                // With 512-sample blocks, position 0 reported twice raises the expectation to
                // 1024, so a host that then reports 1024 has not jumped.
                expectedPosition += block.numSamples;
            }
            else
            {
                const auto drift = t - expectedPosition;
                // One sample either way allows for rounding in the host's position.
                const bool nowContinuous = hadPosition && drift >= -1 && drift <= 1;

                // After a jump, continuous is false, so further jumps ask for nothing until a
                // block lands where expected.
                if (hadPosition && ! nowContinuous && continuous)
                    resetAsked = true;

                continuous = nowContinuous;
                expectedPosition = t + block.numSamples;
            }

            lastPosition = t;
            hadPosition = true;
        }
        else
        {
            continuous = false;
            hadPosition = false;
        }
    }

    previousPlaying = block.playing;
    previousNonRealtime = block.nonRealtime;
    return resetAsked;
}

void OfflineTransportTracker::reset() noexcept
{
    // Clearing this alone makes the next offline block ask for a reset, whatever position history
    // remains.
    previousPlaying = false;
    previousNonRealtime = false;
}
