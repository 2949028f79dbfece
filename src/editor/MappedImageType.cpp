#include "editor/MappedImageType.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace
{
class MappedPixelData : public juce::ImagePixelData
{
public:
    MappedPixelData (juce::Image::PixelFormat format, int w, int h)
        : ImagePixelData (format, w, h),
          pixelStride (format == juce::Image::RGB ? 3 : (format == juce::Image::ARGB ? 4 : 1)),
          lineStride ((pixelStride * juce::jmax (1, w) + 3) & ~3),
          bytes ((size_t) lineStride * (size_t) juce::jmax (1, h))
    {
        // Fresh anonymous pages read as zero: every image starts clear.
        auto* mapped = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();

        pixels = static_cast<juce::uint8*> (mapped);
    }

    ~MappedPixelData() override
    {
        ::munmap (pixels, bytes);
    }

    // No change messages: several threads draw frames into one image at once, and the image's
    // listener list is for one thread. Nothing caches these pixels before they are made.
    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = pixels + offset;
        bitmap.size = bytes - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;
        juce::ignoreUnused (mode);
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto* copy = new MappedPixelData (pixelFormat, width, height);
        std::memcpy (copy->pixels, pixels, bytes);
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<MappedImageType>(); }

private:
    const int pixelStride, lineStride;
    const size_t bytes;
    juce::uint8* pixels = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MappedPixelData)
};
} // namespace

juce::ImagePixelData::Ptr MappedImageType::create (juce::Image::PixelFormat format, int width, int height, bool) const
{
    return *new MappedPixelData (format, width, height);
}

int MappedImageType::getTypeID() const
{
    return 0x51394d49;   // a number none of JUCE's own image types uses
}
