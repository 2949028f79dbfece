/*
 * Lays out and paints the panel that names the product, its version and build, and links to the
 * maker's site. The constructor fixes the texts and the click handler, and getText() joins them
 * when painting. The logo's area is set only while the window is visible, by visibilityChanged()
 * when it appears and by resized() after that, and the logo is released on hiding.
 */
#include "editor/VersionWindowGui.h"

#include "editor/EmbeddedPictures.h"
#include "gui-shared/ExternalLauncher.h"
#include "processor/PluginProcessor.h"
#include "vocabulary/Identifiers.h"

// buildYear is cut from buildDate, so buildDate has to stay declared before it in the class.
// __DATE__ ends in the four-digit year.
VersionWindowGui::VersionWindowGui (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      version (JucePlugin_VersionString),
      buildDate (__DATE__),
      buildYear (buildDate.getLastCharacters (4)),
      pluginProcessor (p)
{
    logo.onNewFrames = [this] { repaint(); };
    setSize (400, 250);
    link.setTooltip (makerWebAddress);
    link.setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xff9bbdd1));
    link.onClick = [this]
    {
        // The opener's result goes to onLinkOpened if one is set, success and failure alike.
        const auto opened = ExternalLauncher::open (makerWebAddress);
        if (onLinkOpened != nullptr)
            onLinkOpened (opened);
    };
    addAndMakeVisible (link);
}

juce::String VersionWindowGui::getText() const
{
    return juce::StringArray {
        ProductStrings::productName + " v" + version,
        "Build date: " + buildDate,
        juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + buildYear + " " + JucePlugin_Manufacturer,
        pluginProcessor.getWrapperTypeName() + " plug-in for " + pluginProcessor.getSystemName().substring (0, 7),
    }.joinIntoString ("\n\n");
}

juce::Rectangle<float> VersionWindowGui::logoArea() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto side = 0.35f * w;
    // At 400 by 250 the side is 140 and the centre (120, 125), so the logo ends at x 190, left of
    // the text that starts at 200.
    return juce::Rectangle<float> (side, side).withCentre ({ 0.3f * w, 0.5f * h });
}

void VersionWindowGui::resized()
{
    const auto w = getWidth(), h = getHeight();
    link.setBounds ((int) (0.5 * w) - (int) (0.6 * w) / 2, (int) (0.95 * h) - (int) (0.12 * h) / 2,
                    (int) (0.6 * w), (int) (0.12 * h));

    if (isVisible())
        logo.setArea (logoArea());
}

void VersionWindowGui::visibilityChanged()
{
    if (isVisible())
        logo.setArea (logoArea());
    else
        logo.release();
}

void VersionWindowGui::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setOpacity (0.92f);
    g.setColour (juce::Colours::black.withAlpha (0.92f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.02f * w);
    g.setOpacity (1.0f);

    logo.draw (g, 0);

    g.setColour (juce::Colours::white);
    // The font scales with the height: 15 at the reference height of 200, 18.75 at 250.
    g.setFont (juce::Font (15.0f * h / (float) referenceHeight));
    const auto textWidth = std::min (getWidth(), (int) (0.5f * w));
    g.drawFittedText (getText(), getWidth() - textWidth, 0, textWidth, getHeight(),
                      juce::Justification::centredLeft, 10, 1.0f);
}
