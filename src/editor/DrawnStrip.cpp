#include "editor/DrawnStrip.h"

#include <algorithm>
#include <cmath>

namespace
{
// A style without a picture has an empty blob: it draws nothing.
std::vector<Pictures::Blob> withoutEmpty (std::vector<Pictures::Blob> pictures)
{
    pictures.erase (std::remove_if (pictures.begin(), pictures.end(), [] (const auto& p) { return p.data == nullptr; }),
                    pictures.end());
    return pictures;
}
} // namespace

DrawnStrip::DrawnStrip (std::vector<Pictures::Blob> pictures, int numFrames)
    : layers (withoutEmpty (std::move (pictures))), frameCount (juce::jmax (1, numFrames))
{
    if (! layers.empty())
    {
        const auto size = Pictures::sizeOf (layers.front());
        sourceFrameSize = { size.x, size.y / frameCount };
    }
}

DrawnStrip::~DrawnStrip()
{
    withdraw();
}

void DrawnStrip::setArea (juce::Rectangle<float> newArea)
{
    if (newArea == area && (waiting || frames != nullptr))
        return;

    area = newArea;
    ask();
}

void DrawnStrip::setLayers (std::vector<Pictures::Blob> pictures)
{
    layers = withoutEmpty (std::move (pictures));
    ask();
}

void DrawnStrip::release()
{
    withdraw();
    frames = nullptr;
    area = {};
    asked = {};
}

bool DrawnStrip::isUpToDate() const noexcept
{
    return frames != nullptr && frames->request == asked;
}

StripRequest DrawnStrip::requestFor (float displayScale) const
{
    const auto device = area * displayScale;
    return { layers, frameCount, device.translated (-std::floor (device.getX()), -std::floor (device.getY())) };
}

void DrawnStrip::ask()
{
    const auto wanted = requestFor (scale);
    if (wanted == asked && (waiting || frames != nullptr))
        return;

    withdraw();
    asked = wanted;

    if (area.isEmpty() || layers.empty())
        return;

    auto& store = *PictureStore::getInstance();
    if (auto found = store.find (asked))
    {
        frames = std::move (found);
        return;
    }

    store.request (asked, *this);
    waiting = true;
}

void DrawnStrip::withdraw()
{
    if (! waiting)
        return;

    waiting = false;
    if (auto* store = PictureStore::getInstanceWithoutCreating())
        store->withdraw (asked, *this);
}

void DrawnStrip::receive (const StripRequest& request, PictureStore::Frames made)
{
    if (! waiting || ! (request == asked))
        return;

    waiting = false;
    frames = std::move (made);

    if (onNewFrames != nullptr)
        onNewFrames();
}

void DrawnStrip::draw (juce::Graphics& g, int index)
{
    // A display of another scale (the window moved, or a snapshot): frames for its pixel grid.
    if (const auto displayScale = g.getInternalContext().getPhysicalPixelScaleFactor(); displayScale != scale)
    {
        scale = displayScale;
        ask();
    }

    if (frames == nullptr || ! juce::isPositiveAndBelow (index, (int) frames->frames.size()) || g.isClipEmpty())
        return;

    const auto& frame = frames->frames[(size_t) index];
    if (isUpToDate())
    {
        drawOnGrid (g, frame);
        return;
    }

    // Frames of the previous size, stretched until the ones for this size arrive.
    const auto made = frames->request.area;
    if (made.isEmpty())
        return;

    // Shown for a moment only: the cheapest resampling keeps the paint short.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const auto device = area * scale;
    const auto stretch = juce::AffineTransform::translation (-made.getX(), -made.getY())
                             .scaled (device.getWidth() / made.getWidth(), device.getHeight() / made.getHeight())
                             .translated (device.getX(), device.getY());
    g.drawImageTransformed (frame, stretch.scaled (1.0f / scale));
}

// The frame's pixel (0, 0) on the display pixel at the area's whole-pixel corner: no resampling.
juce::AffineTransform DrawnStrip::gridTransform() const
{
    const auto device = area * scale;
    return juce::AffineTransform::translation (std::floor (device.getX()), std::floor (device.getY())).scaled (1.0f / scale);
}

void DrawnStrip::drawOnGrid (juce::Graphics& g, const juce::Image& image) const
{
    g.drawImageTransformed (image, gridTransform());
}
