#pragma once

#include <juce_core/juce_core.h>

/** The meter panel's orange glow: how hard the saturation and analog stages work, from the
    activity peaks taken every tick. Each peak is held and fades out over 680 ms once it stops
    rising. Message thread only.
*/
class ActivityGlow
{
public:
    /** Feeds the peaks taken at now (ms); returns true when the glow changed visibly. */
    bool update (float saturationPeak, float analogPeak, juce::uint32 now) noexcept;

    /** The glow amount t, 0..1. */
    float amount() const noexcept { return t; }

    static constexpr juce::uint32 fadeMs = 680;

private:
    struct Held
    {
        float value = 0.0f;
        juce::uint32 time = 0;

        float follow (float newValue, juce::uint32 now) noexcept;
    };

    Held saturation, analog;
    float t = 0.0f;
};
