/*
 * Builds the two embedded typefaces and hands out fonts made from them at a given height.
 */
#include "gui-shared/EditorFonts.h"

#include "Q19Resources.h"

namespace EditorFonts
{
juce::Typeface::Ptr medium()
{
    // The static is built on the first call and shared by later ones, so the font data is parsed
    // once.
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (Q19Resources::InterMedium_otf,
                                                                          (size_t) Q19Resources::InterMedium_otfSize);
    return typeface;
}

juce::Typeface::Ptr bold()
{
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (Q19Resources::InterBold_otf,
                                                                          (size_t) Q19Resources::InterBold_otfSize);
    return typeface;
}

juce::Font plain (float height)
{
    return juce::Font (medium()).withHeight (height);
}

juce::Font heavy (float height)
{
    return juce::Font (bold()).withHeight (height);
}

void installAsDefault()
{
    // This changes JUCE's default look and feel, which is shared by the whole module, not by one
    // window.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (medium());
}
} // namespace EditorFonts
