/*
 * Runs the metering panel: two segment meters, nine numeric read-outs and a transformer picture
 * that lights up with the output level and glows with saturation and analog activity. The reading
 * tick fetches the values, stores them as readings, a loudness mean, a lighting ramp and a glow,
 * then repaints just the areas whose look has changed. Painting works from that stored state and
 * does not ask the source again. The slow tick only passes on the idle state and advances the
 * lighting. An owner can take over the reading tick, and the panel then passes it on to both
 * meters.
 */
#include "editor/GridMeterGUI.h"

#include "editor/EmbeddedPictures.h"
#include "processor/PluginProcessor.h"
#include "vocabulary/Identifiers.h"

namespace
{
using Globals::MeasuringPoints;
using Globals::LevelType;

// The floor of the panel: idle meters and the loudness read-out rest here, and the lighting counts
// up from it.
constexpr float idleDb = -60.0f;
constexpr float panelWidth = 450.0f, panelHeight = 570.0f;
// In units of the 450 x 570 panel space; toPixels scales it to the real size.
const juce::Rectangle<float> transformerArea { 96.0f, 50.0f, 258.0f, 412.0f };
constexpr int loudnessReadingsPerReadout = 20;  // a new read-out every 600 ms
// One step of an 8-bit opacity. The lighting is compared with its value at the last paint, not at
// the last tick, so small changes add up until they pass this step.
constexpr float visibleStep = 1.0f / 255.0f;
constexpr double readoutHeight = 14.0; // units of the window's 559-high space

struct ReadingRequest
{
    MeasuringPoints point;
    LevelType type;
    int channel;
};

// The order in which the source is asked, one per GridMeterGUI::Reading.
constexpr std::array<ReadingRequest, GridMeterGUI::numReadings> readingRequests { {
    { Globals::input, Globals::rms, 0 }, { Globals::input, Globals::rms, 1 },
    { Globals::output, Globals::rms, 0 }, { Globals::output, Globals::rms, 1 },
    { Globals::input, Globals::peak, 0 }, { Globals::input, Globals::peak, 1 },
    { Globals::output, Globals::peak, 0 }, { Globals::output, Globals::peak, 1 },
} };

// A still picture is a strip of one frame, so it shares the scaling and the arrival callback of
// the film strips.
DrawnStrip picture (Pictures::Id id)
{
    return DrawnStrip ({ Pictures::get (id) }, 1);
}

juce::uint8 alphaByte (float alpha) noexcept
{
    // Limits come before the cast, as a value outside 0 to 255 does not fit the byte.
    if (alpha <= 0.0f)
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (alpha * 255.0f);
}

void drawPicture (juce::Graphics& g, DrawnStrip& picture, float opacity)
{
    if (opacity <= 0.0f)
        return;
    // The graphics context applies its current opacity to images, so it has to be set before the
    // draw.
    g.setOpacity (opacity);
    picture.draw (g, 0);
}
} // namespace

GridMeterGUI::GridMeterGUI (PluginProcessor& p, ReadingSource readingSource)
    : juce::AudioProcessorEditor (p),
      pluginProcessor (p),
      source (std::move (readingSource)),
      inputMeter ([this] { return meterLevel (Globals::input, Globals::rms); },
                  [this] { return meterLevel (Globals::input, Globals::peak); }),
      outputMeter ([this] { return meterLevel (Globals::output, Globals::rms); },
                   [this] { return meterLevel (Globals::output, Globals::peak); }),
      transformer (picture (Pictures::Id::transformer)),
      weakOverlays { { picture (Pictures::Id::stereoWeak), picture (Pictures::Id::midWeak), picture (Pictures::Id::sideWeak) } },
      strongOverlays { { picture (Pictures::Id::stereoStrong), picture (Pictures::Id::midStrong), picture (Pictures::Id::sideStrong) } }
{
    // Level read-outs stand at -100 until the first reading tick replaces them.
    readings.fill (-100.0f);

    inputMeter.setName ("tt_inmeter");
    outputMeter.setName ("tt_outmeter");
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);

    for (auto* strip : allPictures())
        strip->onNewFrames = [this] { repaint (transformerPixels()); };

    // The ramp is as many steps long as the sample rate, and the tick skips by the prepared rate.
    // With both at 48000, a new target is reached within one call.
    lighting.reset ((int) pluginProcessor.getSampleRate());
    lighting.setCurrentAndTargetValue (0.0f);

    startTimer (readingTimer, readingTickMs);
    startTimer (slowTimer, slowTickMs);

    // An idle panel takes its first tick here, so its resting state is in place without waiting
    // for the timer.
    if (isBypassedOrIdle())
        timerCallback (readingTimer);
}

GridMeterGUI::~GridMeterGUI()
{
    stopTimer (readingTimer);
    stopTimer (slowTimer);
}

//==============================================================================
bool GridMeterGUI::isBypassedOrIdle() const
{
    return pluginProcessor.isBypassed() || ! pluginProcessor.isAudioRunning();
}

float GridMeterGUI::meterLevel (MeasuringPoints point, LevelType type) const
{
    if (isBypassedOrIdle())
        return idleDb;

    // With fewer than two channels only channel 0 is read. Otherwise the two dB values themselves
    // are averaged, not their power: -12 and -18 give -15.
    if (pluginProcessor.getMeterProcessor().getNumChannels() < 2)
        return source (false, point, type, 0);
    return (source (false, point, type, 0) + source (false, point, type, 1)) / 2.0f;
}

void GridMeterGUI::driveByOwner()
{
    // The slow timer keeps running. From here on the owner has to call timerCallback with
    // readingTimer, or the meters, read-outs and glow stand still.
    stopTimer (readingTimer);
    inputMeter.driveByOwner();
    outputMeter.driveByOwner();
    drivenByOwner = true;
}

void GridMeterGUI::setChannelMode (int mode)
{
    // Mode 3 passes even when it is already set, and so repaints each time.
    if (mode == channelMode && mode != 3)
        return;

    channelMode = mode;
    // A mode without an overlay pair of its own, such as 3, leaves the previous pair showing while
    // channelMode still takes the new value.
    if (juce::isPositiveAndBelow (mode, (int) weakOverlays.size()))
        overlayMode = mode;
    repaint (transformerPixels());
}

//==============================================================================
void GridMeterGUI::timerCallback (int timerID)
{
    const auto idle = isBypassedOrIdle();
    // Set before the meters are ticked further down, so an owner-driven meter rests in the same
    // tick in which the processor goes idle.
    inputMeter.setInactive (idle);
    outputMeter.setInactive (idle);

    if (timerID == readingTimer)
    {
        const auto level = idle ? idleDb : meterLevel (Globals::output, Globals::rms);
        // Maps -60..0 dB to 0..1: -30 dB gives 0.5, -6 dB gives 0.9, and anything above 0 dB stays
        // at 1.
        lighting.setTargetValue ((juce::jlimit (idleDb, 0.0f, level) - idleDb) / -idleDb);
    }
    // Both timers pass here, so the lighting also advances between reading ticks.
    lighting.skip ((int) pluginProcessor.getPreparedSampleRate());

    if (timerID != readingTimer)
        return;

    // The readings and the loudness have to be fresh before the read-out texts are compared, or a
    // changed number would be painted one tick late.
    updateReadings();
    updateLoudness (idle);
    repaintChangedReadouts();

    if (drivenByOwner)
    {
        // The meters' own timers are stopped in this case, so these calls are what moves them.
        inputMeter.timerCallback (0);
        outputMeter.timerCallback (0);
    }

    // Both peaks are taken even while idle, so an old peak does not light the glow later.
    const auto saturation = pluginProcessor.takeSaturationActivityPeak();
    const auto analog = pluginProcessor.takeAnalogActivityPeak();
    const auto glowChanged = glow.update (idle ? 0.0f : saturation, idle ? 0.0f : analog, juce::Time::getMillisecondCounter());

    // Only what changed is painted again: the lit transformer with the glow over it, or the glow alone.
    if (std::abs (lighting.getCurrentValue() - lightingAtLastPaint) > visibleStep)
        repaint (transformerPixels());
    else if (glowChanged)
        repaint (glowArea().getSmallestIntegerContainer());
}

void GridMeterGUI::updateReadings()
{
    for (size_t i = 0; i < readings.size(); ++i)
    {
        const auto& request = readingRequests[i];
        // Stored by position, so the request table has to keep the order of the Reading values; a
        // swapped row would show one channel's level under another's name.
        readings[i] = source (false, request.point, request.type, request.channel);
    }
}

void GridMeterGUI::updateLoudness (bool idle)
{
    if (idle)
    {
        // The partial sum is dropped too: after a pause the read-out stays at -60 until 20 new
        // readings are in.
        loudnessReadout = idleDb;
        loudnessSum = 0.0f;
        loudnessCount = 0;
        return;
    }

    // Silence measures no loudness at all (-300): it reads as the floor, like every read-out.
    loudnessSum += juce::jmax (idleDb, pluginProcessor.getMeterProcessor().getShortTermLoudness());
    if (++loudnessCount == loudnessReadingsPerReadout)
    {
        // A plain mean of dB values: ten readings at the -60 floor and ten at -20 show as -40.
        loudnessReadout = loudnessSum / (float) loudnessReadingsPerReadout;
        loudnessSum = 0.0f;
        loudnessCount = 0;
    }
}

float GridMeterGUI::readoutValue (Readout readout) const
{
    // A read-out that stands for both channels shows the louder one, unlike the meters, which show
    // the mean.
    const auto larger = [this] (Reading a, Reading b) { return juce::jmax (getReading (a), getReading (b)); };

    switch (readout)
    {
        case inPeak:       return larger (inPeakL, inPeakR);
        case loudness:     return loudnessReadout;
        case outPeak:      return larger (outPeakL, outPeakR);
        case inRmsLeft:    return getReading (inRmsL);
        case inRmsRight:   return getReading (inRmsR);
        case inRmsLarger:  return larger (inRmsL, inRmsR);
        case outRmsLeft:   return getReading (outRmsL);
        case outRmsRight:  return getReading (outRmsR);
        case outRmsLarger: return larger (outRmsL, outRmsR);
        case numReadouts:  break;
    }
    return idleDb;
}

// Where a read-out's text goes, in the panel's pixels: laid out in the window's 580-wide space.
juce::Rectangle<int> GridMeterGUI::readoutBox (Readout readout) const
{
    // Indexed by Readout, so the order has to match it. The corners are in doubled units and are
    // halved below: 364 becomes 182 in the 580-wide space.
    static constexpr std::array<juce::Point<double>, numReadouts> corners { {
        { 14, 12 }, { 191, 12 }, { 364, 12 }, { 14, 483 }, { 14, 505 }, { 14, 545 }, { 364, 483 }, { 364, 505 }, { 364, 545 },
    } };

    const auto* parent = getParentComponent();
    // The scale comes from the parent's size. Without a parent, the panel is taken to fill 225 x
    // 285 units of a 580 x 559 window.
    const auto pw = parent != nullptr ? (double) parent->getWidth() : getWidth() * 580.0 / 225.0;
    const auto ph = parent != nullptr ? (double) parent->getHeight() : getHeight() * 559.0 / 285.0;
    // Fourteen units high, two above the read-out's row: smaller, the typeface's 6 closes into an 8.
    const auto corner = corners[(size_t) readout];
    return { (int) (corner.x * 0.5 * pw / 580.0), (int) ((corner.y * 0.5 - 2.0) * ph / 559.0),
             (int) (pw * 35.0 / 580.0), (int) (ph * readoutHeight / 559.0) };
}

void GridMeterGUI::repaintChangedReadouts()
{
    for (int r = 0; r < numReadouts; ++r)
    {
        const auto readout = (Readout) r;
        auto text = juce::String (readoutValue (readout), 1);
        // Comparing the rounded text saves repaints: a move from -18.04 to -17.96 leaves "-18.0"
        // as it is.
        if (text != shownTexts[(size_t) r])
        {
            shownTexts[(size_t) r] = std::move (text);
            repaint (readoutBox (readout));
        }
    }
}

//==============================================================================
juce::Rectangle<float> GridMeterGUI::toPixels (juce::Rectangle<float> panelArea) const
{
    // Each axis scales on its own: at 225 x 285 pixels the transformer's 96, 50, 258, 412 becomes
    // 48, 25, 129, 206.
    const auto sx = (float) getWidth() / panelWidth, sy = (float) getHeight() / panelHeight;
    return { panelArea.getX() * sx, panelArea.getY() * sy, panelArea.getWidth() * sx, panelArea.getHeight() * sy };
}

void GridMeterGUI::resized()
{
    const auto W = (double) getWidth(), H = (double) getHeight();
    const auto place = [W, H] (juce::Component& meter, double x)
    {
        meter.setBounds ((int) (x * W / 450.0), (int) (85.0 * H / 570.0), (int) (46.0 * W / 450.0), (int) (370.0 * H / 570.0));
    };
    // With a width of 46, the columns at 15 and 389 leave the same margin of 15 on both sides of
    // the 450 units.
    place (inputMeter, 15.0);
    place (outputMeter, 389.0);

    // The pictures get the same whole-pixel rectangle that is used for repaints and clip tests, so
    // a repaint covers them completely.
    const auto area = transformerPixels().toFloat();
    for (auto* strip : allPictures())
        strip->setArea (area);
}

std::vector<DrawnStrip*> GridMeterGUI::allPictures()
{
    // The pointers refer to members, so they are good for as long as the panel lives. A picture
    // left out here would get neither an area nor a repaint when its frames arrive.
    std::vector<DrawnStrip*> strips { &transformer };
    for (size_t mode = 0; mode < weakOverlays.size(); ++mode)
    {
        strips.push_back (&weakOverlays[mode]);
        strips.push_back (&strongOverlays[mode]);
    }
    return strips;
}

const DrawnStrip* GridMeterGUI::getWeakOverlay() const noexcept
{
    // Null while no mode with an overlay has been set, so callers test overlayMode before they use
    // the result.
    return overlayMode >= 0 ? &weakOverlays[(size_t) overlayMode] : nullptr;
}

const DrawnStrip* GridMeterGUI::getStrongOverlay() const noexcept
{
    return overlayMode >= 0 ? &strongOverlays[(size_t) overlayMode] : nullptr;
}

juce::Rectangle<int> GridMeterGUI::transformerPixels() const
{
    return toPixels (transformerArea).getSmallestIntegerContainer();
}

// The glow lies over the top 22 % of the transformer.
juce::Rectangle<float> GridMeterGUI::glowArea() const
{
    const auto area = toPixels (transformerArea);
    return area.withHeight (0.22f * area.getHeight());
}

void GridMeterGUI::paint (juce::Graphics& g)
{
    paintReadouts (g);

    // A repaint of a read-out alone skips the picture work. The glow comes after the transformer
    // because it lies over it.
    if (g.clipRegionIntersects (transformerPixels()))
    {
        paintTransformer (g);
        if (glow.amount() > 0.0f)
            paintGlow (g, glowArea());
    }
}

void GridMeterGUI::paintReadouts (juce::Graphics& g)
{
    // The boxes differ in position but not in height, so one box sets the font for them all.
    const auto boxHeight = readoutBox (inPeak).getHeight();
    readoutFont.setHeight ((float) boxHeight);
    g.setFont (readoutFont);
    g.setColour (juce::Colour (0xFFFFFF00).withBrightness (0.96f));

    for (int r = 0; r < numReadouts; ++r)
    {
        const auto readout = (Readout) r;
        const auto box = readoutBox (readout);
        if (g.clipRegionIntersects (box))
            g.drawFittedText (juce::String (readoutValue (readout), 1), box, juce::Justification::centred, 1, 0.0f);
    }
}

void GridMeterGUI::paintTransformer (juce::Graphics& g)
{
    // Recorded before litTransformer runs, which uses it as part of its cache key; the timer also
    // measures the next change from it.
    lightingAtLastPaint = lighting.getCurrentValue();
    const auto D = lightingAtLastPaint;

    // D = 0.9 is an output level of -6 dB: from there the strong overlay fades in.
    const auto weakOpacity = juce::jmin (1.0f, D / 0.9f);
    // The weak overlay is half opaque at D = 0.45 (-33 dB) and full from 0.9; the strong one is
    // half opaque at 0.95 (-3 dB).
    const auto strongOpacity = D >= 0.9f ? juce::jmin (1.0f, (D - 0.9f) / 0.1f) : 0.0f;

    // The layers are combined pixel on pixel, so each one in use has to be at the current size.
    // The overlay getters are reached only when a mode is set, as they return null otherwise.
    const auto composable = transformer.isUpToDate()
                            && (overlayMode < 0 || (getWeakOverlay()->isUpToDate() && getStrongOverlay()->isUpToDate()));
    if (composable)
    {
        g.setOpacity (1.0f);
        transformer.drawOnGrid (g, litTransformer (weakOpacity, strongOpacity));
        return;
    }

    // Pictures of the previous size, until the ones for this size arrive.
    drawPicture (g, transformer, 1.0f);
    if (overlayMode >= 0)
    {
        drawPicture (g, weakOverlays[(size_t) overlayMode], weakOpacity);
        drawPicture (g, strongOverlays[(size_t) overlayMode], strongOpacity);
    }
    // Puts back full opacity, so the last overlay's value does not carry over into later drawing.
    g.setOpacity (1.0f);
}

const juce::Image& GridMeterGUI::litTransformer (float weakOpacity, float strongOpacity)
{
    // The composed image is reused while the base frames, the mode and the lighting are the same,
    // for example when only the glow changes. Call this only when the layers are up to date, as it
    // takes their first frames unchecked.
    if (lit.base == transformer.getFrames() && lit.mode == overlayMode && lit.lighting == lightingAtLastPaint)
        return lit.image;

    // Composed into the same heap image every time: a new one per change of level would map and
    // unmap pages while the meters move, which costs every thread of the process a pause.
    const auto& base = transformer.getFrames()->frames[0];
    if (lit.image.getBounds() != base.getBounds() || lit.image.getFormat() != base.getFormat())
        lit.image = juce::Image (base.getFormat(), base.getWidth(), base.getHeight(), false, juce::SoftwareImageType());

    lit.base = transformer.getFrames();
    lit.mode = overlayMode;
    lit.lighting = lightingAtLastPaint;
    // The image still holds the last composition, which would show through wherever the new layers
    // are transparent.
    lit.image.clear (lit.image.getBounds());

    juce::Graphics g (lit.image);
    g.drawImageAt (base, 0, 0);
    if (overlayMode >= 0)
    {
        // Weak first, then strong on top, the same order as in the fallback drawing.
        for (const auto& [overlay, opacity] : { std::pair (getWeakOverlay(), weakOpacity), std::pair (getStrongOverlay(), strongOpacity) })
        {
            if (opacity <= 0.0f)
                continue;
            g.setOpacity (opacity);
            g.drawImageAt (overlay->getFrames()->frames[0], 0, 0);
        }
    }
    return lit.image;
}

void GridMeterGUI::paintGlow (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto t = glow.amount();
    const juce::Colour orange (0xFFFF9418);

    // At full glow the alpha is 115 at the top, 71 at 45 % of the height and 0 at the bottom. The
    // middle stop lies above the straight line between the ends, so the glow holds longer before
    // it fades.
    juce::ColourGradient gradient (orange.withAlpha (alphaByte (t * 0.45f)), area.getCentreX(), area.getY(),
                                   orange.withAlpha ((juce::uint8) 0), area.getCentreX(), area.getBottom(), false);
    gradient.addColour (0.45, orange.withAlpha (alphaByte (t * 0.279f)));

    g.setGradientFill (gradient);
    g.fillRoundedRectangle (area, 0.08f * area.getWidth());
}

//==============================================================================
juce::String GridMeterGUI::tooltipKeyAt (juce::Point<int> position) const
{
    const auto W = getWidth(), H = getHeight();
    // An empty panel would divide by zero below.
    if (W <= 0 || H <= 0)
        return {};

    // Back from pixels to the 450 x 570 space. In a 225 x 285 panel, the point (20, 245) becomes
    // (40, 490), the first input row: "tt_inrmsl".
    const auto e = position.x * (double) panelWidth / W;
    const auto d = position.y * (double) panelHeight / H;
    const auto inColumns = [e] (const char* left, const char* middle, const char* right)
    {
        return juce::String (e < 150.0 ? left : (e < 300.0 ? middle : right));
    };

    // The read-out bands at the top and bottom are tested first, so the side columns further down
    // count as meters only between them.
    if (d < 45.0)
        return inColumns ("tt_inpeak", "tt_lufs", "tt_outpeak");

    if (d > 470.0)
    {
        const auto row = d < 504.0 ? 0 : (d < 535.0 ? 1 : 2);
        static const char* const inputRows[] { "tt_inrmsl", "tt_inrmsr", "tt_inrmspk" };
        static const char* const outputRows[] { "tt_outrmsl", "tt_outrmsr", "tt_outrmspk" };
        return inColumns (inputRows[row], "tt_rmslabel", outputRows[row]);
    }

    if (e >= 96.0 && e <= 354.0 && d >= 50.0 && d <= 462.0)
        return "tt_triad";
    if (e < 96.0)
        return "tt_inmeter";
    if (e > 354.0)
        return "tt_outmeter";
    // What is left are the narrow strips just above and below the transformer, which have no help
    // text.
    return {};
}
