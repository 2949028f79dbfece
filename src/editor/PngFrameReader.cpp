/*
 * Indexes a PNG whose frames sit in separate IDAT chunks, then decodes any one of them without
 * touching the rest. The constructor walks the chunks once and keeps sizes plus pointers into the
 * picture's bytes, so those bytes must outlive the reader. readFrame inflates one chunk into a row
 * buffer, undoes the row filters from top to bottom and stores the pixels in the caller's image.
 * Reading changes no member and its scratch memory belongs to the thread or the call.
 */
#include "editor/PngFrameReader.h"

#include "editor/MappedImageType.h"
#include "editor/PngPixels.h"

#include <zlib.h>

#include <cstring>

namespace
{
constexpr juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
// The first chunk opens with the zlib stream's two-byte header, which a raw inflate would take for
// compressed data. Later chunks continue the same stream and have none.
constexpr int zlibHeaderBytes = 2;

juce::uint32 bigEndian32 (const juce::uint8* p) noexcept
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}

// Picks the neighbour (a left, b above, c upper left) closest to a + b - c. With a = 10, b = 20, c
// = 12 the estimate is 18, the distances are 8, 2 and 6, and b wins. Ties go to a, then b; another
// order would decode wrong pixels.
int paeth (int a, int b, int c) noexcept
{
    const auto p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Undoes one row's filter in place; `above` is the row above (zeros for a frame's first row).
bool unfilter (juce::uint8 type, juce::uint8* row, const juce::uint8* above, size_t bytes, size_t pixelBytes) noexcept
{
    switch (type)
    {
        case 0:
            return true;
        case 1:
            // The first pixel has no left neighbour and stays as it is. Going left to right
            // matters, as each byte adds one that is already restored.
            for (size_t i = pixelBytes; i < bytes; ++i)
                row[i] = (juce::uint8) (row[i] + row[i - pixelBytes]);
            return true;
        case 2:
            for (size_t i = 0; i < bytes; ++i)
                row[i] = (juce::uint8) (row[i] + above[i]);
            return true;
        case 3:
            // The sum is formed as int, so it does not wrap before the halving: 200 left and 100
            // above average to 150.
            for (size_t i = 0; i < bytes; ++i)
                row[i] = (juce::uint8) (row[i] + ((i >= pixelBytes ? row[i - pixelBytes] : 0) + above[i]) / 2);
            return true;
        case 4:
            for (size_t i = 0; i < bytes; ++i)
            {
                const int a = i >= pixelBytes ? row[i - pixelBytes] : 0, c = i >= pixelBytes ? above[i - pixelBytes] : 0;
                row[i] = (juce::uint8) (row[i] + paeth (a, above[i], c));
            }
            return true;
        default:
            return false;
    }
}
} // namespace

PngFrameReader::PngFrameReader (Pictures::Blob picture)
{
    const auto* bytes = static_cast<const juce::uint8*> (picture.data);
    if (bytes == nullptr || picture.size < sizeof (signature) || std::memcmp (bytes, signature, sizeof (signature)) != 0)
        return;

    int declaredFrames = 0;
    bool headerFits = false;

    // Every chunk: length, type, data, checksum. The checksums are not read again: the pictures
    // are part of the binary, whose build checks their digests.
    for (size_t at = sizeof (signature); at + 12 <= picture.size;)
    {
        const auto length = (size_t) bigEndian32 (bytes + at);
        const auto* type = bytes + at + 4;
        const auto* data = bytes + at + 8;
        // The loop condition leaves at least 12 bytes, so the subtraction cannot wrap, and a huge
        // length cannot overflow as it could in a sum. Returning here leaves frameCount at 0,
        // which marks the reader invalid.
        if (length > picture.size - at - 12)
            return;

        if (std::memcmp (type, "IHDR", 4) == 0 && length == 13)
        {
            // Clamped while still unsigned, since a value above the int range could turn negative
            // in the cast.
            width = (int) std::min (bigEndian32 (data), (juce::uint32) 65536);
            height = (int) std::min (bigEndian32 (data + 4), (juce::uint32) 65536);
            const auto bitDepth = data[8], colourType = data[9], interlace = data[12];
            alpha = colourType == 6;
            headerFits = width > 0 && height > 0 && bitDepth == 8 && (colourType == 2 || colourType == 6) && interlace == 0;
        }
        else if (std::memcmp (type, frameCountChunk, 4) == 0 && length == 4)
        {
            declaredFrames = (int) std::min (bigEndian32 (data), (juce::uint32) 65536);
        }
        else if (std::memcmp (type, "IDAT", 4) == 0)
        {
            frameData.push_back ({ data, length });
        }
        else if (std::memcmp (type, "IEND", 4) == 0)
        {
            break;
        }

        at += length + 12;
    }

    // One chunk per declared frame lets a frame's index serve as its index in frameData. No more
    // frames than rows keeps the frame height at 1 or more: 1000 rows and 30 frames give 33 rows
    // each, with 10 left over. The first chunk must be longer than the header that inflateFrame
    // cuts off.
    if (headerFits && declaredFrames > 0 && declaredFrames <= height && (int) frameData.size() == declaredFrames
        && frameData.front().size > (size_t) zlibHeaderBytes)
        frameCount = declaredFrames;
    else
        width = height = 0;
}

juce::Image PngFrameReader::makeFrameImage() const
{
    return juce::Image (alpha ? juce::Image::ARGB : juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, getFrameHeight()),
                        false, MappedImageType());
}

bool PngFrameReader::inflateFrame (int index, std::vector<juce::uint8>& rows) const
{
    // A copy, so that skipping the header leaves the stored span as it was.
    auto span = frameData[(size_t) index];
    if (index == 0)
    {
        span.data += zlibHeaderBytes;
        span.size -= zlibHeaderBytes;
    }

    // Each frame's data begins a block of its own and refers to nothing before it: a raw inflate
    // from there reads it whole.
    z_stream stream {};
    // Negative window bits select raw deflate, with neither header nor checksum expected.
    if (inflateInit2 (&stream, -MAX_WBITS) != Z_OK)
        return false;

    stream.next_in = const_cast<Bytef*> (span.data);
    stream.avail_in = (uInt) span.size;
    stream.next_out = rows.data();
    stream.avail_out = (uInt) rows.size();

    auto result = Z_OK;
    while (result == Z_OK && stream.avail_out > 0 && stream.avail_in > 0)
        result = inflate (&stream, Z_SYNC_FLUSH);

    // A full buffer is the real test. Data that runs out early leaves avail_out above 0 and fails,
    // whatever the status says.
    const auto complete = stream.avail_out == 0 && (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR);
    inflateEnd (&stream);
    return complete;
}

bool PngFrameReader::readFrame (int index, juce::Image& frame) const
{
    const auto frameHeight = getFrameHeight();
    // The image must match exactly, because the rows below are written without further bounds
    // checks.
    if (! juce::isPositiveAndBelow (index, frameCount) || frame.getWidth() != width || frame.getHeight() != frameHeight)
        return false;

    const size_t pixelBytes = alpha ? 4 : 3, rowBytes = pixelBytes * (size_t) width;

    // The rows as inflated: kept by each thread from frame to frame, up to a film strip's frame.
    constexpr size_t largestKept = 1 << 20;
    thread_local std::vector<juce::uint8> keptRows;
    std::vector<juce::uint8> ownRows;
    // Every row carries one filter byte before its pixels: 100 RGBA pixels take 401 bytes.
    const auto rowsBytes = (rowBytes + 1) * (size_t) frameHeight;
    auto& rows = rowsBytes <= largestKept ? keptRows : ownRows;
    rows.resize (rowsBytes);
    if (! inflateFrame (index, rows))
        return false;

    const std::vector<juce::uint8> none (rowBytes);
    const juce::Image::BitmapData target (frame, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < frameHeight; ++y)
    {
        auto* row = rows.data() + (size_t) y * (rowBytes + 1);
        // Types 0 and 1 use nothing from above. In the buffer, row - rowBytes is the first pixel
        // byte of the previous row, just past its filter byte: with 401-byte rows, row 1 starts at
        // 401 and 401 - 400 = 1.
        const auto filter = row[0];
        // A frame's first row must not need the row above, which belongs to another frame.
        if ((y == 0 && index > 0 && filter > 1)
            || ! unfilter (filter, row + 1, y == 0 ? none.data() : row - rowBytes, rowBytes, pixelBytes))
            return false;

        PngPixels::storeRow (row + 1, (int) pixelBytes, alpha, target.getLinePointer (y), target.pixelStride, width);
    }

    return true;
}
