/*
 * Compares every picture in a table with the size, frame count and transparency expected of it,
 * and checks that the readers agree on its pixels. Each picture is decoded whole by JUCE first,
 * and that image is the reference for the frame and row readers. The remaining tests cover styles
 * that have no picture, legends sized to their rectangles, and data that is foreign or damaged. A
 * blob is a pointer and a size, so the bytes behind it have to outlive the readers built on it.
 */
#include "editor/EmbeddedPictures.h"
#include "editor/PngFrameReader.h"
#include "editor/PngRowReader.h"
#include "editor/SurfaceLayout.h"

#include "support/DrawnImages.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// One expected picture. The width and height are those of the whole strip, with its frames stacked
// from top to bottom: 29600 rows in 80 frames make a meter frame 370 high.
struct PictureCase
{
    const char* name;
    // A function instead of the blob itself, so the picture is looked up when the test runs and
    // not while the table is being built at start-up.
    std::function<Pictures::Blob()> blob;
    int width, height, frames;
    bool alpha;
};

// These three wrap a lookup for the table. The argument is captured by value because the returned
// function is called long after the wrapper has returned.
std::function<Pictures::Blob()> picture (Pictures::Id id) { return [id] { return Pictures::get (id); }; }
std::function<Pictures::Blob()> slider (int style) { return [style] { return Pictures::sliderStrip (style); }; }
std::function<Pictures::Blob()> button (int style) { return [style] { return Pictures::buttonStrip (style); }; }

using Id = Pictures::Id;

// Every picture the window draws, with the size and frame count its painter cuts it by.
const PictureCase pictureCases[] = {
    { "background", picture (Id::background), 1160, 1118, 1, false },
    { "lpfScale22k", picture (Id::lpfScale22k), 1160, 1118, 1, true },
    { "lpfScale40k", picture (Id::lpfScale40k), 1160, 1118, 1, true },
    { "topBadge", picture (Id::topBadge), 1160, 1060, 1, true },
    { "aboutLogo", picture (Id::aboutLogo), 348, 400, 1, true },
    { "signalPath", picture (Id::signalPath), 2600, 1420, 1, false },
    { "meterBar", picture (Id::meterBar), 46, 29600, 80, true },
    { "meterPeak", picture (Id::meterPeak), 46, 14800, 40, true },
    { "transformer", picture (Id::transformer), 258, 412, 1, false },
    { "stereoWeak", picture (Id::stereoWeak), 258, 412, 1, true },
    { "stereoStrong", picture (Id::stereoStrong), 258, 412, 1, true },
    { "midWeak", picture (Id::midWeak), 258, 412, 1, true },
    { "midStrong", picture (Id::midStrong), 258, 412, 1, true },
    { "sideWeak", picture (Id::sideWeak), 258, 412, 1, true },
    { "sideStrong", picture (Id::sideStrong), 258, 412, 1, true },
    { "gainReduction", picture (Id::gainReduction), 104, 3366, 99, true },
    { "slider 1", slider (1), 109, 17920, 160, true },
    { "slider 2", slider (2), 108, 18080, 160, true },
    { "slider 3", slider (3), 285, 50580, 180, true },
    { "slider 4", slider (4), 133, 24120, 180, true },
    { "slider 5", slider (5), 133, 24120, 180, true },
    { "slider 6", slider (6), 133, 23940, 180, true },
    { "slider 7", slider (7), 88, 17280, 80, true },
    { "slider 8", slider (8), 133, 23940, 180, true },
    { "slider 9", slider (9), 88, 17280, 80, true },
    { "slider 10", slider (10), 90, 663, 3, true },
    { "slider 13", slider (13), 84, 18960, 80, true },
    { "slider 15", slider (15), 77, 114, 3, true },
    { "slider 19", slider (19), 67, 190, 5, true },
    { "slider 20", slider (20), 119, 16740, 180, true },
    { "slider 21", slider (21), 90, 13920, 80, true },
    { "slider 22", slider (22), 104, 3434, 101, true },
    { "slider 23", slider (23), 104, 3434, 101, true },
    { "button 3", button (3), 32, 64, 2, true },
    { "button 4", button (4), 60, 76, 2, true },
    { "button 8", button (8), 70, 144, 2, true },
    { "button 10", button (10), 72, 144, 2, true },
    { "button 11", button (11), 72, 144, 2, true },
    { "button 12", button (12), 70, 144, 2, true },
    { "button 15", button (15), 32, 64, 2, true },
    { "button 16", button (16), 102, 156, 2, true },
    { "button 17", button (17), 78, 156, 2, true },
    { "button 18", button (18), 78, 156, 2, true },
    { "button 20", button (20), 197, 70, 2, true },
    { "button 21", button (21), 197, 70, 2, true },
    { "button 36", button (36), 60, 76, 2, true },
};

// Styles a look may ask for that draw no picture.
const int slidersWithoutStrip[] = { 0, 11, 12, 14, 16, 17, 18, 24, -1 };
// A style listed here must not also be in the table above. Styles 23 and 27 to 34 are in neither,
// so a change to them goes unnoticed by these tests.
const int buttonsWithoutStrip[] = { 0, 1, 2, 5, 6, 7, 9, 13, 14, 19, 22, 24, 25, 26, 35, 37, 38, -1 };

} // namespace

TEST (EmbeddedPictures, EveryPictureDecodesAtItsSizeInWholeFramesAndReadsRowByRowOrAnyFrameAlone)
{
    for (const auto& c : pictureCases)
    {
        SCOPED_TRACE (c.name);
        const auto blob = c.blob();
        // Asserted, not merely expected, because the decoding below needs the data. A failure ends
        // the test, so the pictures after this one are not checked in that run.
        ASSERT_NE (blob.data, nullptr);
        ASSERT_GT (blob.size, 0u);

        const auto image = decodePicture (blob);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        // Without a whole number of rows per frame, the cut below would slip further with every
        // frame. The gain reduction strip divides evenly: 3366 rows in 99 frames are 34 each.
        EXPECT_EQ (image.getHeight() % c.frames, 0);
        EXPECT_EQ (image.hasAlphaChannel(), c.alpha);
        EXPECT_EQ (Pictures::sizeOf (blob), juce::Point<int> (c.width, c.height));

        const PngRowReader reader (blob);
        EXPECT_TRUE (reader.isValid());
        EXPECT_EQ (reader.getWidth(), c.width);
        EXPECT_EQ (reader.getHeight(), c.height);
        EXPECT_EQ (reader.hasAlpha(), c.alpha);

        // Any frame can be read without those before it, and reads as JUCE's decoder gives it.
        const PngFrameReader frames (blob);
        // Pictures with a single frame have to pass here as well; they count as a strip of one.
        ASSERT_TRUE (frames.isValid());
        EXPECT_EQ (frames.getFrameCount(), c.frames);
        EXPECT_EQ (frames.hasAlpha(), c.alpha);
        const auto frameHeight = c.height / c.frames;
        // Goes backwards, so the last frame is read before any other and cannot lean on earlier
        // ones. With 80 frames the indices are 79, 40 and 0; with one frame all three are 0.
        for (const auto index : { c.frames - 1, c.frames / 2, 0 })
        {
            // A new image for each read, so pixels left from an earlier frame cannot make a bad
            // read look right.
            auto frame = frames.makeFrameImage();
            ASSERT_TRUE (frames.readFrame (index, frame)) << "frame " << index;
            // The same frame cut from the whole picture. In slider 1 a frame is 112 high, so frame
            // 159 starts at row 17808.
            EXPECT_TRUE (samePixels (frame, image.getClippedImage ({ 0, index * frameHeight, c.width, frameHeight })))
                << "frame " << index;
        }
    }
}

TEST (EmbeddedPictures, StylesWithoutAPictureGiveAnEmptyBlob)
{
    for (const int style : slidersWithoutStrip)
    {
        SCOPED_TRACE ("slider style " + std::to_string (style));
        EXPECT_EQ (Pictures::sliderStrip (style).data, nullptr);
        // The size lookup must accept an empty blob and answer 0 by 0.
        EXPECT_EQ (Pictures::sizeOf (Pictures::sliderStrip (style)), juce::Point<int>());
    }
    for (const int style : buttonsWithoutStrip)
    {
        SCOPED_TRACE ("button style " + std::to_string (style));
        EXPECT_EQ (Pictures::buttonStrip (style).data, nullptr);
        EXPECT_EQ (Pictures::buttonStrip (style).size, 0u);
    }
}

TEST (EmbeddedPictures, EveryLegendThatHidesWithItsControlHasATransparentPictureOfItsRectanglesSize)
{
    for (const auto& legend : SurfaceLayout::hidingLegends())
    {
        SCOPED_TRACE (legend.control);
        // The picture is found by the legend's printed text, so changing a text in the layout
        // without its picture fails here.
        const auto picture = Pictures::legend (legend.text);
        const auto image = juce::ImageFileFormat::loadFrom (picture.data, picture.size);
        ASSERT_TRUE (image.isValid());
        // Both are moved to the origin because a picture has no place on the surface; what remains
        // to compare is width and height.
        EXPECT_EQ (image.getBounds().withZeroOrigin(), legend.bounds.withZeroOrigin());
        EXPECT_TRUE (image.hasAlphaChannel());
    }
    EXPECT_EQ (Pictures::legend ("DRIVE").data, nullptr) << "printed on the faceplate";
}

TEST (EmbeddedPictures, DataThatIsNoPictureHasNoSizeAndCannotBeRead)
{
    static const char notAPicture[] = "not a picture, only text, but long enough for a header";
    // The size counts the closing zero of the text too. The length is ample so that the content,
    // not a short buffer, is what gets refused.
    const Pictures::Blob blob { notAPicture, sizeof (notAPicture) };
    EXPECT_EQ (Pictures::sizeOf (blob), juce::Point<int>());
    EXPECT_FALSE (PngRowReader (blob).isValid());
    EXPECT_FALSE (PngFrameReader (blob).isValid());
}

TEST (EmbeddedPictures, APictureWithoutFramesStoredAloneIsReadOnlyFromTheTopAndDamageIsNeverReadAsAFrame)
{
    // A small blank picture written by JUCE's encoder. It is a proper PNG, which the row reader
    // takes, but it lacks the separately stored frames that the frame reader needs.
    juce::Image strip (juce::Image::RGB, 8, 12, true);
    juce::MemoryOutputStream plain;
    juce::PNGImageFormat().writeImageToStream (strip, plain);
    EXPECT_FALSE (PngFrameReader ({ plain.getData(), plain.getDataSize() }).isValid()) << "JUCE's own PNG";
    EXPECT_TRUE (PngRowReader ({ plain.getData(), plain.getDataSize() }).isValid());

    // A strip of this layout with its last frame's data overwritten.
    const auto blob = Pictures::sliderStrip (22);
    // A copy, since the embedded picture is constant and shared with the other tests.
    juce::MemoryBlock damaged (blob.data, blob.size);
    auto* bytes = static_cast<char*> (damaged.getData());
    // Overwrites 180 bytes near the end and leaves the last 20, so the 12-byte chunk that closes a
    // PNG stays whole and the damage falls on picture data before it.
    for (size_t i = damaged.getSize() - 200; i < damaged.getSize() - 20; ++i)
        bytes[i] = (char) 0x5a;

    const PngFrameReader reader ({ damaged.getData(), damaged.getSize() });
    // Opening still succeeds: damage inside a frame shows when that frame is read, not before.
    ASSERT_TRUE (reader.isValid());
    auto frame = reader.makeFrameImage();
    EXPECT_TRUE (reader.readFrame (0, frame));
    // Frames stand alone, so the first one read well above while the damaged one has to report
    // failure.
    EXPECT_FALSE (reader.readFrame (reader.getFrameCount() - 1, frame));
    // Indices run from 0 to one less than the count; for this strip of 101 frames the last is 100.
    EXPECT_FALSE (reader.readFrame (reader.getFrameCount(), frame)) << "no such frame";
}

TEST (EmbeddedPictures, RowsComeOutAsJucesOwnDecoderGivesThem)
{
    // One picture with transparency and one without, so both pixel formats are read.
    for (const auto& blob : { Pictures::buttonStrip (36), Pictures::get (Pictures::Id::transformer) })
    {
        const auto whole = decodePicture (blob);
        PngRowReader reader (blob);
        // Room for the full height, so a single read takes every row. The reader keeps its place
        // between calls, which is why the second read finds nothing.
        auto rows = reader.makeRowsImage (whole.getHeight());
        ASSERT_TRUE (reader.readNext (rows));
        EXPECT_EQ (rows.getFormat(), whole.getFormat());
        EXPECT_TRUE (samePixels (rows, whole));
        EXPECT_FALSE (reader.readNext (rows)) << "no rows are left";
    }
}
