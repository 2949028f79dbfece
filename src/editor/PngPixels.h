#pragma once

#include <juce_graphics/juce_graphics.h>

namespace PngPixels
{
/** Stores one row of 8-bit PNG pixels, `sourceStride` bytes apart (red, green, blue and, with
    alpha, its alpha), in a row of a JUCE image as JUCE's own PNG decoder does: premultiplied ARGB
    with alpha, RGB without.
*/
inline void storeRow (const juce::uint8* source, int sourceStride, bool alpha, juce::uint8* target, int targetStride,
                      int width) noexcept
{
    for (int x = 0; x < width; ++x, source += sourceStride, target += targetStride)
    {
        if (alpha)
        {
            auto* argb = reinterpret_cast<juce::PixelARGB*> (target);
            argb->setARGB (source[3], source[0], source[1], source[2]);
            argb->premultiply();
        }
        else
        {
            reinterpret_cast<juce::PixelRGB*> (target)->setARGB (0, source[0], source[1], source[2]);
        }
    }
}
} // namespace PngPixels
