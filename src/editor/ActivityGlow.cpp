/*
 * Merges two held and fading peaks into one glow amount, each scaled from its own threshold so
 * that either alone can light it fully.
 */
#include "editor/ActivityGlow.h"

namespace
{
float smoothStep (float x) noexcept
{
    return x * x * (3.0f - 2.0f * x);
}
} // namespace

float ActivityGlow::Held::follow (float newValue, juce::uint32 now) noexcept
{
    const auto age = juce::jlimit (0.0f, 1.0f, (float) (now - time) / (float) fadeMs);
    // Squared, so halfway through the fade a quarter of the peak is left.
    const auto decayed = value * (1.0f - age) * (1.0f - age);

    if (newValue >= decayed)
    {
        value = newValue;
        time = now;
        return newValue;
    }
    return decayed;
}

bool ActivityGlow::update (float saturationPeak, float analogPeak, juce::uint32 now) noexcept
{
    // Below these the stages colour the sound too little to show.
    const auto s1 = juce::jlimit (0.0f, 1.0f, (saturation.follow (saturationPeak, now) - 0.005f) / 0.245f);
    const auto s2 = juce::jlimit (0.0f, 1.0f, (analog.follow (analogPeak, now) - 0.3f) / 0.9f);
    const auto newT = 1.0f - (1.0f - smoothStep (s2)) * (1.0f - smoothStep (s1));

    // Steps of 1/255 or less are skipped, but reaching 0 is let through so no faint glow stays
    // behind.
    const auto changed = std::abs (newT - t) > 1.0f / 255.0f || (newT == 0.0f && t > 0.0f);
    if (changed)
        t = newT;
    return changed;
}
