/*
 * Draws two pictures, a round logo and a diagram of the processing stages, both through
 * Canvas::render. For the diagram, stagesOf first turns the settings into an ordered list of
 * names, details and active flags; signalPath then lays the list out in rows, draws the boxes with
 * the arrows between them, and adds the dry path on top. A box is placed by its index in the list,
 * so the order chosen in stagesOf is the order seen in the picture.
 */
#include "Emblems.h"

#include "Canvas.h"

namespace Emblems
{
namespace
{
using namespace Canvas::Colours;

juce::Path circle (juce::Point<float> c, float r)
{
    juce::Path p;
    p.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    return p;
}

// One box of the diagram; with active false it is drawn dimmed, dashed and with a dark lamp.
struct Stage
{
    juce::String name;
    juce::String detail;
    bool active;
};

// The fourteen stages in the engine's order: saturation (with Class A on its far side) sits
// before the equaliser when it is at the input, after it otherwise.
std::vector<Stage> stagesOf (const Settings& s)
{
    // Settings are asked by id through the two callbacks, so both must be set: calling an empty
    // std::function throws. A switch counts as on above 0.5.
    const auto on = [&s] (const char* id) { return s.value (id) > 0.5f; };
    const char* ecoNames[] = { "HD, full oversampling", "ECO, half oversampling", "OFF, no oversampling" };
    const auto band = [&] (const char* type, const char* frequency) { return juce::String (on (type) ? "bell, " : "shelf, ") + s.text (frequency); };

    const Stage saturation { "SATURATION", s.text ("classAB") + (on ("satorder") ? ", at the input" : ", at the output"), true };
    const Stage classA { "CLASS A", "even harmonics", on ("qv_q19_evensat_btn") };
    const std::vector<Stage> equaliser {
        { "HPF + LPF", s.text ("dihp") + ", " + s.text ("dilp") + (on ("revbtn") ? ", filter B" : ", filter A"), on ("hpbtn") || on ("lpbtn") },
        { "LOW BAND", band ("bellbtn1", "lpfreq"), on ("lshbtn") },
        { "HIGH BAND", band ("bellbtn2", "hpfreq"), on ("hshbtn") },
        { "AIR", s.text ("sechpfreq"), on ("sechpbtn") },
    };

    // Four fixed stages, six whose order depends on "satorder" and four more make fourteen in
    // either case, so MIX keeps index 11. The eco mode is limited to 0 to 2 before it picks a name
    // from the array.
    std::vector<Stage> stages {
        { "INPUT", "meter, loudness", true },
        { "DRIVE", s.text ("trim"), true },
        { "UPSAMPLE", ecoNames[juce::jlimit (0, 2, s.ecoMode)], s.ecoMode != 2 },
        { "TRANSFORMER", "R-58Q, always in", true },
    };
    // At the input the pair runs saturation, Class A; at the output it is mirrored, so Class A
    // sits between saturation and the equaliser both times.
    if (on ("satorder"))
    {
        stages.push_back (saturation);
        stages.push_back (classA);
    }
    stages.insert (stages.end(), equaliser.begin(), equaliser.end());
    if (! on ("satorder"))
    {
        stages.push_back (classA);
        stages.push_back (saturation);
    }
    stages.push_back ({ "MAIN OUT", s.text ("outvol"), true });
    // The mix value is the dry share: 0.25 reads "25 % dry".
    stages.push_back ({ "MIX", juce::String (juce::roundToInt (s.value ("mix") * 100.0f)) + " % dry", true });
    stages.push_back ({ "LIMITER", on ("qv_q19_vslmtr_btn") ? s.text ("qv_q19_vslmtr_sldr") : "off", on ("qv_q19_vslmtr_btn") });
    stages.push_back ({ "OUTPUT", "downsample, meter", true });
    return stages;
}

void drawArrow (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, juce::Colour colour)
{
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);
    g.setColour (colour);
    g.strokePath (line, juce::PathStrokeType (4.0f));
    juce::Path head;
    // With a line thickness of 0 addArrow yields just the head. It is built pointing right and
    // then turned about the end point, so one shape serves the rightward, downward and upward
    // arrows.
    head.addArrow ({ to.translated (-1.0f, 0.0f), to.translated (22.0f, 0.0f) }, 0.0f, 22.0f, 22.0f);
    const auto angle = std::atan2 (to.y - from.y, to.x - from.x);
    g.fillPath (head, juce::AffineTransform::rotation (angle, to.x, to.y));
}

// The picture is drawn about 0.21 times its size in a window of the default width: texts of 48
// units are 10 pixels high there, with 7 pixels of capital height.
constexpr float detailSize = 48.0f;

void drawStage (juce::Graphics& g, juce::Rectangle<float> box, const Stage& stage)
{
    juce::Path outline;
    outline.addRoundedRectangle (box, 18.0f);
    // Layers go down from back to front: the shadow must precede the body, which covers its
    // middle, and the lamp and texts come last.
    Canvas::shadow (g, outline, juce::Colours::black.withAlpha (0.75f), 18.0f, { 0.0f, 8.0f });
    g.setGradientFill (juce::ColourGradient (slate.interpolatedWith (charcoal, stage.active ? 0.2f : 0.65f), 0.0f, box.getY(),
                                             slate.interpolatedWith (charcoal, stage.active ? 0.65f : 0.85f), 0.0f, box.getBottom(), false));
    g.fillPath (outline);
    g.setColour (juce::Colours::white.withAlpha (stage.active ? 0.25f : 0.1f));
    g.fillRoundedRectangle (box.getX() + 12.0f, box.getY(), box.getWidth() - 24.0f, 2.0f, 1.0f);
    if (! stage.active)
    {
        const float dashes[] = { 12.0f, 9.0f };
        juce::Path dashed;
        // createDashedStroke delivers the dashes as a closed outline, hence the fill below instead
        // of a stroke. Lengths go in pairs: 12 units drawn, 9 left open.
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (steelBlue.withAlpha (0.5f));
        g.fillPath (dashed);
    }

    // A lamp: lit amber for a stage that works at the default settings.
    const juce::Point<float> lamp (box.getRight() - 30.0f, box.getY() + 30.0f);
    if (stage.active)
    {
        // The radial gradient fades to nothing 22 units out, exactly the radius of the circle it
        // fills, so the glow shows no edge.
        g.setGradientFill (juce::ColourGradient (amber.withAlpha (0.55f), lamp.x, lamp.y, amber.withAlpha (0.0f), lamp.x + 22.0f, lamp.y, true));
        g.fillPath (circle (lamp, 22.0f));
    }
    g.setColour (stage.active ? amber : juce::Colour (0xff3a2a1c));
    g.fillPath (circle (lamp, 7.0f));

    g.setFont (Canvas::legend (50.0f));
    g.setColour (stage.active ? iceWhite : iceWhite.withAlpha (0.45f));
    // The name gets one line and may be squeezed to 80 %, the detail two lines and 90 %. Their
    // areas end 118 and 240 units below the top, inside the 250-unit boxes that signalPath passes.
    g.drawFittedText (stage.name, box.reduced (24.0f, 0.0f).withTrimmedTop (52.0f).withHeight (66.0f).toNearestInt(),
                      juce::Justification::centred, 1, 0.8f);
    g.setFont (Canvas::medium (detailSize));
    g.setColour (stage.active ? steelBlue : steelBlue.withAlpha (0.45f));
    g.drawFittedText (stage.detail, box.reduced (16.0f, 0.0f).withTrimmedTop (122.0f).withHeight (118.0f).toNearestInt(),
                      juce::Justification::centredTop, 2, 0.9f);
}
} // namespace

juce::Image logo()
{
    constexpr float side = 348.0f;
    return Canvas::render (348, 400, true, 4, [] (juce::Graphics& g)
    {
        // Everything below works in a 348 × 348 square. The vertical scale of 400 / 348, about
        // 1.149, fills the picture's height, so the circles are ellipses until the window squeezes
        // them back.
        g.addTransform (juce::AffineTransform::scale (1.0f, 400.0f / side));
        const juce::Point<float> c (side * 0.5f, side * 0.5f);
        Canvas::shadow (g, circle (c, 160.0f), juce::Colours::black.withAlpha (0.7f), 8.0f, { 0.0f, 4.0f });

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffdfe5e9), c.x - 160.0f, c.y - 160.0f,
                                                 juce::Colour (0xff4d565c), c.x + 160.0f, c.y + 160.0f, false));
        g.fillPath (circle (c, 160.0f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b3136), c.x, c.y - 140.0f,
                                                 juce::Colour (0xff121517), c.x, c.y + 140.0f, false));
        g.fillPath (circle (c, 146.0f));
        g.setColour (steelBlue.withAlpha (0.5f));
        g.strokePath (circle (c, 134.0f), juce::PathStrokeType (1.5f));

        // Scale ticks around the face, like a knob's sweep.
        for (int i = 0; i <= 30; ++i)
        {
            const float a = juce::degreesToRadians (-150.0f + 10.0f * (float) i);
            g.setColour (i == 30 ? amber : iceWhite.withAlpha (i % 5 == 0 ? 0.9f : 0.45f));
            g.drawLine ({ c.getPointOnCircumference (i % 5 == 0 ? 112.0f : 118.0f, a), c.getPointOnCircumference (128.0f, a) },
                        i % 5 == 0 ? 3.0f : 1.8f);
        }

        g.setFont (Canvas::bold (96.0f).withExtraKerningFactor (0.02f));
        g.setColour (iceWhite);
        g.drawText ("Q19", juce::Rectangle<float> (0.0f, c.y - 70.0f, side, 110.0f), juce::Justification::centred, false);
        g.setFont (Canvas::bold (24.0f).withExtraKerningFactor (0.45f));
        g.setColour (steelBlue);
        // Letter spacing also follows the last letter and pulls a centred word to the left;
        // starting the box 8 units in counters that.
        g.drawText ("ZARITH", juce::Rectangle<float> (8.0f, c.y + 42.0f, side, 32.0f), juce::Justification::centred, false);
        g.setColour (amber);
        g.fillPath (circle ({ c.x, c.y + 92.0f }, 5.0f));
    });
}

juce::Image signalPath (const Settings& settings)
{
    const auto stages = stagesOf (settings);
    auto image = Canvas::render (2600, 1420, false, 2, [&stages] (juce::Graphics& g)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2d30), 1300.0f, 500.0f, charcoal.darker (0.3f), 0.0f, 1420.0f, true));
        g.fillAll();

        g.setFont (Canvas::legend (64.0f));
        g.setColour (iceWhite);
        g.drawText ("SIGNAL PATH", juce::Rectangle<float> (130.0f, 56.0f, 1200.0f, 80.0f), juce::Justification::centredLeft, false);
        g.setFont (Canvas::medium (detailSize));
        g.setColour (steelBlue);
        g.drawFittedText ("Default settings, in the order the stages work. Dashed stages are off.\nMode DI: the whole signal.",
                          juce::Rectangle<int> (130, 136, 2340, 116), juce::Justification::topLeft, 2, 1.0f);

        // Five stages a row, each row read from the left.
        constexpr int columns = 5;
        // Five boxes and four gaps take 5 × 400 + 4 × 85 = 2340 units, which leaves 130 on both
        // sides of the 2600. The three entries of rowY hold up to fifteen stages; more would need
        // another row.
        const float boxWidth = 400.0f, boxHeight = 250.0f, gap = 85.0f, left = 130.0f;
        const float rowY[] = { 290.0f, 660.0f, 1030.0f };
        const auto boxAt = [&] (size_t index)
        {
            // Index 7 gives row 1 and column 2, so its box starts at 130 + 2 × 485 = 1100 across
            // and 660 down.
            const auto row = index / columns, column = index % columns;
            return juce::Rectangle<float> (left + (boxWidth + gap) * (float) column, rowY[row], boxWidth, boxHeight);
        };

        for (size_t i = 0; i < stages.size(); ++i)
        {
            const auto box = boxAt (i);
            drawStage (g, box, stages[i]);
            if (i == 0)
                continue;
            const auto previous = boxAt (i - 1);
            if (i % columns != 0)
            {
                drawArrow (g, { previous.getRight() + 8.0f, box.getCentreY() }, { box.getX() - 10.0f, box.getCentreY() }, steelBlue);
                continue;
            }
            // From the end of a row back to the start of the next.
            const float midY = (previous.getBottom() + box.getY()) * 0.5f;
            // For stage 5 the line leaves box 4 at x 2270, runs left at y 600, halfway between the
            // rows, and turns down towards box 5 at x 330.
            juce::Path turn;
            turn.startNewSubPath (previous.getCentreX(), previous.getBottom() + 8.0f);
            turn.lineTo (previous.getCentreX(), midY);
            turn.lineTo (box.getCentreX(), midY);
            g.setColour (steelBlue);
            g.strokePath (turn, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            drawArrow (g, { box.getCentreX(), midY }, { box.getCentreX(), box.getY() - 10.0f }, steelBlue);
        }

        // The dry path that MIX blends back in.
        size_t mix = 0;
        // Looked up by name, so the text has to match the one in stagesOf; without a match the
        // search ends on the last stage.
        while (mix + 1 < stages.size() && stages[mix].name != "MIX")
            ++mix;
        const auto mixBox = boxAt (mix);
        // The route leaves the left edge of the input box, goes down the margin at x 80 and
        // returns below the last row at y 1350, since the box of MIX ends at 1280.
        const float dryX = left - 50.0f, dryY = mixBox.getBottom() + 70.0f;
        juce::Path dry;
        dry.startNewSubPath (left, boxAt (0).getCentreY());
        dry.lineTo (dryX, boxAt (0).getCentreY());
        dry.lineTo (dryX, dryY);
        dry.lineTo (mixBox.getCentreX(), dryY);
        const float dashes[] = { 18.0f, 12.0f };
        juce::Path dashed;
        juce::PathStrokeType (3.5f).createDashedStroke (dashed, dry, dashes, 2);
        g.setColour (steelBlue.withAlpha (0.6f));
        g.fillPath (dashed);
        drawArrow (g, { mixBox.getCentreX(), dryY }, { mixBox.getCentreX(), mixBox.getBottom() + 10.0f }, steelBlue.withAlpha (0.6f));
        g.setFont (Canvas::medium (detailSize));
        g.setColour (steelBlue.withAlpha (0.85f));
        g.drawText ("dry input, time-aligned", juce::Rectangle<float> (left + 20.0f, dryY - 62.0f, 900.0f, 58.0f),
                    juce::Justification::centredLeft, false);

        // The maker's mark in the free corner.
        const juce::Rectangle<float> mark (1950.0f, 1070.0f, 520.0f, 200.0f);
        g.setFont (Canvas::bold (60.0f).withExtraKerningFactor (0.14f));
        g.setColour (iceWhite.withAlpha (0.9f));
        g.drawText ("Q19 ZARITH", mark.withHeight (90.0f), juce::Justification::centredRight, false);
        g.setFont (Canvas::medium (40.0f).withExtraKerningFactor (0.45f));
        g.setColour (steelBlue);
        g.drawText ("ORVANE", mark.withTrimmedTop (96.0f).withHeight (56.0f), juce::Justification::centredRight, false);
    });
    // Noise goes on after the averaging, which would otherwise smooth much of it away. The fixed
    // seed repeats the same noise from run to run.
    Canvas::dither (image, 2600, 0.6f);
    return image;
}
} // namespace Emblems
