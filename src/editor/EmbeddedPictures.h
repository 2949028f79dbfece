#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

/** The window's pictures, linked into the module as PNG files (tools/make-pictures.sh draws them).

    Every picture and film strip is a read-only blob in the binary; load() decodes one through
    the image cache, so windows share the decoded images.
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

    /** Decodes through juce::ImageCache::getFromMemory (keyed by the data's address, so a second
        window decodes nothing); a null image for an empty blob or undecodable data.
    */
    juce::Image load (Blob);

    /** Cuts a strip once into frameCount frames: frame height trunc(h / frameCount), frame i at
        y = trunc(i × frame height). The frames share the strip's pixels.
    */
    std::vector<juce::Image> cutFrames (const juce::Image& strip, int frameCount);
}
