#pragma once

#include "editor/DrawnStrip.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The picture of the plug-in's signal path (the order of its stages at the default settings),
    shown over the whole window on a dark veil. A click anywhere on it or Escape hides it.
*/
class SignalPathOverlay : public juce::Component
{
public:
    SignalPathOverlay();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress&) override;

    /** Where the picture is drawn: fitted, centred, into the overlay less a 2 % margin. */
    juce::Rectangle<float> getPictureBounds() const;

    /** The picture, held at its drawn size only while the overlay is shown. */
    const DrawnStrip& getPicture() const noexcept { return picture; }

private:
    DrawnStrip picture { { Pictures::get (Pictures::Id::signalPath) }, 1 };
};
