/*
 * Draws pictures in software and writes them as PNG strips whose frames can each be decompressed
 * alone. A caller's drawing function runs on a canvas several times the final size, which is then
 * averaged down to smooth the edges; the text, shadow and key helpers draw on whichever Graphics
 * they are handed. Frames are joined top to bottom by stack, and writePng divides such a strip by
 * height again, so it needs the same number of frames. The only state kept between calls is the
 * typefaces and the checksum table, each built at first use.
 */
#include "Canvas.h"

#include "editor/PngFrameReader.h"

#include <zlib.h>

#include <stdexcept>
#include <utility>

namespace Canvas
{
namespace
{
// Ends the whole program when the font file cannot be read, so no picture is drawn with a
// substitute font.
juce::Typeface::Ptr loadTypeface (const char* path)
{
    juce::MemoryBlock data;
    if (! juce::File (path).loadFileAsData (data))
    {
        std::fprintf (stderr, "cannot read %s (Debian package fonts-inter)\n", path);
        std::exit (1);
    }
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

const juce::Typeface::Ptr& interMedium()
{
    static const auto typeface = loadTypeface ("/usr/share/fonts/opentype/inter/Inter-Medium.otf");
    return typeface;
}

const juce::Typeface::Ptr& interBold()
{
    static const auto typeface = loadTypeface ("/usr/share/fonts/opentype/inter/Inter-Bold.otf");
    return typeface;
}
} // namespace

juce::Font medium (float height) { return juce::Font (interMedium()).withHeight (height); }
juce::Font bold (float height) { return juce::Font (interBold()).withHeight (height); }
juce::Font legend (float height) { return bold (height).withExtraKerningFactor (0.08f); }

// `draw` works in final coordinates whatever the factor: a 100 x 40 picture at factor 4 is painted
// on 400 x 160 pixels through the scaling transform.
juce::Image render (int width, int height, bool withAlpha, int factor,
                    const std::function<void (juce::Graphics&)>& draw)
{
    // ARGB even for an opaque result, because downsample reads its source as PixelARGB.
    juce::Image big (juce::Image::ARGB, width * factor, height * factor, true, juce::SoftwareImageType());
    {
        juce::Graphics g (big);
        g.addTransform (juce::AffineTransform::scale ((float) factor));
        draw (g);
    }
    auto small = downsample (big, factor);
    return withAlpha ? small : small.convertedToFormat (juce::Image::RGB);
}

// Averages each factor x factor block into one pixel. The source must be ARGB; columns and rows
// beyond a multiple of the factor are dropped.
juce::Image downsample (const juce::Image& source, int factor)
{
    const int width = source.getWidth() / factor, height = source.getHeight() / factor;
    juce::Image result (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const int count = factor * factor;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The sums are of premultiplied values, so a transparent pixel adds no colour and
            // cannot tint the edge of a shape.
            int sum[4] = {};
            for (int dy = 0; dy < factor; ++dy)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x * factor, y * factor + dy));
                for (int dx = 0; dx < factor; ++dx, ++p)
                {
                    sum[0] += p->getAlpha();
                    sum[1] += p->getRed();
                    sum[2] += p->getGreen();
                    sum[3] += p->getBlue();
                }
            }
            auto* q = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            // Adding half the count rounds to nearest: at factor 4 a sum of 40 gives (40 + 8) / 16
            // = 3, not 2. Rounding all four channels alike keeps each colour at or below alpha, as
            // premultiplied pixels require.
            const auto mean = [count] (int s) { return (juce::uint8) ((s + count / 2) / count); };
            q->setARGB (mean (sum[0]), mean (sum[1]), mean (sum[2]), mean (sum[3]));
        }
    }
    return result;
}

void dither (juce::Image& image, juce::int64 seed, float amount)
{
    juce::Random random (seed);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // The difference of two uniform numbers centres on zero and stays within the amount
            // either way. It is drawn before the alpha test, so a pixel's noise depends on the
            // seed and its position, not on which other pixels are opaque.
            const auto noise = (random.nextFloat() - random.nextFloat()) * amount;
            auto colour = data.getPixelColour (x, y);
            if (colour.getAlpha() != 255)
                continue;
            // One noise value shifts all three channels, which changes brightness rather than hue.
            // The sum is rounded to a whole level, so an amount below 0.5 changes nothing; noise
            // of 0.7 takes 100 to 101.
            const auto shift = [noise] (juce::uint8 c) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (c + noise)); };
            data.setPixelColour (x, y, juce::Colour (shift (colour.getRed()), shift (colour.getGreen()), shift (colour.getBlue())));
        }
    }
}

// Needs at least one frame, and all of one size: the first frame sets the format and the spacing,
// so frame i starts at row i * height.
juce::Image stack (const std::vector<juce::Image>& frames)
{
    jassert (! frames.empty());
    const int width = frames.front().getWidth(), height = frames.front().getHeight();
    juce::Image strip (frames.front().getFormat(), width, height * (int) frames.size(), true, juce::SoftwareImageType());
    juce::Graphics g (strip);
    for (size_t i = 0; i < frames.size(); ++i)
        g.drawImageAt (frames[i], 0, (int) i * height);
    return strip;
}

// The order matters: a dark copy slightly above and a faint light one slightly below go down
// first, and the text covers all but their rims. The font and colour stay set on `g` afterwards.
void engrave (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
              juce::Colour colour, juce::Justification justification)
{
    g.setFont (font);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawText (text, area.translated (0.0f, -0.6f), justification, false);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawText (text, area.translated (0.0f, 0.8f), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

namespace
{
// One running-mean pass of half-width r along rows (or columns) of a single-channel image.
void boxPass (juce::Image& image, int r, bool alongRows)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int lines = alongRows ? image.getHeight() : image.getWidth();
    const int length = alongRows ? image.getWidth() : image.getHeight();
    // Holds the line's original values, since the results are written over the pixels the window
    // has yet to subtract.
    std::vector<int> line ((size_t) length);
    const auto at = [&] (int line_, int i) -> juce::uint8&
    { return *(alongRows ? data.getPixelPointer (i, line_) : data.getPixelPointer (line_, i)); };

    for (int l = 0; l < lines; ++l)
    {
        for (int i = 0; i < length; ++i)
            line[(size_t) i] = at (l, i);
        // The window for position 0. Positions outside the line count as zero while the divisor
        // stays 2r + 1, so the mask fades towards its borders.
        int sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < length) ? line[(size_t) i] : 0;
        for (int i = 0; i < length; ++i)
        {
            at (l, i) = (juce::uint8) ((sum + r) / (2 * r + 1));
            const int out = i - r, in = i + r + 1;
            // Slides the window one step by adding the value that enters and subtracting the one
            // that leaves, so the cost does not grow with r.
            sum += (in < length ? line[(size_t) in] : 0) - (out >= 0 ? line[(size_t) out] : 0);
        }
    }
}

// Three box passes each way approximate a Gaussian of about the given radius.
void blur (juce::Image& mask, int radius)
{
    // Three passes spread a pixel by 3r each way: radius 12 gives r = 4 and a reach of 12. Below 3
    // the half-width is still 1, so even a radius of 0 blurs a little.
    const int r = juce::jmax (1, radius / 3);
    for (int pass = 0; pass < 3; ++pass)
    {
        boxPass (mask, r, true);
        boxPass (mask, r, false);
    }
}
} // namespace

void shadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius, juce::Point<float> offset)
{
    // Draw the blurred mask at the canvas's resolution so it stays smooth when scaled down.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The margin of twice the radius plus 2 leaves the blur room to fade out before the mask ends.
    const auto bounds = shape.getBounds().translated (offset.x, offset.y).expanded (radius * 2.0f + 2.0f);
    const int w = juce::roundToInt (bounds.getWidth() * scale), h = juce::roundToInt (bounds.getHeight() * scale);
    if (w <= 0 || h <= 0)
        return;

    juce::Image mask (juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics mg (mask);
        // Moves the offset shape to the mask's origin, then scales to pixels. For a left edge at
        // 10, offset 2 and radius 4, the bounds start at 12 - 10 = 2, the move is -2 + 2 = 0, and
        // the edge lands at 10, just inside the margin.
        mg.addTransform (juce::AffineTransform::translation (-bounds.getX() + offset.x, -bounds.getY() + offset.y)
                             .scaled (scale));
        mg.setColour (juce::Colours::white);
        mg.fillPath (shape);
    }
    blur (mask, juce::roundToInt (radius * scale));

    juce::Graphics::ScopedSaveState state (g);
    g.setColour (colour);
    // The final `true` uses the mask as coverage for the current colour, whose own alpha still
    // applies. Scaling by 1 / scale brings mask pixels back to the size of canvas pixels.
    g.drawImageTransformed (mask, juce::AffineTransform::scale (1.0f / scale).translated (bounds.getX(), bounds.getY()), true);
}

// Paints from the back forwards: shadow, body, top highlight, outline. The lift sets both blur and
// offset of the shadow: a lift of 2 gives radius 3 and a shift of 0.8 right and 2 down.
void raisedKey (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour top, juce::Colour bottom,
                float lift)
{
    juce::Path outline;
    outline.addRoundedRectangle (area, corner);
    shadow (g, outline, juce::Colours::black.withAlpha (0.8f), lift * 1.5f, { lift * 0.4f, lift });
    g.setGradientFill (juce::ColourGradient (top, 0.0f, area.getY(), bottom, 0.0f, area.getBottom(), false));
    g.fillPath (outline);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    // Inset by 0.7 of the corner radius at both ends, to keep the highlight off the rounded
    // corners.
    g.fillRoundedRectangle (area.getX() + corner * 0.7f, area.getY() + 0.4f, area.getWidth() - corner * 1.4f, 0.8f, 0.4f);
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.drawRoundedRectangle (area, corner, 0.7f);
}

namespace
{
// The CRC-32 that PNG chunks carry, one table lookup per byte. The inversions at both ends let an
// earlier result be passed as `crc` to continue over more data.
juce::uint32 crc32 (const juce::uint8* data, size_t size, juce::uint32 crc = 0)
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// The length counts the data alone, while the checksum covers type and data, hence the joined
// block. `type` must have four characters; 4 bytes of data make a chunk of 16.
void writeChunk (juce::OutputStream& out, const char* type, const juce::MemoryBlock& data)
{
    out.writeIntBigEndian ((int) data.getSize());
    juce::MemoryBlock typed (type, 4);
    typed.append (data.getData(), data.getSize());
    out.write (typed.getData(), typed.getSize());
    out.writeIntBigEndian ((int) crc32 (static_cast<const juce::uint8*> (typed.getData()), typed.getSize()));
}

// Picks the neighbour (left, above, above left) nearest to a + b - c, with ties going in that
// order, as PNG decoders do. For 10, 20, 12 the estimate is 18, so 20 is chosen.
int paeth (int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs (p - a), pb = std::abs (p - b), pc = std::abs (p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// The PNG row filters up to `lastType` (4: all five; 1: none and Sub, which need no row above);
// the one with the smallest sum of signed residuals is kept.
std::vector<juce::uint8> filterRow (const std::vector<juce::uint8>& row, const std::vector<juce::uint8>& above, int bytesPerPixel,
                                    int lastType)
{
    std::vector<juce::uint8> best;
    long bestCost = -1;
    for (int type = 0; type <= lastType; ++type)
    {
        std::vector<juce::uint8> filtered (row.size() + 1);
        filtered[0] = (juce::uint8) type;
        long cost = 0;
        for (size_t i = 0; i < row.size(); ++i)
        {
            const int a = i >= (size_t) bytesPerPixel ? row[i - (size_t) bytesPerPixel] : 0;
            const int b = above[i];
            const int c = i >= (size_t) bytesPerPixel ? above[i - (size_t) bytesPerPixel] : 0;
            const int predicted = type == 0 ? 0 : type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : paeth (a, b, c);
            // Wraps modulo 256, which the decoder's addition undoes: 3 predicted as 5 is stored as
            // 254 and costs 2, being read as -2 below.
            const auto residual = (juce::uint8) (row[i] - predicted);
            filtered[i + 1] = residual;
            cost += std::abs ((int) (juce::int8) residual);
        }
        // Strictly smaller, so a tie keeps the lower filter type and the output stays the same
        // from run to run.
        if (bestCost < 0 || cost < bestCost)
        {
            bestCost = cost;
            best = std::move (filtered);
        }
    }
    return best;
}

// Deflates the rows handed to it into one block of output per frame: each frame ends with a full
// flush (the last with the stream's end), so that a reader can start inflating at any frame.
class FrameDeflater
{
public:
    FrameDeflater()
    {
        if (deflateInit2 (&stream, 9, Z_DEFLATED, MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error ("zlib cannot start");
    }

    ~FrameDeflater() { deflateEnd (&stream); }

    // The output may stay inside zlib until endFrame flushes it, so `frame` is incomplete before
    // then.
    void write (const std::vector<juce::uint8>& bytes) { run (bytes.data(), bytes.size(), Z_NO_FLUSH); }

    /** The compressed data of the frame written since the last call. */
    juce::MemoryBlock endFrame (bool last)
    {
        // Finishing closes the stream: nothing may be written after endFrame (true).
        run (nullptr, 0, last ? Z_FINISH : Z_FULL_FLUSH);
        return std::exchange (frame, {});
    }

private:
    void run (const juce::uint8* data, size_t size, int flush)
    {
        stream.next_in = const_cast<Bytef*> (data);
        stream.avail_in = (uInt) size;
        juce::uint8 out[65536];
        // A full output buffer means zlib may hold more; room left over means that the input is
        // used up and the flush is done.
        do
        {
            stream.next_out = out;
            stream.avail_out = sizeof (out);
            deflate (&stream, flush);
            frame.append (out, sizeof (out) - stream.avail_out);
        } while (stream.avail_out == 0);
    }

    // Zeroed so that zlib uses its default allocators; deflateInit2 reads these fields.
    z_stream stream {};
    juce::MemoryBlock frame;
};
} // namespace

bool writePng (const juce::Image& image, const juce::File& file, int frameCount)
{
    // Written here rather than by JUCE's encoder for the strongest compression, which keeps the
    // committed strips small, and so that the window can read any frame on its own (see the
    // plug-in's PngFrameReader); the bytes depend on nothing but the pixels.
    const bool alpha = image.hasAlphaChannel();
    const int bytesPerPixel = alpha ? 4 : 3;
    const int width = image.getWidth(), height = image.getHeight();
    // At least one row per frame, so the frame height below is never zero; a count of 0 becomes 1.
    frameCount = juce::jlimit (1, height, frameCount);
    // Rows left over belong to the last frame: 10 rows in 3 frames give a height of 3, and row 9
    // joins the third.
    const int frameHeight = height / frameCount;

    juce::MemoryOutputStream header;
    header.writeIntBigEndian (width);
    header.writeIntBigEndian (height);
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then the standard compression and filter
    // methods and no interlacing.
    for (const int byte : { 8, alpha ? 6 : 2, 0, 0, 0 })
        header.writeByte ((char) byte);

    juce::MemoryOutputStream frameCountData;
    frameCountData.writeIntBigEndian (frameCount);

    std::vector<juce::MemoryBlock> frames;
    {
        FrameDeflater deflater;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        const std::vector<juce::uint8> none ((size_t) (width * bytesPerPixel));
        std::vector<juce::uint8> above (none), row (none.size());
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto colour = data.getPixelColour (x, y);   // unpremultiplied
                auto* p = row.data() + x * bytesPerPixel;
                p[0] = colour.getRed();
                p[1] = colour.getGreen();
                p[2] = colour.getBlue();
                if (alpha)
                    p[3] = colour.getAlpha();
            }

            // A frame's first row refers to no row above: it may be read without the frame before.
            const auto firstOfFrame = y % frameHeight == 0 && y / frameHeight < frameCount;
            deflater.write (filterRow (row, firstOfFrame ? none : above, bytesPerPixel, firstOfFrame ? 1 : 4));
            // The row just written becomes the one above; the old buffer is reused and wholly
            // overwritten by the next row.
            std::swap (above, row);

            // The count test stops leftover rows from opening an extra frame; the picture's final
            // row ends the last one.
            const auto lastOfFrame = (y + 1) % frameHeight == 0 && (y + 1) / frameHeight < frameCount;
            if (lastOfFrame || y == height - 1)
                frames.push_back (deflater.endFrame (y == height - 1));
        }
    }

    // FileOutputStream appends to an existing file, so the old one has to go first. Compression is
    // finished by now, so a zlib start-up failure leaves the old file in place.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write (signature, sizeof (signature));
    writeChunk (out, "IHDR", header.getMemoryBlock());
    writeChunk (out, PngFrameReader::frameCountChunk, frameCountData.getMemoryBlock());
    // Decoders treat consecutive IDAT chunks as one zlib stream, so ordinary PNG readers see a
    // single picture.
    for (const auto& frame : frames)
        writeChunk (out, "IDAT", frame);
    writeChunk (out, "IEND", {});
    // Flushed before the status is read, so that a failure to write the buffered bytes shows in
    // the result.
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace Canvas
