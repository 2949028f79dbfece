/*
 * Draws the plate behind the controls and the smaller pictures that go with it: a patch with the
 * low-pass scale, legends for controls that can hide, and a badge. background renders
 * drawFaceplate enlarged, averages it down and then brushes it. drawFaceplate paints from the
 * bottom up: panels, meter window, scales, then names. The scales take their geometry from
 * Controls and the value laws from the caller, so a tick sits where the control points at that
 * value. Names and the meter window have coordinates of their own, which must follow changes in
 * the layout.
 */
#include "Faceplate.h"

#include "Canvas.h"
#include "Meters.h"

#include <cmath>

namespace Faceplate
{
namespace
{
using namespace Canvas::Colours;
constexpr int factor = 3;

const juce::Rectangle<float> meterWindow { 361.0f, 165.0f, 450.0f, 570.0f };
// The area round the "dilp" knob, whose centre is (999.5, 195); lowPassScale copies this part of
// the plate.
const juce::Rectangle<float> lowPassPatch { 924.0f, 122.0f, 152.0f, 150.0f };

// Vertical brushing: every column keeps its own slight shade, drifting slowly down the plate.
void brush (juce::Image& image, juce::int64 seed)
{
    // Random numbers are drawn in a fixed sequence, three per column and two per pixel, so a
    // change in the image's height or in these calls alters the grain of the columns that follow.
    juce::Random random (seed);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int x = 0; x < image.getWidth(); ++x)
    {
        // The column's shade stays within ±2.25 levels and the fine noise within ±1.1. A rate of
        // 0.004 to 0.014 radians per row makes waves about 450 to 1570 rows long, hence the slow
        // drift.
        const float depth = (random.nextFloat() - 0.5f) * 4.5f;
        const float rate = 0.004f + random.nextFloat() * 0.01f, phase = random.nextFloat() * 6.28f;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const float grain = depth * (0.6f + 0.4f * std::sin ((float) y * rate + phase))
                                + (random.nextFloat() - random.nextFloat()) * 1.1f;
            auto* p = data.getPixelPointer (x, y);
            // Three channels get the same grain, so the brightness moves and the tint hardly does.
            // The clamp keeps dark values from wrapping round to bright ones.
            for (int channel = 0; channel < 3; ++channel)
                p[channel] = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) p[channel] + grain));
        }
    }
}

void raisedPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Path outline;
    outline.addRoundedRectangle (area, 9.0f);
    // The shadow comes first because the body has to cover its middle. The rim is drawn last,
    // centred half a unit outside the edge, so its 1-unit line surrounds the panel without
    // covering the lit top.
    Canvas::shadow (g, outline, juce::Colours::black.withAlpha (0.7f), 12.0f, { 0.0f, 5.0f });
    g.setGradientFill (juce::ColourGradient (slate.interpolatedWith (charcoal, 0.35f), 0.0f, area.getY(),
                                             slate.interpolatedWith (charcoal, 0.72f), 0.0f, area.getBottom(), false));
    g.fillPath (outline);
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.fillRoundedRectangle (area.getX() + 6.0f, area.getY(), area.getWidth() - 12.0f, 1.0f, 0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawRoundedRectangle (area.expanded (0.5f), 9.5f, 1.0f);
}

// An engraved dividing line: a dark cut with a lit lower or right edge.
void groove (juce::Graphics& g, juce::Line<float> line)
{
    // Meant for horizontal and vertical lines; a slanted one would count as vertical. The
    // rectangle between the two ends has no thickness, so it is widened to 1 unit about its
    // centre.
    const bool horizontal = line.getStartY() == line.getEndY();
    const auto cut = juce::Rectangle<float> (line.getStart(), line.getEnd()).withSizeKeepingCentre (
        horizontal ? line.getLength() : 1.0f, horizontal ? 1.0f : line.getLength());
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (cut);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.fillRect (cut.translated (horizontal ? 0.0f : 1.0f, horizontal ? 1.0f : 0.0f));
}

void recess (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill)
{
    // The light patch is 1 unit larger and 1 unit lower than the area. Once the fill covers it, a
    // rim remains 1 unit wide at the sides and 2 below, with none above. The gradient then darkens
    // the first 6 units like a shadow cast by the upper edge.
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.fillRoundedRectangle (area.expanded (1.0f).translated (0.0f, 1.0f), corner + 1.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (area, corner);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.6f), 0.0f, area.getY(),
                                             juce::Colours::transparentBlack, 0.0f, area.getY() + 6.0f, false));
    g.fillRoundedRectangle (area, corner);
}

void legend (juce::Graphics& g, const juce::String& text, float centreX, float top, float size = 13.5f,
             juce::Colour colour = iceWhite)
{
    // centreX is the middle of a box 160 units wide. top is the box's upper edge, not that of the
    // capitals, because the text is centred in a height of 1.25 times its size.
    Canvas::engrave (g, text, { centreX - 80.0f, top, 160.0f, size * 1.25f }, Canvas::legend (size), colour);
}

constexpr float smallLegendSize = 17.0f;

void smallLegend (juce::Graphics& g, const juce::String& text, float centreX, float top)
{
    legend (g, text, centreX, top, smallLegendSize, steelBlue);
}

// The type of a legend of a control that can hide: the same as the faceplate's small legends.
void hidingLegend (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    // legend expects the top of its box, so half the height, 17 × 1.25 / 2 = 10.625, is taken off
    // the centre.
    smallLegend (g, text, area.getCentreX(), area.getCentreY() - smallLegendSize * 1.25f * 0.5f);
}

// At the default width (half the design size) a name needs 6 pixels of capital height and a scale
// number 5: Inter's capitals are 0.6 of the font's height.
constexpr float nameSize = 20.0f, numberSize = 17.0f;

// The name of a switch, in the steel blue of the secondary legends.
void switchName (juce::Graphics& g, const juce::String& text, float centreX, float top)
{
    legend (g, text, centreX, top, nameSize, steelBlue);
}

// The name of a section or a control.
void controlName (juce::Graphics& g, const juce::String& text, float centreX, float top)
{
    legend (g, text, centreX, top, nameSize);
}

// The name of a switch position.
void positionName (juce::Graphics& g, const juce::String& text, float centreX, float top)
{
    legend (g, text, centreX, top, numberSize, steelBlue);
}

void knobScale (juce::Graphics& g, const juce::String& name, const Controls::Laws& laws)
{
    // The name must be known to both tables: find ends the program on an unknown one and laws.at
    // throws. Radii come in strip pixels, and k brings them to the size at which the knob is
    // drawn.
    const auto& placement = Controls::find (name);
    const auto shape = Controls::knobShape (placement.style);
    const float k = Controls::designScale (placement);
    const auto c = Controls::knobCentre (placement);
    const auto& law = laws.at (name);

    // A faint arc along the inner ends of the ticks.
    juce::Path arc;
    arc.addCentredArc (c.x, c.y, shape.tickInner * k - 1.5f, shape.tickInner * k - 1.5f, 0.0f,
                       Controls::knobAngle (0.0f), Controls::knobAngle (1.0f), true);
    g.setColour (steelBlue.withAlpha (0.3f));
    g.strokePath (arc, juce::PathStrokeType (0.8f));

    for (const auto& mark : Controls::scaleMarks (name, laws))
    {
        // The law turns the value into the knob's position, so a skewed range spreads the ticks
        // unevenly. For "dihp" k is 1: ticks start at radius 48, and end at 55.5 with a number or
        // at 53 without.
        const float angle = Controls::knobAngle (law.convertTo0to1 (mark.value));
        const bool major = mark.label.isNotEmpty();
        const float outer = (major ? shape.tickOuter + 1.5f : shape.tickOuter - 1.0f) * k;
        g.setColour (major ? iceWhite.withAlpha (0.92f) : steelBlue.withAlpha (0.75f));
        g.drawLine ({ c.getPointOnCircumference (shape.tickInner * k, angle), c.getPointOnCircumference (outer, angle) },
                    major ? 1.3f : 0.9f);
        if (major)
        {
            // The number's box keeps the same gap to the tick's end at every angle. Main Out's top
            // number starts level with its tick's end instead, clear of DELTA's legend below it.
            const auto font = Canvas::medium (numberSize);
            const float w = font.getStringWidthFloat (mark.label), h = numberSize * 0.75f;
            // Half the number's extent in the tick's direction is added to the gap, its width
            // counting at the sides and its height at the top. At 12 o'clock on "dihp" that makes
            // 55.5 + 3.5 + 6.375 = 65.375 units.
            const float distance = outer + 3.5f + 0.5f * (w * std::abs (std::sin (angle)) + h * std::abs (std::cos (angle)));
            auto box = juce::Rectangle<float> (w + 8.0f, numberSize * 1.2f).withCentre (c.getPointOnCircumference (distance, angle));
            // Matched by the label's text, so it depends on the wording that scaleMarks produces.
            // The box is 8 units wider than the number, which therefore starts 3 units to the
            // right of the tick's end.
            if (name == "outvol" && mark.label == "+12")
            {
                const auto end = c.getPointOnCircumference (outer, angle);
                box.setPosition (end.x - 1.0f, end.y - 0.5f * box.getHeight());
            }
            Canvas::engrave (g, mark.label, box, font, iceWhite.withAlpha (0.88f));
        }
    }
}

// Ticks beside a fader's travel, frame 0 (the range start) at the bottom; numbers on one side.
void faderScale (juce::Graphics& g, const juce::String& name, const Controls::Laws& laws, bool numbersRight)
{
    const auto& placement = Controls::find (name);
    const auto travel = Controls::faderTravel (placement.style);
    const float k = Controls::designScale (placement);
    const float cx = placement.bounds.getCentreX();
    const float half = travel.capWidth * 0.5f * k;
    const auto& law = laws.at (name);

    for (const auto& mark : Controls::scaleMarks (name, laws))
    {
        const float p = law.convertTo0to1 (mark.value);
        // Position 0 is the bottom of the travel and 1 the top. For "lpgain" k is 1, so the
        // range's start lies at 480 + 195 = 675 and its end at 480 + 21 = 501.
        const float y = placement.bounds.getY() + (travel.bottom + (travel.top - travel.bottom) * p) * k;
        const bool major = mark.label.isNotEmpty();
        const float length = major ? 7.0f : 4.0f;
        g.setColour (major ? iceWhite.withAlpha (0.9f) : steelBlue.withAlpha (0.75f));
        g.fillRect (cx - half - 3.0f - length, y - 0.6f, length, 1.2f);
        g.fillRect (cx + half + 3.0f, y - 0.6f, length, 1.2f);
        if (major)
        {
            // The longest ticks end 10 units from the cap, 3 of gap and 7 of length, and the
            // number's box begins 3 units further out.
            const float x = numbersRight ? cx + half + 13.0f : cx - half - 13.0f - 32.0f;
            Canvas::engrave (g, mark.label, { x, y - 10.0f, 32.0f, 20.0f }, Canvas::medium (numberSize), iceWhite.withAlpha (0.88f),
                             numbersRight ? juce::Justification::centredLeft : juce::Justification::centredRight);
        }
    }
}

void meterWindowFace (juce::Graphics& g)
{
    // Takes coordinates counted from the window's corner, so whatever is placed through it moves
    // along with meterWindow.
    const auto at = [] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (meterWindow.getX() + x, meterWindow.getY() + y, w, h); };

    // Bezel and dark glass.
    juce::Path bezel;
    bezel.addRoundedRectangle (meterWindow.expanded (7.0f), 12.0f);
    Canvas::shadow (g, bezel, juce::Colours::black.withAlpha (0.8f), 12.0f, { 0.0f, 5.0f });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff7d8a92), 0.0f, meterWindow.getY() - 7.0f,
                                             juce::Colour (0xff23282b), 0.0f, meterWindow.getBottom() + 7.0f, false));
    g.fillPath (bezel);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0f1214), meterWindow.getCentreX(), meterWindow.getCentreY(),
                                             juce::Colour (0xff050606), meterWindow.getX(), meterWindow.getY(), true));
    g.fillRoundedRectangle (meterWindow, 7.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.8f), 0.0f, meterWindow.getY(),
                                             juce::Colours::transparentBlack, 0.0f, meterWindow.getY() + 14.0f, false));
    g.fillRoundedRectangle (meterWindow, 7.0f);

    // Read-out windows and their names.
    const float readOutX[] = { 14.0f, 191.0f, 364.0f };
    // The recesses are 76 wide from x - 3, which puts the centres of the outer two at 49 and 399,
    // where their names go below.
    for (const auto x : readOutX)
        recess (g, at (x - 3.0f, 10.0f, 76.0f, 24.0f), 3.0f, juce::Colour (0xff030404));
    // The peaks' names below their read-outs; the loudness unit beside its own, clear of the
    // transformer's window below it.
    smallLegend (g, "IN PEAK", meterWindow.getX() + 49.0f, meterWindow.getY() + 34.0f);
    smallLegend (g, "OUT PEAK", meterWindow.getX() + 399.0f, meterWindow.getY() + 34.0f);
    Canvas::engrave (g, "LUFS", at (readOutX[1] - 64.0f, 11.0f, 58.0f, 22.0f), Canvas::legend (17.0f), steelBlue,
                     juce::Justification::centredRight);
    // The same three heights stand in rows below, and the two lists must change together. A recess
    // is 22 high from y - 1, so its middle is y + 10, the height of the dotted line.
    for (const float y : { 483.0f, 505.0f, 545.0f })
        for (const float x : { 14.0f, 364.0f })
            recess (g, at (x - 3.0f, y - 1.0f, 76.0f, 22.0f), 3.0f, juce::Colour (0xff030404));
    smallLegend (g, "RMS", meterWindow.getCentreX(), meterWindow.getY() + 468.0f);
    const struct { float y; const char* name; } rows[] = { { 483, "L" }, { 505, "R" }, { 545, "MAX" } };
    for (const auto& row : rows)
    {
        const float y = meterWindow.getY() + row.y + 10.0f;
        legend (g, row.name, meterWindow.getCentreX(), y - 11.0f, numberSize, iceWhite.withAlpha (0.85f));
        g.setColour (steelBlue.withAlpha (0.25f));
        for (float x = meterWindow.getX() + 92.0f; x < meterWindow.getCentreX() - 24.0f; x += 4.0f)
            g.fillRect (x, y, 1.5f, 1.0f);
        for (float x = meterWindow.getCentreX() + 24.0f; x < meterWindow.getX() + 358.0f; x += 4.0f)
            g.fillRect (x, y, 1.5f, 1.0f);
    }

    // The two segment meters: slots with a dB scale towards the transformer.
    const struct { float x; bool scaleRight; const char* name; } meters[] = { { 15, true, "IN" }, { 389, false, "OUT" } };
    for (const auto& m : meters)
    {
        const auto slot = at (m.x, 85.0f, (float) Meters::meterWidth, (float) Meters::meterHeight);
        recess (g, slot.reduced (5.0f, 0.0f).expanded (0.0f, 3.0f), 3.0f, juce::Colour (0xff020303));
        for (const int db : { 3, 0, -3, -6, -9, -12, -18, -24, -30, -40, -50, -60 })
        {
            // -60 dB maps to 0 and +3 dB to the full number of segments, with 0 dB at 60 / 63,
            // about 95 % of the way. The result for -60 is raised to 1, so its tick uses the same
            // segment as a meter with one step lit.
            const float frame = (float) (db + 60) / 63.0f * (float) Meters::segments;
            const int k = juce::jmax (1, juce::roundToInt (frame));
            const float y = slot.getY() + Meters::segment (k).getCentreY();
            const float x = m.scaleRight ? slot.getRight() - 4.0f : slot.getX() + 4.0f - 5.0f;
            g.setColour (db > 0 ? juce::Colour (0xffff6a4a) : steelBlue.withAlpha (0.8f));
            g.fillRect (x, y - 0.5f, 5.0f, 1.0f);
            if (db == -3 || db == -9)
                continue; // ticks only: numbers three decibels apart would touch
            const auto text = db > 0 ? "+" + juce::String (db) : juce::String (db);
            const auto box = m.scaleRight ? juce::Rectangle<float> (x + 6.0f, y - 10.0f, 31.0f, 20.0f)
                                          : juce::Rectangle<float> (x - 32.0f, y - 10.0f, 31.0f, 20.0f);
            g.setFont (Canvas::medium (numberSize));
            g.setColour (db > 0 ? juce::Colour (0xffff6a4a) : iceWhite.withAlpha (0.8f));
            g.drawText (text, box, m.scaleRight ? juce::Justification::centredLeft : juce::Justification::centredRight, false);
        }
        smallLegend (g, m.name, slot.getCentreX(), slot.getBottom() + 6.0f);
    }

    // The transformer's window frame.
    const auto glass = at (96.0f, 50.0f, 258.0f, 412.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (glass.expanded (2.0f), 4.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (glass.expanded (3.5f), 5.0f, 0.8f);
}

// Every name on the plate (design units: the text's centre x and its box's top).
enum class Kind { control, switchName, position, small };

struct Label
{
    Kind kind;
    const char* text;
    float centreX, top;
};

// Coordinates are written out here, not taken from Controls::placements, so a moved control needs
// its entry changed as well. "HPF" at 167.5 matches the centre of "dihp", 101 + 133 / 2.
const Label labels[] = {
    // Filter column, left.
    { Kind::control, "HPF", 167.5f, 92.0f },
    { Kind::switchName, "ON", 247.0f, 311.0f },
    { Kind::position, "A", 122.0f, 345.0f },
    { Kind::position, "B", 208.0f, 345.0f },
    { Kind::switchName, "FILTER", 165.0f, 371.0f },
    { Kind::control, "LOW FREQ", 167.0f, 474.0f },
    { Kind::control, "LOW GAIN", 288.0f, 448.0f },
    { Kind::switchName, "ON", 167.0f, 726.0f },
    { Kind::switchName, "INV", 235.0f, 724.0f },
    // Filter column, right.
    { Kind::control, "LPF", 999.5f, 92.0f },
    { Kind::switchName, "ON", 928.0f, 311.0f },
    { Kind::control, "AIR", 996.5f, 338.0f },
    { Kind::control, "AIR GAIN", 1086.0f, 317.0f },
    { Kind::switchName, "ON", 877.0f, 423.0f },
    { Kind::control, "HIGH FREQ", 1000.0f, 477.0f }, // between the AIR knob's numbers and its own
    { Kind::control, "HIGH GAIN", 884.0f, 448.0f },
    { Kind::switchName, "INV", 929.0f, 724.0f },
    { Kind::switchName, "ON", 999.0f, 726.0f },
    // Drive, saturation and output.
    { Kind::control, "MODE", 75.0f, 766.0f },
    { Kind::position, "DI", 118.0f, 831.0f },
    { Kind::position, "MID", 125.0f, 891.0f },
    { Kind::position, "SIDE", 126.0f, 951.0f },
    { Kind::control, "DRIVE", 312.0f, 1027.0f },     // below the knob's value box
    { Kind::control, "SATURATION", 592.5f, 760.0f },
    { Kind::switchName, "CLASS A", 760.0f, 925.0f },
    { Kind::small, "IN", 411.0f, 872.0f },
    { Kind::small, "OUT", 761.0f, 872.0f },
    { Kind::small, "GCC", 920.0f, 832.0f },
    { Kind::control, "MAIN OUT", 862.0f, 1027.0f },
    { Kind::small, "DELTA", 940.0f, 975.0f },
    { Kind::control, "MIX", 1057.0f, 760.0f },
};

void legends (juce::Graphics& g)
{
    for (const auto& label : labels)
    {
        switch (label.kind)
        {
            case Kind::control:    controlName (g, label.text, label.centreX, label.top); break;
            case Kind::switchName: switchName (g, label.text, label.centreX, label.top); break;
            case Kind::position:   positionName (g, label.text, label.centreX, label.top); break;
            case Kind::small:      smallLegend (g, label.text, label.centreX, label.top); break;
        }
    }

    for (const auto& line : { juce::Line<float> { 28.0f, 428.0f, 336.0f, 428.0f }, juce::Line<float> { 834.0f, 330.0f, 1030.0f, 330.0f },
                              juce::Line<float> { 230.0f, 772.0f, 230.0f, 1038.0f }, juce::Line<float> { 972.0f, 772.0f, 972.0f, 1038.0f } })
        groove (g, line);

    // DRY stands towards the upper end of the "mix" fader because the top of the travel is the
    // value 1, which the signal-path diagram prints as 100 % dry.
    Canvas::engrave (g, "DRY", { 1093.0f, 809.0f, 60.0f, 21.0f }, Canvas::legend (numberSize), steelBlue, juce::Justification::centredLeft);
    Canvas::engrave (g, "WET", { 1093.0f, 957.0f, 60.0f, 21.0f }, Canvas::legend (numberSize), steelBlue, juce::Justification::centredLeft);

    // Brand.
    Canvas::engrave (g, "Q19 ZARITH", { 361.0f, 64.0f, 450.0f, 44.0f }, Canvas::bold (36.0f).withExtraKerningFactor (0.14f), iceWhite);
    Canvas::engrave (g, "ANALOG CHANNEL PROCESSOR", { 361.0f, 108.0f, 450.0f, 16.0f },
                     Canvas::medium (11.0f).withExtraKerningFactor (0.32f), steelBlue);
}

void drawFaceplate (juce::Graphics& g, const Controls::Laws& laws)
{
    // Later layers cover earlier ones, so panels and wells have to come before the scales and
    // names that stand on them.
    g.fillAll (charcoal);

    // Header strip for the bar and the switches along the top.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1b1c1d), 0.0f, 0.0f, juce::Colour (0xff151617), 0.0f, 50.0f, false));
    g.fillRect (0.0f, 0.0f, (float) width, 50.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (0.0f, 50.0f, (float) width, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (0.0f, 51.0f, (float) width, 1.0f);

    raisedPanel (g, { 14.0f, 60.0f, 336.0f, 690.0f });
    raisedPanel (g, { 822.0f, 60.0f, 324.0f, 690.0f });
    raisedPanel (g, { 14.0f, 758.0f, 1132.0f, 294.0f });

    // The footer: one dark well along the bottom edge, open at both sides and below, for the help
    // line (its text starts 3 units in) and, beyond a divider, the limiter's displays.
    recess (g, { -10.0f, 1058.0f, (float) width + 20.0f, 80.0f }, 6.0f, juce::Colour (0xff151617));
    groove (g, { 686.0f, 1064.0f, 686.0f, 1112.0f });

    meterWindowFace (g);
    // These are the eight knobs of the placement table, and its four faders follow. A control
    // added there gets no scale until it is named here and in scaleMarks.
    for (const auto* knob : { "dihp", "dilp", "lpfreq", "hpfreq", "sechpfreq", "trim", "outvol", "classAB" })
        knobScale (g, knob, laws);
    faderScale (g, "lpgain", laws, true);
    faderScale (g, "hpgain", laws, false);
    faderScale (g, "sechpgain", laws, true);
    faderScale (g, "mix", laws, false);
    legends (g);
}
} // namespace

juce::Image background (const Controls::Laws& laws)
{
    auto image = Canvas::render (width, height, false, factor, [&laws] (juce::Graphics& g) { drawFaceplate (g, laws); });
    // Brushing works at the final size; done before the averaging, the fine grain would largely
    // cancel out. The fixed seed gives the same grain at each call, which lowPassScale relies on.
    brush (image, 1118);
    return image;
}

juce::Image lowPassScale (const Controls::Laws& laws)
{
    // The entire plate is drawn again with the given laws and then cut down to the patch, so the
    // ground and the brushing match those of background and leave no seam. The result has the
    // plate's full size and is transparent outside the patch, so it fits over the plate at the
    // same origin.
    const auto full = background (laws);
    juce::Image patch (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (patch);
    g.reduceClipRegion (lowPassPatch.toNearestInt());
    g.drawImageAt (full, 0, 0);
    return patch;
}

juce::Image hidingLegendPiece (const juce::String& text, juce::Point<int> size)
{
    // The area starts at 0, 0 in the piece. With a height of 30 the legend's box begins at 15 -
    // 10.625 = 4.375, leaving the text centred.
    return Canvas::render (size.x, size.y, true, factor, [&text, size] (juce::Graphics& g)
                           { hidingLegend (g, text, juce::Rectangle<int> ({}, size).toFloat()); });
}

juce::Image topBadge()
{
    constexpr int pictureHeight = 1060;
    return Canvas::render (width, pictureHeight, true, 4, [] (juce::Graphics& g)
    {
        // Drawn in design units; the window stretches the picture back to 1118 high.
        g.addTransform (juce::AffineTransform::scale (1.0f, (float) pictureHeight / (float) height));
        // Centred over the meter window, since 538 + 48 = 361 + 225 = 586. The transform above
        // moves the top edge from 132 to 132 × 1060 / 1118, about 125, in the picture.
        const juce::Rectangle<float> plate (538.0f, 132.0f, 96.0f, 22.0f);
        Canvas::raisedKey (g, plate, 4.0f, juce::Colour (0xffcfd6db), juce::Colour (0xff737d84), 2.0f);
        g.setColour (juce::Colour (0xff15191c));
        g.fillRoundedRectangle (plate.reduced (2.0f), 3.0f);
        for (const float x : { plate.getX() + 7.0f, plate.getRight() - 7.0f })
        {
            g.setColour (amber);
            g.fillEllipse (x - 1.6f, plate.getCentreY() - 1.6f, 3.2f, 3.2f);
        }
        g.setFont (Canvas::bold (11.0f).withExtraKerningFactor (0.3f));
        g.setColour (iceWhite);
        // The spacing after the last letter is 0.3 × 11 = 3.3 units; the shift of 1.5 takes back
        // about half of it, so the word looks centred.
        g.drawText ("ORVANE", plate.translated (1.5f, 0.0f), juce::Justification::centred, false);
    });
}
} // namespace Faceplate
