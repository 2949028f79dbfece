#pragma once

#include "editor/PictureStore.h"

#include <functional>

/** One component's use of a picture or film strip: its frames made at the size the component draws
    them, so that a paint copies pixels instead of resampling a large picture.

    The owner tells it the area the frames fill in the component (setArea, after each layout); it
    asks the PictureStore for frames of that size on the display's pixel grid and draws them without
    resampling. The store makes them in the background; a paint that needs a frame not made yet
    draws the frame of the previous size stretched, while there is one; else it makes the frame in
    place when no thread has taken it up (once: the store keeps it), or draws nothing for it and
    has onNewFrames called once the thread making it is done. A paint never waits, and a first
    paint costs only the frames it shows. Message thread only.
*/
class DrawnStrip
{
public:
    /** The pictures drawn over each other (one for a plain picture or strip), cut into frameCount
        frames from the top.
    */
    DrawnStrip (std::vector<Pictures::Blob> layers, int frameCount);
    ~DrawnStrip();

    /** Called when frames for the current area have arrived, or a frame a paint skipped: repaint. */
    std::function<void()> onNewFrames;

    /** Where a frame is drawn, in the component's coordinates; an empty area holds no frames. */
    void setArea (juce::Rectangle<float> area);
    juce::Rectangle<float> getArea() const noexcept { return area; }

    /** Other pictures for the same area (frames of the old ones are drawn until the new ones arrive). */
    void setLayers (std::vector<Pictures::Blob> layers);

    /** Lets go of the frames until the next setArea. */
    void release();

    /** Draws frame `index` into the area with the context's opacity; nothing for an index out of range
        or for pictures that cannot be read.
    */
    void draw (juce::Graphics&, int index);

    /** Draws an image made from the current frames (their size, on their pixel grid) where a frame
        goes; only while isUpToDate().
    */
    void drawOnGrid (juce::Graphics&, const juce::Image&) const;

    int getFrameCount() const noexcept { return frameCount; }
    /** The width and height of one frame of the first picture, as stored (read from its header). */
    juce::Point<int> getSourceFrameSize() const noexcept { return sourceFrameSize; }
    /** The frames for the current area (some perhaps not made yet); null for pictures that cannot be read. */
    const PictureStore::Frames& getFrames() const noexcept { return frames; }
    /** True when the frames held were made for the current area, every one of them. */
    bool isUpToDate() const noexcept;

    /** The store tells that every frame of the frames asked for is made. */
    void framesComplete (const PictureStore::Frames&);
    /** The store tells that a frame a paint skipped is made. */
    void frameMade (const PictureStore::Frames&);

private:
    StripRequest requestFor (float scale) const;
    juce::AffineTransform gridTransform() const;
    void ask();
    void drawStretched (juce::Graphics&, const StripFrames&, int index) const;

    std::vector<Pictures::Blob> layers;
    const int frameCount;
    juce::Point<int> sourceFrameSize;
    juce::Rectangle<float> area;
    float scale = 1.0f;          // display pixels per unit of the component, as last painted
    StripRequest asked;          // what the current area needs
    PictureStore::Frames frames;    // for `asked`
    PictureStore::Frames previous;  // of the area before, drawn stretched until `frames` are all made

    JUCE_DECLARE_WEAK_REFERENCEABLE (DrawnStrip)
    JUCE_DECLARE_NON_COPYABLE (DrawnStrip)
};
