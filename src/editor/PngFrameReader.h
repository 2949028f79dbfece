#pragma once

#include "editor/EmbeddedPictures.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Reads any one frame of a film strip stored as a PNG whose frames can be read on their own:
    8-bit RGB or RGBA, one IDAT chunk per frame, each frame's compressed data starting afresh
    (a full flush of the compressor before it) and its first row filtered without the row above,
    and a private chunk "frIx" that holds the frame count. To any other PNG reader it is a plain
    picture; tools/picture-generator writes every picture of the window this way. A picture
    without that layout is read row by row from the top instead (PngRowReader).

    Frames come out in the pixel format JUCE's own PNG decoder gives the same file: premultiplied
    ARGB for RGBA, RGB otherwise. The reader is immutable once made, so any threads may read
    frames of one reader at the same time.
*/
class PngFrameReader
{
public:
    /** The private chunk that marks the layout and holds the frame count (4 bytes, big-endian). */
    static constexpr const char* frameCountChunk = "frIx";

    explicit PngFrameReader (Pictures::Blob picture);

    /** False when the data is no PNG of this layout. */
    bool isValid() const noexcept { return frameCount > 0; }
    int getWidth() const noexcept { return width; }
    int getFrameCount() const noexcept { return frameCount; }
    /** Whole frame heights from the top; rows beyond the last whole frame belong to no frame. */
    int getFrameHeight() const noexcept { return frameCount > 0 ? height / frameCount : 0; }
    bool hasAlpha() const noexcept { return alpha; }

    /** An image of one frame's size, in the format frames come out in. */
    juce::Image makeFrameImage() const;

    /** Fills the image (made by makeFrameImage) with a frame. False when the index is out of range
        or the frame's data is damaged.
    */
    bool readFrame (int index, juce::Image& frame) const;

private:
    struct Span
    {
        const juce::uint8* data;
        size_t size;
    };

    bool inflateFrame (int index, std::vector<juce::uint8>& rows) const;

    int width = 0, height = 0, frameCount = 0;
    bool alpha = false;
    std::vector<Span> frameData; // each frame's IDAT chunk
};
