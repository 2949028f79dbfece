#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// Turns the per-chunk value of one continuous parameter into per-sample values while it moves: a
// slew-limited glide in the parameter's normalised space and, for gains, a 5 ms linear crossfade
// in place of a jump. Updated on the audio thread; the reset request may be set from any thread.
class ParameterWatcher
{
public:
    enum ResetRequest { none = 0, snap = 1, snapWithCrossfade = 2 };

    // Prepare-time set-up; a null parameter disables the watcher.
    void setUp (juce::RangedAudioParameter* parameter, double sampleRate, int maximumChunk, bool crossfade);

    // Returns true when values() holds fresh per-sample values for the first n samples.
    bool update (float value, int n) noexcept;
    double stepTowardTarget() noexcept;

    // 0 -> 2 unless a request is already pending.
    void requestCrossfadeReset() noexcept;

    const double* values() const noexcept { return valueArray.getRawDataPointer(); }
    bool isMoving() const noexcept { return moving; }
    bool hasSettled() const noexcept { return settled; }

private:
    double current = 0.0;
    double target = 0.0;
    double glideFactor = 0.0;
    double maximumStep = 0.0;
    double minimumStep = 0.0;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::Array<double> valueArray;
    std::atomic<int> resetRequest { snap };
    bool crossfade = false;
    bool moving = false;
    bool settled = false;
    float lastRawValue = 0.0f;
    double lastOutput = 0.0;
    double rampStart = 0.0;
    int rampLength = 1;
    int rampPosition = 1;
};
