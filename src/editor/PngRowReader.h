#pragma once

#include "editor/EmbeddedPictures.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** Reads an embedded PNG picture a few rows at a time, so that a tall film strip can be resampled
    frame by frame without ever holding the whole strip decoded.

    Rows come out in the pixel format JUCE's own PNG decoder gives the same file: premultiplied ARGB
    when the picture has alpha (an alpha channel or a transparent colour), RGB otherwise.
    Interlaced pictures cannot be read row by row and count as undecodable. Any thread; one reader
    belongs to one thread at a time.
*/
class PngRowReader
{
public:
    explicit PngRowReader (Pictures::Blob picture);
    ~PngRowReader();

    /** False when the data is no PNG this reader can read. */
    bool isValid() const noexcept { return decoder != nullptr; }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    bool hasAlpha() const noexcept { return alpha; }

    /** An image of the picture's width and the given height, in the format rows come out in. */
    juce::Image makeRowsImage (int rows) const;

    /** Fills the image (made by makeRowsImage) with the next rows of the picture. Returns false when
        the data ends early or is damaged; the reader is invalid from then on.
    */
    bool readNext (juce::Image& rows);

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder;
    int width = 0, height = 0;
    bool alpha = false;

    JUCE_DECLARE_NON_COPYABLE (PngRowReader)
};
