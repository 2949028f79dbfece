/*
 * Blurs an image in two one-dimensional passes that share one normalised kernel. The source
 * becomes ARGB, the first pass writes its rows into an intermediate image, and the second blurs
 * that image's columns into the result. Two passes read 2 x size pixels for each output pixel
 * instead of size x size.
 */
#include "gui-shared/WindowBlur.h"

#include <cmath>
#include <vector>

namespace
{
std::vector<float> gaussianWeights (float radius, int size)
{
    std::vector<float> weights ((size_t) size);
    // An odd size is symmetric: 5 taps run from -2 to 2, while 4 run from -2 to 1. The radius must
    // not be 0, which would make the centre weight 0 / 0.
    const auto centre = size / 2;
    auto sum = 0.0f;

    for (int i = 0; i < size; ++i)
    {
        const auto d = (float) (i - centre);
        weights[(size_t) i] = std::exp (-d * d / (2.0f * radius * radius));
        sum += weights[(size_t) i];
    }

    // Weights that add up to 1 keep a flat area at its brightness.
    for (auto& weight : weights)
        weight /= sum;

    return weights;
}

// One pass along rows (horizontal) or columns: every channel of every pixel becomes the weighted
// sum of its neighbours, the nearest edge pixel standing in beyond the image.
void blurPass (const juce::Image& source, juce::Image& target, const std::vector<float>& weights, bool horizontal)
{
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (target, juce::Image::BitmapData::writeOnly);
    const auto width = source.getWidth(), height = source.getHeight();
    const auto centre = (int) weights.size() / 2;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            float sums[4] {};

            for (int i = 0; i < (int) weights.size(); ++i)
            {
                // At x = 0 with 5 taps, the offsets -2 and -1 both read column 0.
                const auto sx = horizontal ? juce::jlimit (0, width - 1, x + i - centre) : x;
                const auto sy = horizontal ? y : juce::jlimit (0, height - 1, y + i - centre);
                const auto* pixel = in.getPixelPointer (sx, sy);

                for (int c = 0; c < 4; ++c)
                    sums[c] += weights[(size_t) i] * (float) pixel[c];
            }

            auto* pixel = out.getPixelPointer (x, y);
            for (int c = 0; c < 4; ++c)
                pixel[c] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (sums[c]));
        }
    }
}
} // namespace

juce::Image gaussianBlur (const juce::Image& source, float radius, int size)
{
    // blurPass reads four bytes per pixel, which ARGB guarantees.
    const auto argb = source.convertedToFormat (juce::Image::ARGB);
    const auto weights = gaussianWeights (radius, size);

    // Left uncleared, since a pass writes every pixel.
    juce::Image rows (juce::Image::ARGB, argb.getWidth(), argb.getHeight(), false);
    juce::Image result (juce::Image::ARGB, argb.getWidth(), argb.getHeight(), false);
    blurPass (argb, rows, weights, true);
    blurPass (rows, result, weights, false);
    return result;
}
