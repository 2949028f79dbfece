// Draws every picture of the plug-in window into a folder (tools/make-pictures.sh runs it):
//     q19_picture_generator <output folder> [<preview folder>]
// The output depends only on this program: seeded noise, no clock, one thread.

#include "Canvas.h"
#include "Controls.h"
#include "Emblems.h"
#include "Faceplate.h"
#include "Meters.h"
#include "Preview.h"
#include "Strips.h"

#include "editor/SurfaceLayout.h"
#include "processor/PluginProcessor.h"

namespace
{
// The styles to draw. A number added here without its own case in sliderStrip is drawn as a knob.
const int sliderStyles[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 15, 19, 20, 21, 22, 23 };
const int buttonStyles[] = { 3, 4, 8, 10, 11, 12, 15, 16, 17, 18, 20, 21, 36 };

juce::Image sliderStrip (int style)
{
    switch (style)
    {
        case 7: case 9: case 13: case 21: return Strips::fader (style);
        case 10:                           return Strips::modeSwitch();
        case 15: case 19:                  return Strips::steppedSelector (style);
        case 22: case 23:                  return Strips::limiterDisplay (style);
        default:                           return Strips::knob (style);
    }
}

// Pads to two digits, so style 3 with the prefix "slider-" becomes slider-03.png.
juce::String numbered (const char* prefix, int style)
{
    return prefix + juce::String (style).paddedLeft ('0', 2) + ".png";
}

// Only the case is changed, so two legends need texts that differ in more than case to get
// separate files.
juce::String legendFile (const juce::String& text)
{
    return "legend-" + text.toLowerCase() + ".png";
}

// The values the controls show in a new instance, as slider positions and button states.
std::map<juce::String, float> defaultValues (juce::AudioProcessor& processor, const Controls::Laws& laws)
{
    // Reads the parameters' current values, which are the defaults only while the processor is
    // untouched.
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto value = ranged->convertFrom0to1 (ranged->getValue());
            const auto id = ranged->getParameterID();
            // A parameter with a law is turned into a slider position from 0 to 1. Switches, and
            // parameters without a law, keep their plain value.
            values[id] = laws.count (id) != 0 && ! ranged->isBoolean() ? laws.at (id).convertTo0to1 (value) : value;
        }
    values["midside"] = 0.0f;
    // These two buttons have no value of their own here; they mirror satorder, and exactly one of
    // them is lit. A satorder of 1 gives 1 and 0.
    values["tt_satin"] = values["satorder"] > 0.5f ? 1.0f : 0.0f;
    values["tt_satout"] = values["satorder"] > 0.5f ? 0.0f : 1.0f;
    return values;
}

// The returned functions hold a reference to the processor, so the settings must not outlive it.
Emblems::Settings defaultSettings (PluginProcessor& processor)
{
    const auto parameter = [&processor] (const juce::String& id)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
                return ranged;
        // An unknown ID ends the run with an error, so a renamed parameter can't lead to a wrong
        // picture unnoticed.
        std::fprintf (stderr, "no parameter %s\n", id.toRawUTF8());
        std::exit (1);
    };
    return { [parameter] (const juce::String& id) { auto* p = parameter (id); return p->convertFrom0to1 (p->getValue()); },
             [parameter] (const juce::String& id) { auto* p = parameter (id); return p->getText (p->getValue(), 40); },
             processor.getRequestedEcoMode() };
}

class Writer
{
public:
    explicit Writer (juce::File outputFolder) : folder (std::move (outputFolder)) {}

    // Writes the picture and hands back the same reference, so a call can both save and keep it.
    // When the argument is a temporary, the result must be copied within the same statement, as
    // main does by assigning it to an Image.
    const juce::Image& operator() (const juce::String& name, const juce::Image& image, int frameCount = 1)
    {
        if (! Canvas::writePng (image, folder.getChildFile (name), frameCount))
        {
            std::fprintf (stderr, "cannot write %s\n", folder.getChildFile (name).getFullPathName().toRawUTF8());
            std::exit (1);
        }
        std::printf ("%-34s %5d x %5d\n", name.toRawUTF8(), image.getWidth(), image.getHeight());
        std::fflush (stdout);
        return image;
    }

private:
    juce::File folder;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <output folder> [<preview folder>]\n", argv[0]);
        return 2;
    }
    // Declared before the processor and the pictures, so JUCE is running before they are made and
    // is shut down after they are gone.
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative path is resolved against the current directory; an absolute one is taken as it
    // is.
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    output.createDirectory();
    Writer write (output);

    // JUCE hands this type to the next processor constructed, so the call must come right before
    // it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<PluginProcessor>();
    const auto laws = Controls::readLaws (*processor, 20000.0f);

    Preview::Pictures p;
    p.background = write ("background.png", Faceplate::background (laws));
    write ("lpf-scale-22k.png", Faceplate::lowPassScale (Controls::readLaws (*processor, 22000.0f)));
    // Kept for the second preview further down; the 22k scale is only written to disk.
    const auto scale40k = write ("lpf-scale-40k.png", Faceplate::lowPassScale (Controls::readLaws (*processor, 40000.0f)));
    p.topBadge = write ("top-badge.png", Faceplate::topBadge());
    juce::StringArray legendTexts; // the three MS switches share one picture
    // The first legend with a given text sets the picture's size, so legends that share a text
    // need bounds of the same size.
    for (const auto& legend : SurfaceLayout::hidingLegends())
        if (legendTexts.addIfNotAlreadyThere (legend.text))
            write (legendFile (legend.text), Faceplate::hidingLegendPiece (legend.text, { legend.bounds.getWidth(), legend.bounds.getHeight() }));
    write ("about-logo.png", Emblems::logo());
    write ("signal-path.png", Emblems::signalPath (defaultSettings (*processor)));

    p.meterBar = write ("meter-bar.png", Meters::bar(), Meters::barFrames);
    p.meterPeak = write ("meter-peak.png", Meters::peak(), Meters::peakFrames);
    p.transformer = write ("transformer.png", Meters::transformer());
    const struct { const char* mode; juce::Colour light; } modes[] = {
        { "stereo", juce::Colour (0xff4dff7a) }, { "mid", juce::Colour (0xffffc45a) }, { "side", juce::Colour (0xffb27dff) } };
    for (const auto& m : modes)
    {
        const auto weak = write (juce::String ("transformer-") + m.mode + "-weak.png", Meters::transformerLight (m.light, false));
        write (juce::String ("transformer-") + m.mode + "-strong.png", Meters::transformerLight (m.light, true));
        // Keeps the first weak light, the stereo one, for the previews; all six lights are still
        // written.
        if (! p.transformerLight.isValid())
            p.transformerLight = weak;
    }
    p.gainReduction = write ("gain-reduction.png", Meters::gainReduction(), Meters::gainReductionFrames);

    // The frame count comes from SurfaceLayout here, while the knob and fader strips are divided
    // by Controls::sliderStrip, so the two have to agree.
    for (const int style : sliderStyles)
        p.sliderStrips[style] = write (numbered ("slider-", style), sliderStrip (style), SurfaceLayout::sliderFrameCount (style));
    for (const int style : buttonStyles)
        p.buttonStrips[style] = write (numbered ("button-", style), Strips::button (style), Controls::buttonStrip (style).frames);
    // The limiter displays are ordinary slider strips as well, so these lines must follow the loop
    // that fills them.
    p.threshold = p.sliderStrips[22];
    p.release = p.sliderStrips[23];

    if (argc > 2)
    {
        const juce::File previews (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
        previews.createDirectory();
        const auto window = Preview::compose (p, defaultValues (*processor, laws));
        Canvas::writePng (window, previews.getChildFile ("preview-200.png"));
        // Set only after the first window is composed, so the two large previews differ in nothing
        // but the low-pass scale.
        p.lowPassScale = scale40k;
        Canvas::writePng (Preview::compose (p, defaultValues (*processor, laws)), previews.getChildFile ("preview-40k-200.png"));
        // Halves the first preview in each direction, going through ARGB for the reduction and
        // back to RGB for the file.
        Canvas::writePng (Canvas::downsample (window.convertedToFormat (juce::Image::ARGB), 2).convertedToFormat (juce::Image::RGB),
                          previews.getChildFile ("preview-100.png"));
    }

    // The processor goes first, then JUCE's shared objects, while the initialiser above still
    // keeps JUCE running.
    processor.reset();
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
