#pragma once

#include <juce_graphics/juce_graphics.h>

/** Software images whose pixels are pages mapped from the system for each image alone.

    The window's pictures are made on background threads, each of which the C library gives a heap
    of its own; a freed picture there would stay resident in that heap. Pixels mapped for themselves
    go back to the system the moment the last image using them is gone, whichever thread made them.
    Drawing and reading work as for juce::SoftwareImageType, from several threads at once on parts
    of one image that do not overlap: the pixels send no change messages.
*/
class MappedImageType : public juce::ImageType
{
public:
    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat, int width, int height, bool clearImage) const override;
    int getTypeID() const override;
};
