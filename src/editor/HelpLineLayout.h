#pragma once

#include <juce_graphics/juce_graphics.h>

/** How a help-line text is laid out in its strip: word-wrapped at the strip's width, cut at a
    word with "..." when too tall, centred vertically; and the one font height that fits every
    help text on one line of the strip.
*/
namespace HelpLineLayout
{
/** The strip in the 580 x 559 logical space. */
inline const juce::Rectangle<float> logicalStrip { 1.5f, 530.0f, 341.0f, 29.0f };
inline constexpr float tolerance = 0.01f;
inline constexpr float largestFontHeight = 29.0f;

juce::TextLayout layOut (const juce::String& text, const juce::Font&, juce::Colour, float width);

/** True when the text stays on one line no wider and no taller than the box (with the tolerance). */
bool fitsOneLine (const juce::String& text, const juce::Font&, float width, float height);

/** The text as drawn into a box: while it is too tall, trailing words give way to "...". */
juce::String shortenedToFit (const juce::String& text, const juce::Font&, float width, float height);

/** Draws the text into the box, shortened to fit and centred vertically. */
void draw (juce::Graphics&, const juce::String& text, const juce::Font&, juce::Colour, juce::Rectangle<float> box);

/** The largest font height (at most 29) at which every text fits on one line of the logical strip. */
float fittedFontHeight (const juce::StringArray& texts);

/** Every help text the line can show, for the font fit: each key (the "tt_" keys given here and
    the parameter ids) under probes of fixed answers, Drive across its levels and Saturation, the
    bell switches with their bands; no empty texts, each text once.
*/
juce::StringArray textsForFontFit (const juce::StringArray& parameterIds);
} // namespace HelpLineLayout
