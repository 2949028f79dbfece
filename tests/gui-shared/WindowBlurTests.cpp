/*
 * Checks gaussianBlur on a single white pixel, whose spread must match weights computed here, and
 * on an even colour, which must not change.
 */
#include "gui-shared/WindowBlur.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// exp(-d² / 18) for d = -3..3, normalised: the closed form of a radius-3 kernel of 7 taps.
float tapWeight (int d)
{
    float sum = 0.0f;
    for (int i = -3; i <= 3; ++i)
        sum += std::exp (-(float) (i * i) / 18.0f);
    return std::exp (-(float) (d * d) / 18.0f) / sum;
}
} // namespace

TEST (WindowBlur, APointSpreadsByTheGaussianWeightsOfBothAxes)
{
    juce::Image image (juce::Image::ARGB, 21, 21, true);
    image.setPixelAt (10, 10, juce::Colours::white);

    const auto blurred = gaussianBlur (image, 3.0f, 7);

    for (const auto& [dx, dy] : { std::pair { 0, 0 }, std::pair { 1, 0 }, std::pair { 3, 3 }, std::pair { -2, 1 } })
    {
        // The blur is separable, so a pixel's weight is the product of one weight for each axis:
        // about 0.175 x 0.175 x 255 = 7.8 at the centre.
        const auto expected = 255.0f * tapWeight (dx) * tapWeight (dy);
        EXPECT_NEAR (blurred.getPixelAt (10 + dx, 10 + dy).getAlpha(), expected, 1.0f) << dx << ", " << dy;
    }
    EXPECT_EQ (blurred.getPixelAt (10 + 4, 10).getAlpha(), 0) << "beyond the kernel";
}

TEST (WindowBlur, AnEvenColourStaysTheSameUpToTheEdges)
{
    // Pixels next to the border have fewer neighbours than the kernel has taps, so this fails if
    // the missing ones darken the edge.
    juce::Image image (juce::Image::ARGB, 9, 5, false);
    image.clear (image.getBounds(), juce::Colour (0xff40608a));

    const auto blurred = gaussianBlur (image, 3.0f, 7);

    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 8, 4 }, std::pair { 4, 2 } })
        EXPECT_EQ (blurred.getPixelAt (x, y).getARGB(), 0xff40608au) << x << ", " << y;
}
