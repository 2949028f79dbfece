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

DrawnStrip::~DrawnStrip() = default;

void DrawnStrip::setArea (juce::Rectangle<float> newArea)
{
    if (newArea == area && frames != nullptr)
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
    frames = nullptr;
    previous = nullptr;
    area = {};
    asked = {};
}

bool DrawnStrip::isUpToDate() const noexcept
{
    return frames != nullptr && frames->request == asked && frames->isComplete();
}

StripRequest DrawnStrip::requestFor (float displayScale) const
{
    const auto device = area * displayScale;
    return { layers, frameCount, device.translated (-std::floor (device.getX()), -std::floor (device.getY())) };
}

void DrawnStrip::ask()
{
    const auto wanted = requestFor (scale);
    if (wanted == asked && frames != nullptr)
        return;

    asked = wanted;

    // The frames drawn so far stand in, stretched, until the new ones are all made.
    if (frames != nullptr && (previous == nullptr || frames->isComplete()))
        previous = frames;
    frames = nullptr;

    if (area.isEmpty() || layers.empty())
        return;

    auto& store = *PictureStore::getInstance();
    frames = store.obtain (asked);
    store.notifyWhenComplete (frames, *this);
}

void DrawnStrip::framesComplete (const PictureStore::Frames& made)
{
    if (made != frames)
        return;

    const auto stoodIn = previous != nullptr;
    previous = nullptr;

    if (stoodIn && onNewFrames != nullptr)
        onNewFrames();
}

void DrawnStrip::frameMade (const PictureStore::Frames& made)
{
    if (made == frames && onNewFrames != nullptr)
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

    if (! frames->isMade (index) && previous != nullptr && previous->isMade (index))
    {
        drawStretched (g, *previous, index);
        return;
    }

    // A frame a background thread is making is left out of this paint rather than waited for.
    auto& store = *PictureStore::getInstance();
    if (store.makeIfUntaken (*frames, index))
        drawOnGrid (g, frames->frames[(size_t) index]);
    else
        store.notifyWhenMade (frames, index, *this);
}

// A frame of the previous size, shown for a moment only: the cheapest resampling keeps the paint short.
void DrawnStrip::drawStretched (juce::Graphics& g, const StripFrames& made, int index) const
{
    const auto madeArea = made.request.area;
    if (madeArea.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const auto device = area * scale;
    const auto stretch = juce::AffineTransform::translation (-madeArea.getX(), -madeArea.getY())
                             .scaled (device.getWidth() / madeArea.getWidth(), device.getHeight() / madeArea.getHeight())
                             .translated (device.getX(), device.getY());
    g.drawImageTransformed (made.frames[(size_t) index], stretch.scaled (1.0f / scale));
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
