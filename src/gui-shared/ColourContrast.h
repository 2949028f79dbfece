#pragma once

#include <juce_graphics/juce_graphics.h>

/** Contrast between colours as text is read on them: the WCAG ratio of relative luminances, from
    1 (the same) to 21 (black on white). Texts of the window want at least 4.5.
*/
namespace ColourContrast
{
constexpr float readable = 4.5f;

/** The contrast ratio of two opaque colours (their alpha is ignored). */
float ratio (juce::Colour a, juce::Colour b) noexcept;

/** The fill made darker, step by step, until the text reads on it at `wanted` at least. */
juce::Colour darkenedUnder (juce::Colour fill, juce::Colour text, float wanted = readable) noexcept;

/** The text made brighter, step by step, until it reads on the fill at `wanted` at least. */
juce::Colour brightenedOver (juce::Colour text, juce::Colour fill, float wanted = readable) noexcept;
} // namespace ColourContrast
