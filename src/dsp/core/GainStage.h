#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A smoothed gain. With a parameter it glides in that parameter's normalised space (a jump sounds
// like a fast sweep along the control's law) and can follow a coupled gain in decibels; without
// one it ramps linearly across each block. setTarget runs on any thread; the rest on the audio thread.
class GainStage
{
public:
    // Any thread. A value that is not finite leaves the target where it was.
    void setTarget (float value) noexcept;
    float getTarget() const noexcept { return targetValue.load(); }

    // Prepare time: rates, crossfade length, the parameter; asks for a snap.
    void attachParameter (double rate, juce::RangedAudioParameter* parameter);
    // Previous, target and in-use values := v, and the next block snaps to it; ignored when v is
    // not finite.
    void snapTo (float v) noexcept;
    // Snap with a 5 ms crossfade from the last gain, unless a request is already pending.
    void requestCrossfadeReset() noexcept;
    void setHold (bool shouldHold) noexcept { hold = shouldHold; }
    bool isHeld() const noexcept { return hold; }

    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // Couples two gains dragged together so that they move in step in decibels.
    static void link (GainStage& a, GainStage& b, bool force) noexcept;

    void endFollow() noexcept;
    double decibelsAt (double normalised) const noexcept;
    static bool sameValue (double a, double b) noexcept;

    float getValueInUse() const noexcept { return valueInUse; }
    double getLastGain() const noexcept { return lastGain; }
    bool isFollowing() const noexcept { return following; }

private:
    void processGlide (juce::AudioBuffer<double>& buffer) noexcept;
    void processBlockRamp (juce::AudioBuffer<double>& buffer) noexcept;
    void serveResetRequest (int request, double position) noexcept;
    double nextFollowGain (double restingGain) noexcept;
    double nextGlideGain (double restingGain) noexcept;
    double crossfaded (double gain) noexcept;
    void follow (const GainStage& leader, float leaderValue, double leaderPosition, float ownValue, double ownPosition) noexcept;
    bool isBusy() const noexcept;

    double normalised (float value) const noexcept;
    double gainAt (double position) const noexcept;
    static double decibelsAlong (const juce::RangedAudioParameter& law, double normalised) noexcept;

    double glideCurrent = 0.0;
    double glideTarget = 0.0;
    double glideRate = 0.0;
    double maximumStep = 0.0;
    double minimumStep = 0.0;
    juce::RangedAudioParameter* parameter = nullptr;
    std::atomic<int> resetRequest { 1 };
    double lastGain = 1.0;
    double crossfadeStart = 1.0;
    int crossfadeLength = 1;
    int crossfadePosition = 1;
    float lastLinkedValue = 0.0f;
    bool linkPrimed = false;
    bool following = false;
    const GainStage* partner = nullptr;
    juce::RangedAudioParameter* partnerParameter = nullptr;
    double followCurrent = 0.0;
    double followTarget = 0.0;
    double followRate = 0.0;
    double followMaximumStep = 0.0;
    double followMinimumStep = 0.0;
    double partnerStartDb = 0.0;
    double partnerTargetDb = 0.0;
    double ownStartDb = 0.0;
    double ownTargetDb = 0.0;
    double ownCurrentDb = 0.0;
    bool hold = false;
    float valueInUse = 1.0f;
    std::atomic<float> targetValue { 1.0f };
    std::atomic<float> previousValue { 1.0f };
};
