#pragma once

#include "editor/PictureStore.h"

#include <functional>

/** One component's use of a picture or film strip: its frames made at the size the component draws
    them, so that a paint copies pixels instead of resampling a large picture.

    The owner tells it the area the frames fill in the component (setArea, after each layout); it
    asks the PictureStore for frames of that size on the display's pixel grid and draws them without
    resampling. Until frames for a new size are made (in the background), the frames of the
    previous size are drawn stretched into the new area, so a paint never waits. Message thread only.
*/
class DrawnStrip
{
public:
    /** The pictures drawn over each other (one for a plain picture or strip), cut into frameCount
        frames from the top.
    */
    DrawnStrip (std::vector<Pictures::Blob> layers, int frameCount);
    ~DrawnStrip();

    /** Called when frames for the current area have arrived: repaint. */
    std::function<void()> onNewFrames;

    /** Where a frame is drawn, in the component's coordinates; an empty area holds no frames. */
    void setArea (juce::Rectangle<float> area);
    juce::Rectangle<float> getArea() const noexcept { return area; }

    /** Other pictures for the same area (frames of the old ones are drawn until the new ones arrive). */
    void setLayers (std::vector<Pictures::Blob> layers);

    /** Lets go of the frames until the next setArea. */
    void release();

    /** Draws frame `index` into the area with the context's opacity; nothing for an index out of range
        or before any frames were made.
    */
    void draw (juce::Graphics&, int index);

    /** Draws an image made from the current frames (their size, on their pixel grid) where a frame
        goes; only while isUpToDate().
    */
    void drawOnGrid (juce::Graphics&, const juce::Image&) const;

    int getFrameCount() const noexcept { return frameCount; }
    /** The width and height of one frame of the first picture, as stored (read from its header). */
    juce::Point<int> getSourceFrameSize() const noexcept { return sourceFrameSize; }
    /** The frames held now (of this area or, while new ones are made, of the previous one). */
    const PictureStore::Frames& getFrames() const noexcept { return frames; }
    /** True when the frames held were made for the current area. */
    bool isUpToDate() const noexcept;

    /** The store hands out frames asked for. */
    void receive (const StripRequest&, PictureStore::Frames);

private:
    StripRequest requestFor (float scale) const;
    juce::AffineTransform gridTransform() const;
    void ask();
    void withdraw();

    std::vector<Pictures::Blob> layers;
    const int frameCount;
    juce::Point<int> sourceFrameSize;
    juce::Rectangle<float> area;
    float scale = 1.0f;          // display pixels per unit of the component, as last painted
    StripRequest asked;          // what the current area needs
    bool waiting = false;        // `asked` is pending in the store
    PictureStore::Frames frames;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DrawnStrip)
    JUCE_DECLARE_NON_COPYABLE (DrawnStrip)
};
