/*
 * Fills the shared colour record and recomputes the words that depend on others. The constructor
 * writes a complete warm set; makeEditorPalette() starts from that set, overwrites the source
 * words with cool colours and then calls deriveFrom() to bring the dependent words into line.
 * Painters read the one record returned by get(), so a palette takes effect when it is assigned
 * there.
 */
#include "gui-shared/GuiPalette.h"

// Fails the build if a further data member or a virtual function makes the record larger than its
// words.
static_assert (sizeof (GuiPalette) == GuiPalette::numWords * sizeof (juce::Colour),
               "GuiPalette must stay a bare record of its words");

// Sets all 82 words, so a palette built on top of this one may replace just some of them. A word
// added to the record needs a value here too.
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
    // Reads w[24], so it has to come after it; the same holds for the later words built from w[5],
    // w[15], w[31], w[48], w[52], w[53] and w[69].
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
    w[56] = w[53];
    w[57] = w[48].withAlpha (0.4f);
    w[58] = juce::Colour (0xff55524a);
    w[59] = black.withAlpha (0.2f);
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

GuiPalette GuiPalette::makeEditorPalette()
{
    const juce::Colour charcoal (0xff232323), steel (0xff6c808e), slate (0xff4c5a62), ice (0xffe2e8ec),
                       frost (0xff9bbdd1), mist (0xff9aa6ad);

    // Starts from the warm defaults, so words that neither this function nor deriveFrom() writes,
    // such as 43, 52 and 64, keep their warm values.
    GuiPalette palette;
    auto& w = palette.words;
    w[0] = charcoal;
    w[1] = steel;
    w[2] = slate;
    w[3] = slate;
    w[7] = steel;
    w[8] = charcoal;
    w[11] = steel;
    w[12] = slate;
    w[13] = steel;
    w[14] = juce::Colour (0xff7f909c);
    w[15] = juce::Colours::black;
    w[23] = ice;
    w[27] = frost;
    w[28] = ice;
    w[29] = charcoal;
    w[30] = mist;
    w[49] = juce::Colour (0xffff9418);
    w[50] = frost;
    w[58] = juce::Colour (0xff555555);
    w[69] = mist;
    w[73] = mist;
    w[74] = juce::Colour (0xff798b98);

    // The second argument is the share of charcoal: 0.3 stays nearer to slate, while 0.5 lies
    // halfway, taking red from 76 and 35 to about 55.
    w[4] = slate.interpolatedWith (charcoal, 0.3f);
    w[5] = slate.interpolatedWith (charcoal, 0.5f);
    w[24] = ice.interpolatedWith (mist, 0.5f);
    w[48] = frost.interpolatedWith (charcoal, 0.35f);

    // Has to come last, since it reads words 0, 3, 5, 15, 24, 48, 50, 52 and 69 as they stand. A
    // source word changed after this call would leave its dependents on the old colour.
    palette.deriveFrom (ice, ice);
    return palette;
}

// Apart from w[53], which is set just before w[56] copies it, the words read here are not written
// here. Calling it again with the same colours therefore gives the same record, and a caller
// changes the source words first and then calls this.
void GuiPalette::deriveFrom (juce::Colour primary, juce::Colour secondary)
{
    const auto black = juce::Colours::black;
    auto& w = words;
    // The typed parameter selects withAlpha's byte overload; a bare int literal would be ambiguous
    // between that one and the float one. The bytes are the constructor's fractions of 255: 158 is
    // 0.62 and 140 is 0.55.
    const auto withAlphaByte = [] (juce::Colour c, juce::uint8 alpha) { return c.withAlpha (alpha); };

    // Words that derive from others are written after their source word.
    w[6] = w[3];
    w[9] = withAlphaByte (black, 158);
    w[10] = withAlphaByte (primary, 15);
    w[16] = withAlphaByte (secondary, 20);
    w[17] = withAlphaByte (secondary, 28);
    w[18] = withAlphaByte (secondary, 43);
    w[19] = withAlphaByte (secondary, 61);
    w[20] = withAlphaByte (secondary, 13);
    w[25] = withAlphaByte (w[24], 140);
    w[26] = withAlphaByte (w[24], 204);
    w[31] = primary;
    w[32] = withAlphaByte (primary, 191);
    w[33] = withAlphaByte (primary, 140);
    // All four take the secondary colour here, whereas the constructor copies 35 and 36 from word
    // 31, which is the primary one here.
    for (const int index : { 34, 35, 36, 37 })
        w[(size_t) index] = secondary;
    w[38] = withAlphaByte (secondary, 102);
    // The constructor has plain black here; a derived palette uses its own word 0 instead.
    w[45] = w[0];
    w[51] = w[50];
    w[53] = withAlphaByte (w[48], 56);
    w[54] = withAlphaByte (w[48], 76);
    w[55] = w[5].brighter (0.03f);
    w[56] = w[53];
    w[57] = withAlphaByte (w[48], 102);
    w[59] = withAlphaByte (black, 51);
    w[60] = withAlphaByte (w[15], 51);
    w[61] = withAlphaByte (w[15], 140);
    w[62] = withAlphaByte (secondary, 76);
    w[63] = withAlphaByte (w[52], 89);
    w[70] = withAlphaByte (w[69], 115);
    w[71] = w[69].brighter (0.15f);
    w[72] = w[5].darker (0.25f);
    w[75] = withAlphaByte (secondary, 64);
    w[76] = withAlphaByte (secondary, 140);
    w[77] = withAlphaByte (secondary, 102);
    w[78] = withAlphaByte (secondary, 41);
    w[79] = withAlphaByte (primary, 115);
}

GuiPalette& GuiPalette::get()
{
    // The reference stays valid for the life of the module, so callers may keep it and still see a
    // palette assigned later.
    static GuiPalette palette;
    return palette;
}

juce::Colour& GuiPalette::operator[] (int index) noexcept
{
    // The check works in debug builds only; in a release build the caller has to keep the index
    // within 0 to 81.
    jassert (juce::isPositiveAndBelow (index, numWords));
    return words[(size_t) index];
}

const juce::Colour& GuiPalette::operator[] (int index) const noexcept
{
    jassert (juce::isPositiveAndBelow (index, numWords));
    return words[(size_t) index];
}
