#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

/** The window's pictures, linked into the module as PNG files (tools/make-pictures.sh draws them).

    Every picture and film strip is a read-only blob in the binary; the PictureStore decodes them at
    the size the windows draw them.
*/
namespace Pictures
{
    struct Blob { const void* data = nullptr; size_t size = 0; };

    enum class Id { background, lpfScale22k, lpfScale40k, topBadge, aboutLogo, signalPath,
                    meterBar, meterPeak, transformer, stereoWeak, stereoStrong, midWeak, midStrong,
                    sideWeak, sideStrong, gainReduction };

    Blob get (Id);

    /** The film strip of a slider look style; an empty Blob for a style without a strip. */
    Blob sliderStrip (int style);

    /** The two-frame strip of a button look style; an empty Blob for a style without a strip. */
    Blob buttonStrip (int style);

    /** The picture of a legend that hides with its control ("ISOL", "MS"); an empty Blob for
        another text.
    */
    Blob legend (const juce::String& text);

    /** The width and height a PNG picture's header gives; (0, 0) for data that is no PNG. Reads
        nothing but the header, so a window can lay a picture out before it is decoded.
    */
    juce::Point<int> sizeOf (Blob);
}
