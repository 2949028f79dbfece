#pragma once

#include "editor/DrawnStrip.h"
#include "gui-shared/ColourContrast.h"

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

/** Makes every picture asked of the store so far, as a window opening does before its first paint. */
inline void makePicturesNow()
{
    PictureStore::getInstance()->finishPending();
}

/** Decodes an embedded picture whole, at its stored size, as a reference to compare with. */
inline juce::Image decodePicture (Pictures::Blob blob)
{
    return juce::ImageFileFormat::loadFrom (blob.data, blob.size);
}

/** Which of a strip's frames an image drawn is; -1 when it is none of the frames it holds. */
inline int frameOf (const juce::Image& drawn, const DrawnStrip& strip)
{
    const auto& frames = strip.getFrames();
    if (frames == nullptr)
        return -1;

    for (size_t i = 0; i < frames->frames.size(); ++i)
        if (frames->frames[i].getPixelData() == drawn.getPixelData())
            return (int) i;

    return -1;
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

/** A painting laid over an opaque backdrop, as the window shows it over its faceplate. */
inline juce::Image overBackdrop (const juce::Image& painted, juce::Colour backdrop)
{
    juce::Image shown (juce::Image::RGB, painted.getWidth(), painted.getHeight(), false);
    juce::Graphics g (shown);
    g.fillAll (backdrop);
    g.drawImageAt (painted, 0, 0);
    return shown;
}

/** How well a text of one colour reads where it is drawn: for every pixel of about that colour,
    the highest contrast to any pixel within two pixels of it, and the lowest of those over the
    text. 0 when no pixel has the text's colour.
*/
inline float weakestEdgeContrast (const juce::Image& shown, juce::Colour text)
{
    const auto isText = [text] (juce::Colour c)
    {
        return std::abs (c.getRed() - text.getRed()) + std::abs (c.getGreen() - text.getGreen())
                   + std::abs (c.getBlue() - text.getBlue()) < 24;
    };

    auto weakest = -1.0f;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
        {
            if (! isText (shown.getPixelAt (x, y)))
                continue;

            auto strongest = 1.0f;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (shown.getBounds().contains (x + dx, y + dy))
                        strongest = std::max (strongest, ColourContrast::ratio (text, shown.getPixelAt (x + dx, y + dy)));

            weakest = weakest < 0.0f ? strongest : std::min (weakest, strongest);
        }

    return std::max (weakest, 0.0f);
}
