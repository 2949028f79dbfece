#pragma once

#include <juce_graphics/juce_graphics.h>

/** The strip the wide layout adds right of the faceplate while the browser is open, drawn with the
    faceplate's finish: brushed charcoal, the dark header band under the bar, and the footer's dark
    well, at the same design heights as the faceplate picture.
*/
namespace SidePlate
{
/** A plate of the given pixel size for a window whose design unit is `unit` pixels (height / 1118).
    The same size always gives the same pixels.
*/
juce::Image draw (int width, int height, float unit);
} // namespace SidePlate
