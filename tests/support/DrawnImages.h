#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A software renderer that keeps every image drawn through it. */
class ImageRecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit ImageRecordingContext (const juce::Image& target) : LowLevelGraphicsSoftwareRenderer (target) {}

    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
    {
        drawn.push_back (image);
        LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
    }

    std::vector<juce::Image> drawn;
};

/** What one paint of a component (and its children) renders. */
struct Painting
{
    juce::Image canvas;
    std::vector<juce::Image> images;
};

inline Painting paintOnce (juce::Component& component)
{
    Painting painting { juce::Image (juce::Image::ARGB, juce::jmax (1, component.getWidth()),
                                     juce::jmax (1, component.getHeight()), true), {} };
    ImageRecordingContext context (painting.canvas);
    {
        juce::Graphics g (context);
        component.paintEntireComponent (g, false);
    }
    painting.images = context.drawn;
    return painting;
}

/** The frame of a film strip an image is, found from where its pixels lie in the strip's
    (frames share the strip's pixels); -1 when the image is not part of the strip.
*/
inline int frameOf (const juce::Image& frame, const juce::Image& strip, int frameHeight)
{
    const juce::Image::BitmapData part (frame, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData whole (strip, juce::Image::BitmapData::readOnly);
    const auto offset = part.data - whole.data;

    if (offset < 0 || offset >= (std::ptrdiff_t) whole.lineStride * whole.height)
        return -1;

    return (int) (offset / whole.lineStride) / frameHeight;
}

inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
