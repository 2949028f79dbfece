/*
 * Feeds a PNG held in memory to libpng and hands out its rows from top to bottom, a batch at a
 * time. The constructor checks the signature and has Decoder read the header and choose the
 * conversions; readNext then pulls each row through Decoder's single row buffer into the caller's
 * image. Decoding only moves forward, so a row once read cannot be had again from the same reader.
 * An error in a guarded libpng step comes back as false.
 */
#include "editor/PngRowReader.h"

#include "editor/MappedImageType.h"
#include "editor/PngPixels.h"

#include <png.h>

#include <csetjmp>

namespace
{
// libpng must not get control back from its error handler. The jump lands at the setjmp in
// guarded, so calls that can raise an error belong inside a guarded step.
[[noreturn]] void onError (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void onWarning (png_structp, png_const_charp) {}

// Runs one libpng step; false when libpng reported an error, which jumps back here. The steps
// create no C++ objects, so nothing is skipped by the jump.
template <typename Step>
bool guarded (png_structp png, Step&& step)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    step();
    return true;
}
} // namespace

struct PngRowReader::Decoder
{
    explicit Decoder (Pictures::Blob picture) : data (static_cast<const png_byte*> (picture.data)), size (picture.size) {}

    ~Decoder()
    {
        // Also runs after a header that failed halfway, when png or info may still be null.
        png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    }

    static void read (png_structp png, png_bytep target, png_size_t count)
    {
        auto& self = *static_cast<Decoder*> (png_get_io_ptr (png));
        // The position never passes the size, so the subtraction cannot wrap.
        if (count > self.size - self.position)
            png_error (png, "the picture ends early");

        std::memcpy (target, self.data + self.position, count);
        self.position += count;
    }

    // The same conversions as JUCE's PNG decoder: 8 bits per channel, palettes, greys and a
    // transparent colour expanded, and every row as RGBA.
    bool readHeader (int& pictureWidth, int& pictureHeight, bool& hasAlpha)
    {
        png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png == nullptr)
            return false;
        info = png_create_info_struct (png);
        if (info == nullptr)
            return false;

        png_uint_32 w = 0, h = 0;
        int bitDepth = 0, colourType = 0, interlace = 0, transparent = 0;

        const auto ok = guarded (png, [&]
        {
            png_set_read_fn (png, this, read);
            // The pictures are part of the binary, whose build checks their digests: the
            // checksums of their chunks and compressed data need not be computed again.
            png_set_crc_action (png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
            png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
            png_read_info (png, info);
            png_get_IHDR (png, info, &w, &h, &bitDepth, &colourType, &interlace, nullptr, nullptr);

            // Conversions have to be requested after png_read_info and before
            // png_read_update_info, which works out the row size they lead to.
            if (bitDepth == 16)
                png_set_strip_16 (png);
            if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
                png_set_expand (png);
            if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_gray_to_rgb (png);

            png_bytep transparentAlphas = nullptr;
            png_color_16p transparentColour = nullptr;
            png_get_tRNS (png, info, &transparentAlphas, &transparent, &transparentColour);
            if (png_get_valid (png, info, PNG_INFO_tRNS) != 0)
                png_set_expand (png);

            // Adds an opaque alpha only where the picture has none by now, so each row ends up
            // with four bytes per pixel.
            png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
            png_read_update_info (png, info);
        });

        // The row size must be exactly what rowBytes is given below, 400 bytes for 100 pixels,
        // because libpng writes whole rows there.
        if (! ok || interlace != PNG_INTERLACE_NONE || w == 0 || h == 0 || w > 65536 || h > 65536
            || png_get_rowbytes (png, info) != (size_t) w * 4)
            return false;

        pictureWidth = (int) w;
        pictureHeight = (int) h;
        // Judged by the source picture, since after the conversions even an opaque one has an
        // alpha byte.
        hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparent != 0;
        rowBytes.resize ((size_t) w * 4);
        return true;
    }

    bool readRow()
    {
        return guarded (png, [this] { png_read_row (png, rowBytes.data(), nullptr); });
    }

    const png_byte* data;
    size_t size, position = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_byte> rowBytes;
    int rowsRead = 0;
};

PngRowReader::PngRowReader (Pictures::Blob picture)
{
    // The size is tested first because the signature check reads eight bytes.
    if (picture.data == nullptr || picture.size < 8
        || png_sig_cmp (static_cast<png_const_bytep> (picture.data), 0, 8) != 0)
        return;

    decoder = std::make_unique<Decoder> (picture);
    if (! decoder->readHeader (width, height, alpha))
    {
        decoder.reset();
        width = height = 0;
    }
}

PngRowReader::~PngRowReader() = default;

juce::Image PngRowReader::makeRowsImage (int rows) const
{
    return juce::Image (alpha ? juce::Image::ARGB : juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, rows), false,
                        MappedImageType());
}

bool PngRowReader::readNext (juce::Image& rows)
{
    // A batch that would pass the end is refused whole and the reader stays valid: after 96 of 100
    // rows, a request for 8 fails but one for 4 still works.
    if (decoder == nullptr || rows.getWidth() != width || decoder->rowsRead + rows.getHeight() > height)
        return false;

    const juce::Image::BitmapData target (rows, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < rows.getHeight(); ++y)
    {
        if (! decoder->readRow())
        {
            // libpng cannot carry on after an error, so dropping the decoder makes isValid false.
            // Rows stored before it stay in the image.
            decoder.reset();
            return false;
        }

        PngPixels::storeRow (decoder->rowBytes.data(), 4, alpha, target.getLinePointer (y), target.pixelStride, width);
    }

    decoder->rowsRead += rows.getHeight();
    return true;
}
