#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// Decides, block by block during offline rendering, when the engine must start fresh: a render
// that starts, a restart of playback, or a jump of the host's position after a continuous stretch.
// A host that never advances its position causes no resets. Audio thread only.
class OfflineTransportTracker
{
public:
    struct Block
    {
        bool nonRealtime = false;
        bool playing = false;
        std::optional<juce::int64> timeInSamples;
        int numSamples = 0;
    };

    // Returns true when this block must begin from a freshly reset engine.
    bool needsReset (const Block& block) noexcept;

    // Forget the previous blocks (after the host prepares).
    void reset() noexcept;

private:
    bool previousNonRealtime = false;
    bool hadPosition = false;
    bool continuous = false;
    bool previousPlaying = false;
    juce::int64 lastPosition = 0;
    juce::int64 expectedPosition = 0;
};
