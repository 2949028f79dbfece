/*
 * Checks the conversion between file names as raw bytes and the juce::String that carries them:
 * bytes go in through textOfName and must come back unchanged from bytesOfText, even where they
 * are not valid UTF-8. One table drives the round trip together with the readable form and the
 * raw-bytes flag. Two further tests cover similar names that must stay distinct and a text that
 * stands for no name.
 */
#include "presetbank/DiskNames.h"

#include <gtest/gtest.h>

namespace
{
juce::String text (const std::string& bytes)
{
    return q19p::textOfName (bytes.data(), bytes.size());
}
} // namespace

TEST (DiskNames, everyNameComesBackAsItsExactBytesAndReadsWithAStandInForBytesThatAreNotText)
{
    const struct
    {
        const char* what;
        std::string bytes;
        // Each byte that cannot be decoded gives one question mark, not each sequence: ED A0 80
        // reads as three.
        const char* readable; // UTF-8
        bool rawBytes;
    } cases[] = {
        { "plain text", "Warm Pad", "Warm Pad", false },
        { "accents and emoji", "Caf\xc3\xa9 Stra\xc3\x9f" "e \xf0\x9f\x8e\xb9", "Caf\xc3\xa9 Stra\xc3\x9f" "e \xf0\x9f\x8e\xb9", false },
        { "a Latin-1 name", "R\xe9sonance", "R?sonance", true },
        { "two stray bytes", "bad\xff\xfename", "bad??name", true },
        { "an overlong zero", "a\xc0\x80z", "a??z", true },
        { "an encoded surrogate", "a\xed\xa0\x80z", "a???z", true },
        { "the bytes JUCE writes for the stand-in of 0xE9", "R\xed\xb3\xa9sonance", "R???sonance", true },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", "????", true },
        { "a sequence cut at the end", "ok\xe2\x82", "ok??", true },
        { "a lone continuation byte", "\x80x", "?x", true },
    };

    for (const auto& c : cases)
    {
        const auto name = text (c.bytes);
        EXPECT_EQ (q19p::bytesOfText (name), c.bytes) << c.what;
        EXPECT_EQ (q19p::readableText (name), juce::String::fromUTF8 (c.readable)) << c.what;
        EXPECT_EQ (q19p::holdsRawBytes (name), c.rawBytes) << c.what;
        // The overload without a length stops at the terminating zero; it can agree here because
        // no name in the table holds a zero byte.
        EXPECT_EQ (q19p::textOfName (c.bytes.c_str()), name) << c.what;
    }
}

TEST (DiskNames, twoNamesNeverShareOneText)
{
    // The Latin-1 name, and the name made of the bytes that JUCE would write for its text.
    const auto latin = text ("R\xe9sonance");
    // ED B3 A9 is U+DCE9 written out in three bytes.
    const auto lookalike = text ("R\xed\xb3\xa9sonance");

    EXPECT_NE (latin, lookalike);
    EXPECT_NE (q19p::bytesOfText (latin), q19p::bytesOfText (lookalike));
    EXPECT_NE (latin, juce::String::fromUTF8 ("R\xc3\xa9sonance")) << "the Latin-1 byte is no accented letter";
}

TEST (DiskNames, aTextNoNameCanHaveMadeNamesNothing)
{
    auto stray = juce::String ("a");
    stray += static_cast<juce::juce_wchar> (0xd800);

    EXPECT_EQ (q19p::bytesOfText (stray), "");
    EXPECT_FALSE (q19p::holdsRawBytes (stray));
}
