/*
 * Paints the browser's panel and keeps its open state, which is nothing but the component's
 * visibility: hidden from construction until setOpen shows it.
 */
#include "presetbank/QVBankBrowser.h"

#include "editor/GuiPalette.h"

QVBankBrowser::QVBankBrowser (PluginProcessor& p) : processor (p)
{
    juce::ignoreUnused (processor);
    setVisible (false);
}

void QVBankBrowser::setOpen (bool open)
{
    setVisible (open);
}

void QVBankBrowser::stepPreset (int step)
{
    juce::ignoreUnused (step);
}

void QVBankBrowser::hideSavePanel()
{
    // Clears the two flags only; the browser itself stays open or closed as it was.
    renamingPreset = false;
    editingDescription = false;
}

void QVBankBrowser::paint (juce::Graphics& g)
{
    const auto& palette = GuiPalette::get();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (palette[4]);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (palette[69]);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 6.0f, 1.0f);
}
