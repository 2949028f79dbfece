#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's two typefaces, Inter Medium and Inter Bold, embedded in the module. */
namespace EditorFonts
{
juce::Typeface::Ptr medium();
juce::Typeface::Ptr bold();

/** Inter Medium, or Inter Bold, at a height in pixels. */
juce::Font plain (float height);
juce::Font heavy (float height);

/** Makes Inter Medium the typeface of every text drawn in the default font. */
void installAsDefault();
} // namespace EditorFonts
