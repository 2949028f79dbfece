#pragma once

#include "editor/DrawnStrip.h"

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

/** The About window: logo, name and version, build date, copyright and the plug-in format the
    host loaded, with a link to the maker's web site. A child of the plug-in window, which owns
    the open flag and shows, hides and sizes it.
*/
class VersionWindowGui : public juce::AudioProcessorEditor
{
public:
    explicit VersionWindowGui (PluginProcessor& processor);

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    bool isOpen() const noexcept { return open; }
    void setOpen (bool shouldBeOpen) noexcept { open = shouldBeOpen; }

    /** The lines the window shows, paragraphs separated by blank lines. */
    juce::String getText() const;

    static constexpr const char* makerWebAddress = "https://orvane.com";

    /** Told what became of a click on the web address (the click also closes the window). */
    std::function<void (const juce::Result&)> onLinkOpened;

private:
    juce::Rectangle<float> logoArea() const;

    // Holds no URL of its own, so that the framework never opens it through a shell; a click
    // opens the address with the desktop's opener instead.
    juce::HyperlinkButton link { makerWebAddress, juce::URL() };
    bool open = false;
    const juce::String version;
    const juce::String buildDate;
    const juce::String buildYear;
    static constexpr int referenceHeight = 200;
    PluginProcessor& pluginProcessor;
    DrawnStrip logo { { Pictures::get (Pictures::Id::aboutLogo) }, 1 };   // held only while shown
};
