#pragma once

#include <juce_graphics/juce_graphics.h>

/** A Gaussian blur of a picture of the window, for the backdrop of the About window and the card:
    the kernel of `size` taps per axis with weights exp(-d² / (2 radius²)), normalised, applied
    along the rows and then the columns; at the edges the nearest pixel stands in for the missing
    ones. Returns an ARGB image of the same size.
*/
juce::Image gaussianBlur (const juce::Image& source, float radius, int size);
