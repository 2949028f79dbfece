/*
 * Builds the window's PNG files into the binary and hands them out as pointer-and-size pairs. The
 * assembler copies each file into a read-only section under hidden labels, and the lookups turn an
 * Id, a style number or a legend text into the blob at those labels. A key without a picture gives
 * an empty blob, which DrawnStrip drops from its layers. Nothing is decoded here: sizeOf reads
 * only the PNG header, which is how DrawnStrip learns the size of a frame.
 */
#include "editor/EmbeddedPictures.h"

#include <cstring>
#include <limits>

// The SHA-256 of every picture, written by cmake/Q19Pictures.cmake. The assembler reads the PNG
// files below, which a compiler cache never sees; the digests put their contents into the
// preprocessed source, so a changed picture always compiles anew.
#include "PictureDigests.h"

#ifndef Q19_PICTURE_DIR
 #error "Q19_PICTURE_DIR names the folder of the PNG files (cmake/Q19Pictures.cmake sets it)"
#endif

// Each picture becomes a read-only blob with a begin label and its byte count.
#define Q19_EMBED_PICTURE(symbol, file)                                                      \
    asm (".pushsection .rodata.q19_pictures, \"a\", @progbits\n"                             \
         ".balign 16\n"                                                                     \
         ".globl q19_picture_" #symbol "\n"                                                  \
         ".hidden q19_picture_" #symbol "\n"                                                 \
         "q19_picture_" #symbol ":\n"                                                        \
         ".incbin \"" Q19_PICTURE_DIR "/" file "\"\n"                                       \
         "q19_picture_" #symbol "_end:\n"                                                    \
         ".balign 8\n"                                                                      \
         ".globl q19_picture_" #symbol "_size\n"                                             \
         ".hidden q19_picture_" #symbol "_size\n"                                            \
         "q19_picture_" #symbol "_size:\n"                                                   \
         ".quad q19_picture_" #symbol "_end - q19_picture_" #symbol "\n"                     \
         ".popsection\n");                                                                  \
    extern "C" __attribute__ ((visibility ("hidden"))) const unsigned char q19_picture_##symbol[]; \
    extern "C" __attribute__ ((visibility ("hidden"))) const unsigned long long q19_picture_##symbol##_size;

// Wraps the embedded bytes where they lie, without copying, so a blob owns nothing and needs no
// release; its pointer holds for as long as the binary stays loaded. The symbol must have been
// through Q19_EMBED_PICTURE above the point of use, since that declares both names pasted together
// here.
#define Q19_BLOB(symbol) Pictures::Blob { q19_picture_##symbol, (size_t) q19_picture_##symbol##_size }

// The first argument becomes part of the assembler labels, so it must be unique in the list; the
// second is looked up in Q19_PICTURE_DIR, and a file that cannot be found there stops the build. A
// line here only embeds the bytes: a picture can be reached from outside once one of the lookups
// below returns its blob as well.
Q19_EMBED_PICTURE (background, "background.png")
Q19_EMBED_PICTURE (lpfScale22k, "lpf-scale-22k.png")
Q19_EMBED_PICTURE (lpfScale40k, "lpf-scale-40k.png")
Q19_EMBED_PICTURE (topBadge, "top-badge.png")
Q19_EMBED_PICTURE (aboutLogo, "about-logo.png")
Q19_EMBED_PICTURE (signalPath, "signal-path.png")
Q19_EMBED_PICTURE (meterBar, "meter-bar.png")
Q19_EMBED_PICTURE (meterPeak, "meter-peak.png")
Q19_EMBED_PICTURE (transformer, "transformer.png")
Q19_EMBED_PICTURE (stereoWeak, "transformer-stereo-weak.png")
Q19_EMBED_PICTURE (stereoStrong, "transformer-stereo-strong.png")
Q19_EMBED_PICTURE (midWeak, "transformer-mid-weak.png")
Q19_EMBED_PICTURE (midStrong, "transformer-mid-strong.png")
Q19_EMBED_PICTURE (sideWeak, "transformer-side-weak.png")
Q19_EMBED_PICTURE (sideStrong, "transformer-side-strong.png")
Q19_EMBED_PICTURE (gainReduction, "gain-reduction.png")
Q19_EMBED_PICTURE (legendIsol, "legend-isol.png")
Q19_EMBED_PICTURE (legendMs, "legend-ms.png")

Q19_EMBED_PICTURE (slider1, "slider-01.png")
Q19_EMBED_PICTURE (slider2, "slider-02.png")
Q19_EMBED_PICTURE (slider3, "slider-03.png")
Q19_EMBED_PICTURE (slider4, "slider-04.png")
Q19_EMBED_PICTURE (slider5, "slider-05.png")
Q19_EMBED_PICTURE (slider6, "slider-06.png")
Q19_EMBED_PICTURE (slider7, "slider-07.png")
Q19_EMBED_PICTURE (slider8, "slider-08.png")
Q19_EMBED_PICTURE (slider9, "slider-09.png")
Q19_EMBED_PICTURE (slider10, "slider-10.png")
Q19_EMBED_PICTURE (slider13, "slider-13.png")
Q19_EMBED_PICTURE (slider15, "slider-15.png")
Q19_EMBED_PICTURE (slider19, "slider-19.png")
Q19_EMBED_PICTURE (slider20, "slider-20.png")
Q19_EMBED_PICTURE (slider21, "slider-21.png")
Q19_EMBED_PICTURE (slider22, "slider-22.png")
Q19_EMBED_PICTURE (slider23, "slider-23.png")

Q19_EMBED_PICTURE (button3, "button-03.png")
Q19_EMBED_PICTURE (button4, "button-04.png")
Q19_EMBED_PICTURE (button8, "button-08.png")
Q19_EMBED_PICTURE (button10, "button-10.png")
Q19_EMBED_PICTURE (button11, "button-11.png")
Q19_EMBED_PICTURE (button12, "button-12.png")
Q19_EMBED_PICTURE (button15, "button-15.png")
Q19_EMBED_PICTURE (button16, "button-16.png")
Q19_EMBED_PICTURE (button17, "button-17.png")
Q19_EMBED_PICTURE (button18, "button-18.png")
Q19_EMBED_PICTURE (button20, "button-20.png")
Q19_EMBED_PICTURE (button21, "button-21.png")
Q19_EMBED_PICTURE (button36, "button-36.png")

namespace Pictures
{
// Maps each Id to its picture. The switch has no default, so a compiler that warns about unhandled
// enumerators can point out an Id added without a case.
Blob get (Id id)
{
    switch (id)
    {
        case Id::background:    return Q19_BLOB (background);
        case Id::lpfScale22k:   return Q19_BLOB (lpfScale22k);
        case Id::lpfScale40k:   return Q19_BLOB (lpfScale40k);
        case Id::topBadge:      return Q19_BLOB (topBadge);
        case Id::aboutLogo:     return Q19_BLOB (aboutLogo);
        case Id::signalPath:    return Q19_BLOB (signalPath);
        case Id::meterBar:      return Q19_BLOB (meterBar);
        case Id::meterPeak:     return Q19_BLOB (meterPeak);
        case Id::transformer:   return Q19_BLOB (transformer);
        case Id::stereoWeak:    return Q19_BLOB (stereoWeak);
        case Id::stereoStrong:  return Q19_BLOB (stereoStrong);
        case Id::midWeak:       return Q19_BLOB (midWeak);
        case Id::midStrong:     return Q19_BLOB (midStrong);
        case Id::sideWeak:      return Q19_BLOB (sideWeak);
        case Id::sideStrong:    return Q19_BLOB (sideStrong);
        case Id::gainReduction: return Q19_BLOB (gainReduction);
    }
    // Reached only by a value that matches no case, such as an integer cast to Id; the caller then
    // gets an empty blob.
    return {};
}

// The style numbers have gaps: 14, for example, has no case, falls to the default and yields an
// empty blob. The number in the symbol matches the style, so a new strip needs its embedding line
// and a case here.
Blob sliderStrip (int style)
{
    switch (style)
    {
        case 1:  return Q19_BLOB (slider1);
        case 2:  return Q19_BLOB (slider2);
        case 3:  return Q19_BLOB (slider3);
        case 4:  return Q19_BLOB (slider4);
        case 5:  return Q19_BLOB (slider5);
        case 6:  return Q19_BLOB (slider6);
        case 7:  return Q19_BLOB (slider7);
        case 8:  return Q19_BLOB (slider8);
        case 9:  return Q19_BLOB (slider9);
        case 10: return Q19_BLOB (slider10);
        case 13: return Q19_BLOB (slider13);
        case 15: return Q19_BLOB (slider15);
        case 19: return Q19_BLOB (slider19);
        case 20: return Q19_BLOB (slider20);
        case 21: return Q19_BLOB (slider21);
        case 22: return Q19_BLOB (slider22);
        case 23: return Q19_BLOB (slider23);
        default: return {};
    }
}

// Styles without a case give an empty blob. Among them are 1, 25 and 38, looks that ButtonLAF
// draws from paths, so an empty result is normal here and no sign of an error. A strip that exists
// holds the off frame above the on frame.
Blob buttonStrip (int style)
{
    switch (style)
    {
        case 3:  return Q19_BLOB (button3);
        case 4:  return Q19_BLOB (button4);
        case 8:  return Q19_BLOB (button8);
        case 10: return Q19_BLOB (button10);
        case 11: return Q19_BLOB (button11);
        case 12: return Q19_BLOB (button12);
        case 15: return Q19_BLOB (button15);
        case 16: return Q19_BLOB (button16);
        case 17: return Q19_BLOB (button17);
        case 18: return Q19_BLOB (button18);
        case 20: return Q19_BLOB (button20);
        case 21: return Q19_BLOB (button21);
        case 36: return Q19_BLOB (button36);
        default: return {};
    }
}

// The comparison is exact and case-sensitive: "MS" finds its picture, while "ms" or a text with a
// trailing space gets an empty blob.
Blob legend (const juce::String& text)
{
    if (text == "ISOL")
        return Q19_BLOB (legendIsol);
    if (text == "MS")
        return Q19_BLOB (legendMs);
    return {};
}

// Gives the size in pixels of the whole picture, all frames of a strip together, without decoding
// it. Data that fails a check gives (0, 0), which a caller has to expect before dividing by it.
juce::Point<int> sizeOf (Blob blob)
{
    // The signature, then the IHDR chunk: its length, its name, and width and height as 32-bit
    // big-endian numbers.
    static constexpr unsigned char signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* bytes = static_cast<const unsigned char*> (blob.data);

    // The order matters: the null and length tests stop the evaluation before memcmp touches the
    // bytes. The least length, 24, is what the reads below need: 8 bytes of signature, 4 of chunk
    // length, 4 of chunk name, 4 of width and 4 of height.
    if (bytes == nullptr || blob.size < 24 || std::memcmp (bytes, signature, sizeof (signature)) != 0
        || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return {};

    // The width starts at 8 + 4 + 4 = 16 and the height 4 bytes later. Bytes 00 00 01 2C, for
    // instance, read as 1 * 256 + 44 = 300, whatever the byte order of the machine.
    const auto width = juce::ByteOrder::bigEndianInt (bytes + 16), height = juce::ByteOrder::bigEndianInt (bytes + 20);
    // Both numbers are unsigned, so one above 2147483647 would not fit the int of the returned
    // point; such a header counts as unreadable.
    if (width > (juce::uint32) std::numeric_limits<int>::max() || height > (juce::uint32) std::numeric_limits<int>::max())
        return {};

    return { (int) width, (int) height };
}
} // namespace Pictures
