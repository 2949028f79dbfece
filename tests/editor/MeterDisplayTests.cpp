#include "dsp/engine/Engine.h"
#include "editor/ActivityGlow.h"
#include "editor/EmbeddedPictures.h"
#include "editor/PluginGUI.h"
#include "gui-shared/EditorFonts.h"
#include "support/DrawnImages.h"
#include "support/HeadlessWindow.h"
#include "support/ProcessorFactory.h"
#include "support/WaitUntil.h"
#include "vocabulary/Identifiers.h"

#include "dsp/metering/ToneSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;          // ten periods of 1 kHz: every block holds whole periods
constexpr double toneHz = 1000.0;
constexpr int panelTickMs = GridMeterGUI::readingTickMs;

double decibels (double amplitude)
{
    return 20.0 * std::log10 (amplitude);
}

// A sine of peak amplitude a has the RMS a / sqrt 2.
double rmsDecibels (double amplitude)
{
    return decibels (amplitude / std::sqrt (2.0));
}

// The transformer as the panel should show it: the picture at the size of its area, its mode's
// weak and strong overlays over it at the given opacities (0: not drawn).
juce::Image litTransformer (juce::Rectangle<int> shownSize, Pictures::Id weak, float weakOpacity, Pictures::Id strong,
                            float strongOpacity)
{
    const auto scaled = [shownSize] (Pictures::Id id)
    {
        return decodePicture (Pictures::get (id)).rescaled (shownSize.getWidth(), shownSize.getHeight(),
                                                            juce::Graphics::highResamplingQuality);
    };
    auto lit = scaled (Pictures::Id::transformer);
    juce::Graphics g (lit);
    for (const auto& [id, opacity] : { std::pair (weak, weakOpacity), std::pair (strong, strongOpacity) })
        if (opacity > 0.0f)
        {
            g.setOpacity (opacity);
            g.drawImageAt (scaled (id), 0, 0);
        }
    return lit;
}

// Whether a paint drew the picture, within a few levels of rounding and lighting.
bool drew (const Painting& painting, const juce::Image& picture)
{
    const auto near = [&picture] (const juce::Image& image)
    {
        if (image.getBounds() != picture.getBounds())
            return false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto a = image.getPixelAt (x, y), b = picture.getPixelAt (x, y);
                if (std::abs (a.getRed() - b.getRed()) > 3 || std::abs (a.getGreen() - b.getGreen()) > 3
                    || std::abs (a.getBlue() - b.getBlue()) > 3)
                    return false;
            }
        return true;
    };
    return std::any_of (painting.images.begin(), painting.images.end(), near);
}

/** A processor whose chain passes a tone unchanged (the colouring stages and the filters off), its
    control surface with the meter panel, and a clock the test moves: every tick plays 30 ms of the
    tone on the test's thread, advances the meter processor and runs the panel's 30 ms timer.
*/
class MeterPanel : public ::testing::Test
{
protected:
    void open (bool mono = false)
    {
        if (mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            processor->setBusesLayout (layout);
        }
        for (const auto* id : { "lpbtn", "hpbtn", "lshbtn", "hshbtn", "sechpbtn", "classAB", "qv_q19_evensat_btn" })
            set (id, 0.0f);
        processor->getCurrentEngine().setAnalogStageSkipped (true);

        prepareLikeAHost (*processor, sampleRate, blockSize);
        surface = std::make_unique<PluginGUI> (*processor);
        surface->setBounds (0, 0, 1160, 1118);
        makePicturesNow();
    }

    // A new processor and surface for the next case of a table.
    void reopen (bool mono = false)
    {
        surface.reset();
        processor = makeProcessor();
        open (mono);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    GridMeterGUI& panel() { return surface->getMeterPanel(); }

    // The transformer area (96, 50, 258, 412) of the 450 x 570 panel in the panel's pixels.
    juce::Rectangle<int> transformerSize()
    {
        const auto sx = (float) panel().getWidth() / 450.0f, sy = (float) panel().getHeight() / 570.0f;
        return juce::Rectangle<float> (96.0f * sx, 50.0f * sy, 258.0f * sx, 412.0f * sy).getSmallestIntegerContainer();
    }

    void play (double seconds)
    {
        tone.play (seconds, blockSize, [this] (juce::AudioBuffer<double>& block) { processor->processBlock (block, midi); });
    }

    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            play (panelTickMs / 1000.0);
            clock += panelTickMs;
            processor->getMeterProcessor().tick (clock);
            panel().timerCallback (GridMeterGUI::readingTimer);
            panel().getInputMeter().timerCallback (0);
            panel().getOutputMeter().timerCallback (0);
        }
    }

    void setAmplitudes (std::vector<double> amplitudes) { tone.setAmplitudes (std::move (amplitudes)); }

    ScopedDefaultEcoMode noOversampling { 2 };
    std::unique_ptr<PluginProcessor> processor = makeProcessor();
    std::unique_ptr<PluginGUI> surface;
    ToneSource tone { toneHz, sampleRate, { 0.5, 0.5 } };
    juce::MidiBuffer midi;
    juce::uint32 clock = 1000;
};
} // namespace

//============================================================================== Levels
TEST_F (MeterPanel, ReadsThePeakAndRmsOfASineOnBothMetersAndEveryReadout)
{
    const struct
    {
        const char* what;
        bool mono;
        double left, right;
    } cases[] {
        { "stereo, equal channels", false, 0.5, 0.5 },
        { "stereo, right 12 dB down", false, 0.8, 0.2 },
        { "stereo at -23 dBFS", false, 0.0707946, 0.0707946 },
        { "mono", true, 0.25, 0.25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        reopen (c.mono);
        setAmplitudes (c.mono ? std::vector<double> { c.left } : std::vector<double> { c.left, c.right });
        tick (4);

        const auto peakL = decibels (c.left), peakR = decibels (c.right);
        const auto rmsL = rmsDecibels (c.left), rmsR = rmsDecibels (c.right);
        using R = GridMeterGUI::Reading;
        for (const auto& [reading, expected] : { std::pair { R::inPeakL, peakL }, { R::inPeakR, peakR },
                                                { R::outPeakL, peakL }, { R::outPeakR, peakR },
                                                { R::inRmsL, rmsL }, { R::inRmsR, rmsR },
                                                { R::outRmsL, rmsL }, { R::outRmsR, rmsR } })
            EXPECT_NEAR (panel().getReading (reading), expected, 0.1) << "reading " << (int) reading;

        // The level meters show the mean of both channels' dB in stereo.
        for (auto* meter : { &panel().getInputMeter(), &panel().getOutputMeter() })
        {
            paintOnce (*meter);
            EXPECT_NEAR (meter->getFallingLevel(), (rmsL + rmsR) / 2.0, 0.1) << meter->getName();
        }
    }
}

TEST_F (MeterPanel, ShowsTheRestingLevelWhileBypassedOrWithoutAudio)
{
    open();
    tick (4);
    ASSERT_GT (panel().getReading (GridMeterGUI::outRmsL), -20.0f);

    set ("bypass", 1.0f);
    tick();
    for (int r = 0; r < GridMeterGUI::numReadings; ++r)
        EXPECT_EQ (panel().getReading ((GridMeterGUI::Reading) r), -60.0f) << "reading " << r;
    EXPECT_EQ (panel().getLoudnessReadout(), -60.0f);
    EXPECT_TRUE (panel().getInputMeter().isInactive());
    paintOnce (panel().getOutputMeter());
    EXPECT_EQ (panel().getOutputMeter().getFallingLevel(), -60.0f);
}

// Two read-outs that differ in one digit, a 6 against an 8: the digit must read as itself at every
// window width, or a silent -60.0 reads as -80.0 at one width and as -60.0 at another.
TEST (MeterReadouts, ADigitReadsAsItselfAtEveryWindowWidth)
{
    auto processor = makeProcessor();
    EditorFonts::installAsDefault(); // as the control surface does

    for (const auto width : { 580, 588, 640, 700, 1160 })
    {
        const auto height = juce::roundToInt (width * 559.0 / 580.0);
        const auto k = (float) height / 1118.0f;

        const auto readouts = [&] (float value)
        {
            juce::Component window;
            window.setSize (width, height);
            GridMeterGUI panel (*processor, [value] (bool, Globals::MeasuringPoints, Globals::LevelType, int) { return value; });
            window.addAndMakeVisible (panel);
            panel.setBounds (0, 0, (int) (450.0f * k), (int) (570.0f * k));
            panel.timerCallback (GridMeterGUI::readingTimer);

            // On the read-outs' dark glass.
            juce::Image canvas (juce::Image::RGB, panel.getWidth(), panel.getHeight(), true);
            juce::Graphics g (canvas);
            panel.paintEntireComponent (g, false);
            return canvas;
        };

        const auto sixes = readouts (-60.0f), eights = readouts (-80.0f);

        // Pixels where the two digits differ by more than half the brightness range: at least two
        // in each of the eight read-outs that show the value.
        int clearlyDifferent = 0;
        for (int y = 0; y < sixes.getHeight(); ++y)
            for (int x = 0; x < sixes.getWidth(); ++x)
                if (std::abs (sixes.getPixelAt (x, y).getPerceivedBrightness() - eights.getPixelAt (x, y).getPerceivedBrightness()) > 0.5f)
                    ++clearlyDifferent;

        EXPECT_GE (clearlyDifferent, 2 * 8) << width << " pixels wide";
    }
}

// EBU Tech 3341 cases 1 and 2: a 1 kHz sine at the same level on both channels reads that level
// in LUFS once the meter's window is full; the read-out is the mean of 20 readings, 600 ms apart.
TEST_F (MeterPanel, LoudnessReadsASteadyToneOfTheEbuTests)
{
    for (const auto dbfs : { -23.0, -33.0 })
    {
        SCOPED_TRACE (dbfs);
        reopen();
        const auto amplitude = std::pow (10.0, dbfs / 20.0);
        setAmplitudes ({ amplitude, amplitude });
        play (7.0);

        tick (19);
        EXPECT_EQ (panel().getLoudnessReadout(), -60.0f) << "the resting read-out until the 20th reading";
        tick();
        EXPECT_NEAR (panel().getLoudnessReadout(), dbfs, 0.5);
    }
}

// Silence with audio running measures no loudness at all; the read-out shows the floor the other
// read-outs rest at, not the meter's "nothing measured".
TEST_F (MeterPanel, LoudnessOfSilenceReadsTheFloorLikeEveryReadout)
{
    open();
    setAmplitudes ({ 0.0, 0.0 });
    tick (20);
    EXPECT_EQ (panel().getLoudnessReadout(), -60.0f);
    EXPECT_EQ (juce::String (panel().getLoudnessReadout(), 1), "-60.0");
}

//============================================================================== Lighting
TEST_F (MeterPanel, TransformerLightsWithTheOutputLevelInTheChannelModesTint)
{
    const struct
    {
        double outputRmsDb;
        bool bypassed;
        float lighting, weak, strong;   // the overlays' opacities
    } cases[] {
        { -30.0, false, 0.5f, 0.5f / 0.9f, 0.0f },
        { -6.0, false, 0.9f, 1.0f, 0.0f },
        { 0.0, false, 1.0f, 1.0f, 1.0f },
        { -6.0, true, 0.0f, 0.0f, 0.0f },
    };

    open();
    surface->timerCallback (PluginGUI::surfaceTimer);
    ASSERT_EQ (panel().getChannelMode(), 0) << "stereo DI runs in mode 0";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.outputRmsDb);
        set ("bypass", c.bypassed ? 1.0f : 0.0f);
        const auto amplitude = std::sqrt (2.0) * std::pow (10.0, c.outputRmsDb / 20.0);
        setAmplitudes ({ amplitude, amplitude });
        tick (2);

        EXPECT_NEAR (panel().getLighting(), c.lighting, 0.01);
        EXPECT_TRUE (drew (paintOnce (panel()), litTransformer (transformerSize(), Pictures::Id::stereoWeak, c.weak,
                                                                Pictures::Id::stereoStrong, c.strong)));
    }
}

TEST_F (MeterPanel, ChannelModeSwapsTheOverlaysAndRepaintsOnlyOnAChange)
{
    open();
    HeadlessWindow window ({ 0, 0, 1160, 1118 });
    window.addAndMakeVisible (*surface);
    setAmplitudes ({ 1.0, 1.0 });
    tick (2);
    auto& repainted = window.peer().repainted;

    const struct
    {
        int mode;
        bool repaints;
        Pictures::Id weak, strong;
    } steps[] {
        { 1, true, Pictures::Id::midWeak, Pictures::Id::midStrong },
        { 1, false, Pictures::Id::midWeak, Pictures::Id::midStrong },
        { 2, true, Pictures::Id::sideWeak, Pictures::Id::sideStrong },
        { 3, true, Pictures::Id::sideWeak, Pictures::Id::sideStrong },   // no overlays of its own: the last mode's stay
        { 3, true, Pictures::Id::sideWeak, Pictures::Id::sideStrong },
        { 0, true, Pictures::Id::stereoWeak, Pictures::Id::stereoStrong },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.mode);
        repainted.clear();
        panel().setChannelMode (step.mode);
        EXPECT_EQ (! repainted.isEmpty(), step.repaints);
        // A full-scale sine is -3 dB RMS: lighting 0.95, the strong overlay at half.
        EXPECT_TRUE (drew (paintOnce (panel()), litTransformer (transformerSize(), step.weak, 1.0f, step.strong, 0.5f)));
    }
    window.removeChildComponent (surface.get());
}

//============================================================================== Level meter
// The bar rises at once and falls 63 dB in 220 steps, three per 40 ms tick; the meter repaints
// only when a segment it shows changes.
TEST (LevelMeter, RisesAtOnceFallsAlongItsRampAndRepaintsOnlyWhenASegmentChanges)
{
    float level = 3.0f, peak = -60.0f;
    HeadlessWindow window ({ 0, 0, 100, 200 });
    Gui::GridMeter meter ([&] { return level; }, [&] { return peak; });
    window.addAndMakeVisible (meter);
    meter.setBounds (0, 0, 23, 185);
    auto& repainted = window.peer().repainted;

    const auto tick = [&] (int count)
    {
        int repaints = 0;
        for (int i = 0; i < count; ++i)
        {
            repainted.clear();
            meter.timerCallback (0);
            repaints += repainted.isEmpty() ? 0 : 1;
        }
        return repaints;
    };

    EXPECT_EQ (tick (1), 1);
    EXPECT_EQ (meter.getFallingLevel(), 3.0f);
    EXPECT_EQ (meter.getShownBarFrame(), 79);
    EXPECT_EQ (tick (5), 0) << "a steady level paints nothing again";

    level = -60.0f;
    const auto dbPerStep = 63.0 / Gui::GridMeter::fallSteps;
    int steps = 0;
    for (const auto ticks : { 1, 10, 30, 32 })
    {
        EXPECT_EQ (tick (ticks), ticks) << "each tick falls by more than a segment";
        steps += Gui::GridMeter::fallStepsPerTick * ticks;
        EXPECT_NEAR (meter.getFallingLevel(), std::max (-60.0, 3.0 - steps * dbPerStep), 1.0e-3) << steps << " steps";
    }
    tick (1);
    EXPECT_EQ (meter.getFallingLevel(), -60.0f) << "220 steps in 74 ticks";
    EXPECT_EQ (meter.getShownBarFrame(), 0);
    EXPECT_EQ (tick (5), 0);

    level = -20.0f;
    EXPECT_EQ (tick (1), 1);
    EXPECT_EQ (meter.getFallingLevel(), -20.0f) << "a rising level shows at the next tick";

    peak = -6.0f;
    EXPECT_EQ (tick (3), 1) << "the peak segment moved once";
    EXPECT_EQ (meter.getShownPeakFrame(), Gui::GridMeter::peakFrameFor (-6.0f));

    meter.setInactive (true);
    EXPECT_EQ (tick (3), 1);
    EXPECT_EQ (meter.getShownBarFrame(), 0);
    EXPECT_EQ (meter.getShownPeakFrame(), 0);
    window.removeChildComponent (&meter);
}

TEST (LevelMeter, FramesCoverMinus60ToPlus3Decibels)
{
    const struct
    {
        float db;
        int bar, peak;
    } cases[] {
        { -100.0f, 0, 0 }, { -60.0f, 0, 0 }, { 0.0f, 75, 37 }, { 3.0f, 79, 39 }, { 12.0f, 79, 39 }, { -30.0f, 38, 19 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Gui::GridMeter::barFrameFor (c.db), c.bar) << c.db;
        EXPECT_EQ (Gui::GridMeter::peakFrameFor (c.db), c.peak) << c.db;
    }
}

//============================================================================== Gain reduction
TEST_F (MeterPanel, GainReductionStripShowsTheLimitersReductionAndNothingWhenBypassed)
{
    open();
    set ("qv_q19_vslmtr_btn", 1.0f);
    set ("qv_q19_vslmtr_sldr", -12.0f);
    setAmplitudes ({ 0.9, 0.9 });
    auto& strip = surface->getGainReductionMeter();

    for (int i = 0; i < 6; ++i)
    {
        tick();
        strip.timerCallback (0);
    }
    const auto reduction = processor->readLimiterGainReduction();
    // A tone 11 dB over the threshold is held down by about that much.
    EXPECT_GT (reduction, 6.0f);
    EXPECT_NEAR (strip.getShownNumber(), reduction, 0.3);
    EXPECT_GT (strip.frameFor (strip.getShownNumber()), 40);

    set ("bypass", 1.0f);
    tick();
    strip.timerCallback (0);
    EXPECT_NEAR (strip.getShownNumber(), 0.0f, 0.001f) << "the number drops at once";
    EXPECT_EQ (strip.frameFor (strip.getShownNumber()), 0);
}

TEST (GainReductionStrip, FramesFollowTheSkewedScaleUpTo12Decibels)
{
    const meters::GRMeter plain ([] { return 0.0f; }, Pictures::get (Pictures::Id::gainReduction));
    const meters::GRMeter skewed ([] { return 0.0f; }, Pictures::get (Pictures::Id::gainReduction), 0.9f);

    const struct
    {
        float db;
        int plain, skewed;
    } cases[] {
        { 0.0f, 0, 0 }, { 0.001f, 0, 0 }, { 3.0f, 25, 28 }, { 6.0f, 49, 53 }, { 12.0f, 98, 98 }, { 30.0f, 98, 98 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (plain.frameFor (c.db), c.plain) << c.db;
        EXPECT_EQ (skewed.frameFor (c.db), c.skewed) << c.db;
    }
}

TEST (GainReductionStrip, NumberGlidesToANewReadingByTheThirdTickAndRepaintsOnlyWhileMoving)
{
    float reading = 6.0f;
    meters::GRMeter strip ([&] { return reading; }, Pictures::get (Pictures::Id::gainReduction), 0.9f);
    HeadlessWindow window ({ 0, 0, 116, 38 });
    window.addAndMakeVisible (strip);
    strip.setBounds (0, 0, 116, 38);
    makePicturesNow();
    auto& repainted = window.peer().repainted;

    // 220 steps, 101 a tick: 101 / 220 and 202 / 220 of the way, then there.
    const float expected[] { 6.0f * 101 / 220, 6.0f * 202 / 220, 6.0f, 6.0f, 6.0f };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        repainted.clear();
        strip.timerCallback (0);
        EXPECT_NEAR (strip.getShownNumber(), expected[i], 1.0e-3) << "tick " << i;
        EXPECT_EQ (! repainted.isEmpty(), i < 3) << "tick " << i;
    }

    bool dimmed = true;
    strip.setDimmedPredicate ([&] { return dimmed; });
    strip.timerCallback (0);
    EXPECT_NEAR (strip.getShownNumber(), 0.001f, 1.0e-6) << "dimmed, it rests at once";
    window.removeChildComponent (&strip);
}

TEST (GainReductionStrip, ItsNumberReadsOnTheFullBarAtTheDefaultWidth)
{
    // Far past the strip's 12 dB the bar is full behind the number.
    meters::GRMeter strip ([] { return 28.0f; }, Pictures::get (Pictures::Id::gainReduction), 0.9f);
    HeadlessWindow window ({ 0, 0, 58, 19 });
    window.addAndMakeVisible (strip);
    strip.setBounds (0, 0, 58, 19); // 116 x 38 design units in a 580-pixel-wide window
    makePicturesNow();
    for (int tick = 0; tick < 3; ++tick)
        strip.timerCallback (0);
    ASSERT_NEAR (strip.getShownNumber(), 28.0f, 1.0e-3);

    const auto shown = overBackdrop (paintOnce (strip).canvas, juce::Colour (0xff232323));
    EXPECT_GE (weakestEdgeContrast (shown, juce::Colour (0xFF32CD32)), ColourContrast::readable);
    window.removeChildComponent (&strip);
}

//============================================================================== Activity glow
TEST (ActivityGlowAmount, StartsAboveTheStagesThresholdsAndFadesWithin680Milliseconds)
{
    const auto smooth = [] (double x) { return x * x * (3.0 - 2.0 * x); };
    const struct
    {
        float saturation, analog;
        double expected;
    } cases[] {
        { 0.005f, 0.3f, 0.0 },
        { 0.25f, 0.0f, 1.0 },
        { 0.0f, 1.2f, 1.0 },
        { 0.1275f, 0.0f, smooth (0.5) },
        { 0.0f, 0.75f, smooth (0.5) },
        { 0.1275f, 0.75f, 1.0 - (1.0 - smooth (0.5)) * (1.0 - smooth (0.5)) },
    };
    for (const auto& c : cases)
    {
        ActivityGlow glow;
        glow.update (c.saturation, c.analog, 5000);
        EXPECT_NEAR (glow.amount(), c.expected, 1.0e-5) << c.saturation << ", " << c.analog;
    }

    // A held peak decays as (1 - age / 680 ms)^2 and is gone at 680 ms.
    ActivityGlow glow;
    glow.update (0.25f, 0.0f, 1000);
    const auto held = 0.25 * 0.25;  // a quarter of the fade left after 340 ms
    EXPECT_TRUE (glow.update (0.0f, 0.0f, 1340));
    EXPECT_NEAR (glow.amount(), smooth ((held - 0.005) / 0.245), 1.0e-5);
    EXPECT_TRUE (glow.update (0.0f, 0.0f, 1680));
    EXPECT_EQ (glow.amount(), 0.0f);
    EXPECT_FALSE (glow.update (0.0f, 0.0f, 1710)) << "no change, no repaint";
}

TEST_F (MeterPanel, GlowFollowsTheSaturationActivityAndTakesEveryPeak)
{
    open();
    set ("classAB", 1.0f);
    setAmplitudes ({ 0.7, 0.7 });
    tick();
    EXPECT_GT (panel().getGlow(), 0.0f);
    EXPECT_EQ (processor->takeSaturationActivityPeak(), 0.0f) << "the panel took the peak";

    set ("bypass", 1.0f);
    tick();
    EXPECT_EQ (processor->takeSaturationActivityPeak(), 0.0f) << "taken while idle too";
}

//============================================================================== Repaints
TEST_F (MeterPanel, RepaintsOnlyWhatChangedAndNeverThePanelWhole)
{
    const struct
    {
        const char* what;
        double amplitude, risePerTick; // the level rises by this factor every tick
        bool bypassed;
    } cases[] {
        { "steady tone", 0.5, 1.0, false },
        { "silence", 0.0, 1.0, false },
        { "bypassed", 0.5, 1.0, true },
        { "a tone rising by 0.8 dB every tick", 0.02, 1.1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        reopen();
        HeadlessWindow window ({ 0, 0, 1160, 1118 });
        window.addAndMakeVisible (*surface);
        set ("bypass", c.bypassed ? 1.0f : 0.0f);
        setAmplitudes ({ c.amplitude, c.amplitude });

        tick (150);  // the meter processor's hold and fall, and the first loudness read-outs, are over
        paintOnce (panel());
        const auto panelArea = panel().getBounds();
        const auto meterArea = panel().getOutputMeter().getBoundsInParent() + panelArea.getPosition();
        const auto transformerArea = transformerSize() + panelArea.getPosition();
        auto& repainted = window.peer().repainted;

        int wholePanelRepaints = 0, meterRepaints = 0, transformerRepaints = 0;
        auto amplitude = c.amplitude;
        for (int i = 0; i < 40; ++i)
        {
            amplitude *= c.risePerTick;
            setAmplitudes ({ amplitude, amplitude });
            repainted.clear();
            tick();
            wholePanelRepaints += repainted.containsRectangle (panelArea) ? 1 : 0;
            meterRepaints += repainted.intersects (meterArea) ? 1 : 0;
            transformerRepaints += repainted.intersects (transformerArea) ? 1 : 0;
            paintOnce (panel());  // as the window paints what was repainted
        }

        EXPECT_EQ (wholePanelRepaints, 0);
        if (c.risePerTick > 1.0)
        {
            EXPECT_GE (meterRepaints, 30) << "the bar climbs a segment almost every tick";
            EXPECT_EQ (transformerRepaints, 40) << "its light follows the level";
        }
        else
        {
            // A steady level still dips for one tick a second, when the meters' hold runs out.
            EXPECT_LE (meterRepaints, 4);
            EXPECT_LE (transformerRepaints, 4);
        }
        window.removeChildComponent (surface.get());
    }
}

// One timer wakes the window for the surface and its meters: fewer wake-ups while the window is open.
TEST_F (MeterPanel, TheSurfacesTickDrivesThePanelAndEveryMeter)
{
    open();
    EXPECT_TRUE (surface->isTimerRunning (PluginGUI::surfaceTimer));
    EXPECT_FALSE (panel().isTimerRunning (GridMeterGUI::readingTimer));
    EXPECT_FALSE (panel().getInputMeter().isTimerRunning (0));
    EXPECT_FALSE (panel().getOutputMeter().isTimerRunning (0));
    EXPECT_FALSE (surface->getGainReductionMeter().isTimerRunning (0));

    for (int i = 0; i < 4; ++i)
    {
        play (panelTickMs / 1000.0);
        processor->getMeterProcessor().tick (clock += panelTickMs);
    }
    surface->timerCallback (PluginGUI::surfaceTimer);
    EXPECT_GT (panel().getReading (GridMeterGUI::outRmsL), -20.0f);
    EXPECT_GT (panel().getOutputMeter().getShownBarFrame(), 0) << "the meter moved with the surface's tick";
}

//============================================================================== Help keys
TEST_F (MeterPanel, HelpKeysFollowTheRegionsOfThePanel)
{
    open();
    panel().setBounds (0, 0, 450, 570);  // one pixel per panel unit

    const struct
    {
        int e, d;
        const char* key;
    } cases[] {
        { 10, 10, "tt_inpeak" },     { 149, 44, "tt_inpeak" },    { 150, 10, "tt_lufs" },
        { 299, 44, "tt_lufs" },      { 300, 44, "tt_outpeak" },   { 200, 45, "" },
        { 10, 470, "tt_inmeter" },   { 10, 471, "tt_inrmsl" },    { 10, 503, "tt_inrmsl" },
        { 10, 504, "tt_inrmsr" },    { 10, 535, "tt_inrmspk" },   { 200, 500, "tt_rmslabel" },
        { 400, 520, "tt_outrmsr" },  { 449, 569, "tt_outrmspk" }, { 96, 48, "" },
        { 96, 50, "tt_triad" },      { 354, 462, "tt_triad" },    { 355, 300, "tt_outmeter" },
        { 95, 300, "tt_inmeter" },   { 200, 465, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (panel().tooltipKeyAt ({ c.e, c.d }), c.key) << c.e << ", " << c.d;

    // At the window's own size the same regions scale with the panel.
    panel().setBounds (0, 0, 225, 285);
    EXPECT_EQ (panel().tooltipKeyAt ({ 100, 10 }), "tt_lufs");
    EXPECT_EQ (panel().tooltipKeyAt ({ 100, 150 }), "tt_triad");
    panel().setBounds (0, 0, 0, 285);
    EXPECT_EQ (panel().tooltipKeyAt ({ 0, 0 }), "");
}

TEST_F (MeterPanel, SurfacePlacesThePanelAndItsMeters)
{
    open();
    surface->setBounds (0, 0, 580, 559);
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (180, 82, 225, 285));
    EXPECT_EQ (panel().getInputMeter().getBounds(), juce::Rectangle<int> (7, 42, 23, 185));
    EXPECT_EQ (panel().getOutputMeter().getBounds(), juce::Rectangle<int> (194, 42, 23, 185));
    EXPECT_EQ (panel().getInputMeter().getName(), "tt_inmeter");
    EXPECT_EQ (panel().getOutputMeter().getName(), "tt_outmeter");
}

//============================================================================== Threads
// The audio thread processes a saturating tone while the panel reads on this thread: under the
// thread sanitizer this shows that the panel reads only atomics, and the glow sees the peaks. The
// meters' clock is the audio played: each tick waits until the tone has played on by a tick's
// length, as a host's audio keeps pace with the timers, however the threads are scheduled.
TEST (MeterPanelThreads, ReadsWhileTheAudioThreadWrites)
{
    const ScopedDefaultEcoMode noOversampling { 2 };
    auto processor = makeProcessor();
    auto set = [&] (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("classAB", 1.0f);
    prepareLikeAHost (*processor, sampleRate, blockSize);
    GridMeterGUI panel (*processor, [&] (bool combined, Globals::MeasuringPoints point, Globals::LevelType type, int channel)
                        { return processor->getMeterProcessor().getValue (combined, point, type, channel); });
    panel.setSize (225, 285);

    std::atomic<bool> running { true };
    std::atomic<juce::int64> samplesPlayed { 0 };
    std::thread audio ([&]
    {
        ToneSource tone (toneHz, sampleRate, { 0.7, 0.7 });
        juce::MidiBuffer midi;
        while (running.load())
        {
            processor->processBlock (tone.next (blockSize), midi);
            samplesPlayed.fetch_add (blockSize);
        }
    });
    const auto playedMs = [&samplesPlayed] { return (juce::uint32) (samplesPlayed.load() * 1000 / (juce::int64) sampleRate); };

    float largestGlow = 0.0f;
    bool audioKeptPlaying = true;
    for (juce::uint32 now = 0; now < 3000 && audioKeptPlaying;)
    {
        audioKeptPlaying = waitUntil ([&] { return playedMs() >= now + panelTickMs; });
        now = playedMs();
        processor->getMeterProcessor().tick (now);
        panel.timerCallback (GridMeterGUI::readingTimer);
        largestGlow = std::max (largestGlow, panel.getGlow());
    }
    running.store (false);
    audio.join();

    ASSERT_TRUE (audioKeptPlaying);
    EXPECT_GT (largestGlow, 0.0f);
    EXPECT_GT (panel.getReading (GridMeterGUI::inPeakL), -10.0f);
}
