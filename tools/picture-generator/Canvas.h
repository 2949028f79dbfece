#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Shared means of the picture generator: the look's colours and type, supersampled drawing,
// seeded dither and PNG output.
namespace Canvas
{
    // The editor palette's faceplate, panel and legend colours.
    namespace Colours
    {
        const juce::Colour charcoal { 0xff232323 };
        const juce::Colour slate { 0xff4c5a62 };
        const juce::Colour slateDeep { 0xff373e42 };
        const juce::Colour steel { 0xff6c808e };
        const juce::Colour steelLight { 0xff9aa6ad };
        const juce::Colour iceWhite { 0xffe2e8ec };
        const juce::Colour steelBlue { 0xff9bbdd1 };
        const juce::Colour amber { 0xffff9418 };
        const juce::Colour gold { 0xffe0a43a };
        const juce::Colour black { 0xff000000 };
    }

    // Inter Medium for numbers, Inter Bold for names; loaded once from the system's font files.
    juce::Font medium (float height);
    juce::Font bold (float height);
    // A bold legend with the slight letter spacing of engraved capitals.
    juce::Font legend (float height);

    // Draws in target units onto a canvas `factor` times larger and averages it back down, so
    // every edge is smooth. Transparent pictures keep their alpha; opaque ones are RGB.
    juce::Image render (int width, int height, bool withAlpha, int factor,
                        const std::function<void (juce::Graphics&)>& draw);

    // Averages factor × factor blocks of a premultiplied ARGB image.
    juce::Image downsample (const juce::Image& source, int factor);

    // Adds seeded triangular noise of about ±amount levels to opaque pixels (breaks up banding).
    void dither (juce::Image& image, juce::int64 seed, float amount);

    // Stacks frames vertically into one strip.
    juce::Image stack (const std::vector<juce::Image>& frames);

    // Text with a dark engraved edge below it, as if cut into the plate.
    void engrave (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  const juce::Font& font, juce::Colour colour,
                  juce::Justification justification = juce::Justification::centred);

    // A soft shadow under a shape, drawn by blurring its mask (radius in target units).
    void shadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius,
                 juce::Point<float> offset);

    // A raised key or plate: a contact shadow for its lift, a top-to-bottom gradient, a lit top
    // edge and a dark rim.
    void raisedKey (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour top,
                    juce::Colour bottom, float lift);

    // Writes the picture cut into frameCount frames from the top, each of which can be read on its
    // own: one IDAT chunk per frame, and the frame count in a private chunk "frIx".
    bool writePng (const juce::Image& image, const juce::File& file, int frameCount = 1);
}
