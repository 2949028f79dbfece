/*
 * Fills one shared table of colours and hands it out by index. The constructor writes the slots in
 * ascending order, some from literals and some computed from a slot already written. get() builds
 * the single instance and returns it by reference, so a write through the non-const operator[]
 * shows up for later readers of that instance. Computed slots are copies taken at construction:
 * changing their source afterwards leaves them as they were.
 */
#include "editor/GuiPalette.h"

// Holds the object to exactly numWords colours, so an extra data member or padding fails the build
// here.
static_assert (sizeof (GuiPalette) == GuiPalette::numWords * sizeof (juce::Colour),
               "GuiPalette must stay a bare record of its words");

GuiPalette::GuiPalette()
{
    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;
    auto& w = words;

    // Words that derive from others are written after their source word.
    w[0]  = juce::Colour (0xff1b1b1d);
    w[1]  = juce::Colour (0xff3a3029);
    w[2]  = juce::Colour (0xff2a231d);
    w[3]  = juce::Colour (0xff342b25);
    w[4]  = juce::Colour (0xff2e2620);
    w[5]  = juce::Colour (0xff3f352c);
    w[6]  = juce::Colour (0xff342b25);
    w[7]  = juce::Colour (0xff453a31);
    w[8]  = juce::Colour (0xff16160f);
    w[9]  = black.withAlpha (0.62f);
    w[10] = white.withAlpha (0.06f);
    w[11] = juce::Colour (0xff332a24);
    w[12] = juce::Colour (0xff1e1813);
    w[13] = juce::Colour (0xff453a31);
    w[14] = juce::Colour (0xff54473c);
    w[15] = juce::Colour (0xff000000);
    w[16] = white.withAlpha (0.08f);
    w[17] = white.withAlpha (0.11f);
    w[18] = white.withAlpha (0.17f);
    w[19] = white.withAlpha (0.24f);
    w[20] = white.withAlpha (0.05f);
    w[21] = juce::Colour (0xffc9c9c9);
    w[22] = juce::Colour (0xff797979);
    w[23] = juce::Colour (0xffe4dccf);
    w[24] = juce::Colour (0xffa2968a);
    // withAlpha replaces the alpha and keeps red, green and blue, so this slot and the next take
    // their hue from whatever literal w[24] is given above.
    w[25] = w[24].withAlpha (0.55f);
    w[26] = w[24].withAlpha (0.8f);
    w[27] = juce::Colour (0xffd9b36a);
    w[28] = juce::Colour (0xffe4dccf);
    w[29] = juce::Colour (0xff1a1a16);
    w[30] = juce::Colour (0xff8a8a82);
    w[31] = white;
    w[32] = white.withAlpha (0.75f);
    w[33] = white.withAlpha (0.55f);
    w[34] = white;
    w[35] = w[31];
    w[36] = w[31];
    w[37] = white;
    w[38] = white.withAlpha (0.4f);
    w[39] = white;
    w[40] = white.withAlpha (0.75f);
    w[41] = white.withAlpha (0.65f);
    w[42] = white;
    w[43] = juce::Colour (0xffff5050);
    w[44] = juce::Colour (0xffadff2f);
    w[45] = black;
    w[46] = black;
    w[47] = white;
    w[48] = juce::Colour (0xffa05a14);
    w[49] = juce::Colour (0xffff9418);
    w[50] = juce::Colour (0xffe8a83c);
    w[51] = juce::Colour (0xffe8a83c);
    w[52] = juce::Colour (0xffffa500);
    w[53] = w[48].withAlpha (0.22f);
    w[54] = w[48].withAlpha (0.3f);
    w[55] = w[5].brighter (0.03f);
    // The end of a chain: w[48] feeds w[53], which feeds this slot, so a new alpha for w[53]
    // changes both.
    w[56] = w[53];
    w[57] = w[48].withAlpha (0.4f);
    w[58] = juce::Colour (0xff55524a);
    w[59] = black.withAlpha (0.2f);
    // Derived from w[15] and not from the local black, so this slot and the next follow w[15] when
    // its literal is edited.
    w[60] = w[15].withAlpha (0.2f);
    w[61] = w[15].withAlpha (0.55f);
    w[62] = white.withAlpha (0.3f);
    w[63] = w[52].withAlpha (0.35f);
    w[64] = juce::Colour (0xffff0000);
    w[65] = juce::Colour (0xff49a75b);
    w[66] = juce::Colour (0xffadff2f);
    w[67] = juce::Colour (0xff006400);
    w[68] = juce::Colour (0xff8b0000);
    w[69] = juce::Colour (0xff6b5a4b);
    w[70] = w[69].withAlpha (0.45f);
    w[71] = w[69].brighter (0.15f);
    w[72] = w[5].darker (0.25f);
    w[73] = juce::Colour (0xff655547);
    w[74] = juce::Colour (0xff3f3f3a);
    w[75] = white.withAlpha (0.25f);
    w[76] = white.withAlpha (0.55f);
    w[77] = white.withAlpha (0.4f);
    w[78] = white.withAlpha (0.16f);
    w[79] = white.withAlpha (0.45f);
    w[80] = juce::Colour (0xff000000);
    w[81] = juce::Colour (0xffff0000);
}

GuiPalette& GuiPalette::get()
{
    // Built once, at the first call, and kept until the program ends, so references into it stay
    // valid while the program runs.
    static GuiPalette palette;
    return palette;
}

juce::Colour& GuiPalette::operator[] (int index) noexcept
{
    // The index must lie in 0 to numWords - 1. jassert checks this in debug builds only, so
    // callers have to keep to the range themselves.
    jassert (juce::isPositiveAndBelow (index, numWords));
    return words[(size_t) index];
}

const juce::Colour& GuiPalette::operator[] (int index) const noexcept
{
    jassert (juce::isPositiveAndBelow (index, numWords));
    return words[(size_t) index];
}
