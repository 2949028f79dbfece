/*
 * Shows one gain-reduction reading both as a bar and as a number. Each tick takes the reading,
 * stores it raw for the bar and moves the printed number along a linear ramp towards it. Painting
 * picks the strip frame from the raw value and prints the ramped one. Apart from newly arrived
 * frames, only a movement of the number asks for a repaint, so the bar changes in those same
 * repaints.
 */
#include "editor/GRMeter.h"

namespace meters
{
namespace
{
constexpr int numberRampSteps = 220;   // floor (44100 x 0.005)
constexpr int stepsPerTick = 101;      // a new reading is reached at the third tick
constexpr float smallestReading = 0.001f;
const juce::Colour numberColour (0xFF32CD32);
// A dark keyline round the digits: they read on the gold bar as on the empty box.
const juce::Colour keylineColour (0xFF0B0D0E);
} // namespace

GRMeter::GRMeter (std::function<float()> valueSource, Pictures::Blob strip, float skewToUse)
    : source (std::move (valueSource)),
      frames ({ strip }, frameCount),
      skew (skewToUse),
      font (17.0f)
{
    frames.onNewFrames = [this] { repaint(); };
    shownNumber.reset (numberRampSteps);
    shownNumber.setCurrentAndTargetValue (0.0f);
    // Takes the mouse so that the help line finds it under the pointer; a click does nothing.
    setInterceptsMouseClicks (true, false);
    startTimer (0, 50);
}

GRMeter::~GRMeter()
{
    stopTimer (0);
}

int GRMeter::frameFor (float reductionDb) const noexcept
{
    // With a skew of 1, 3 dB gives 0.25 and so 24.5, which rounds to frame 25; a negative
    // reduction stays at frame 0.
    auto x = juce::jlimit (0.0f, 1.0f, juce::jmin (fullScaleDb, reductionDb) / fullScaleDb);
    if (! juce::approximatelyEqual (skew, 1.0f))
        x = std::pow (x, skew);
    return (int) std::roundf ((float) (frameCount - 1) * x);
}

void GRMeter::timerCallback (int)
{
    const auto dimmed = isDimmed != nullptr && isDimmed();
    const auto value = juce::jmax (dimmed || source == nullptr ? 0.0f : source(), smallestReading);

    // A new target restarts the 220-step ramp from where the number stands: a steady 4.4 dB after
    // 0 shows as 2.02, 4.04 and 4.4 on three ticks.
    if (! juce::approximatelyEqual (value, previousValue))
        shownNumber.setTargetValue (value);
    if (dimmed)
        shownNumber.setCurrentAndTargetValue (value);

    shownNumber.skip (stepsPerTick);
    rawValue = value;
    previousValue = value;

    if (std::abs (shownNumber.getCurrentValue() - numberAtLastRepaint) > 0.0005f)
    {
        numberAtLastRepaint = shownNumber.getCurrentValue();
        repaint();
    }
}

void GRMeter::resized()
{
    frames.setArea (getLocalBounds().toFloat());
    // The lower limit keeps the font height above zero while the component has no height.
    font.setHeight (juce::jlimit (0.1f, 10000.0f, 0.88f * (float) getHeight()));
    font.setHorizontalScale (0.73f);
}

void GRMeter::paint (juce::Graphics& g)
{
    frames.draw (g, frameFor (rawValue));

    const auto area = getLocalBounds().toFloat();
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, juce::String (shownNumber.getCurrentValue(), 1), 0.0f, 0.0f, area.getWidth(), true);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centred);

    juce::Path digits;
    glyphs.createPath (digits);
    g.setColour (keylineColour);
    // The stroke goes first so that the fill covers its inner half and the digits keep their
    // shape.
    g.strokePath (digits, juce::PathStrokeType (juce::jmax (1.5f, 0.1f * font.getHeight()), juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    g.setColour (numberColour);
    g.fillPath (digits);
}
} // namespace meters
