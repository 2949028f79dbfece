#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours every own painter of the plug-in reads, by word index, at paint time.

    A plain record of 82 ARGB words and nothing else, so one record is copied into another
    whole by plain assignment. One record is shared by all windows of all instances in the
    process (get()); painters never cache single words, so a new palette shows at the next
    repaint.
*/
class GuiPalette
{
public:
    static constexpr int numWords = 82;

    /** Fills every word with the warm default palette. */
    GuiPalette();

    /** The process-wide record: built with the warm defaults on first use (thread-safe),
        the same object on every call, alive until the module unloads.
    */
    static GuiPalette& get();

    /** The cool grey-blue palette every plug-in window writes over the shared record. */
    static GuiPalette makeEditorPalette();

    /** Recomputes the words that follow from a primary colour, a secondary colour and other
        words of the record; leaves the plain constants alone.
    */
    void deriveFrom (juce::Colour primary, juce::Colour secondary);

    juce::Colour& operator[] (int index) noexcept;
    const juce::Colour& operator[] (int index) const noexcept;

private:
    std::array<juce::Colour, numWords> words;
};
