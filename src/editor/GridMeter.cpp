/*
 * Turns a level and a peak in dB into frames of two film strips, drawn one over the other. Each
 * tick reads both sources, lets the level jump up or slide down its ramp, and maps the results to
 * the frame numbers that painting uses. Both strips share one area, so the peak segment lies on
 * the bar's scale.
 */
#include "editor/GridMeter.h"

namespace Gui
{
namespace
{
int frameOnScale (float db, int frameCount) noexcept
{
    // -18 dB lies 42 of the 63 dB above the bottom: frame 53 of the bar's 0 to 79, frame 26 of the
    // peak's 0 to 39.
    const auto clamped = juce::jlimit (GridMeter::bottomDb, GridMeter::topDb, db);
    return (int) std::roundf ((clamped - GridMeter::bottomDb) / (GridMeter::topDb - GridMeter::bottomDb)
                              * (float) (frameCount - 1));
}
} // namespace

GridMeter::GridMeter (std::function<float()> level, std::function<float()> peak)
    : levelSource (std::move (level)),
      peakSource (std::move (peak)),
      bars ({ Pictures::get (Pictures::Id::meterBar) }, barFrameCount),
      peaks ({ Pictures::get (Pictures::Id::meterPeak) }, peakFrameCount)
{
    bars.onNewFrames = peaks.onNewFrames = [this] { repaint(); };
    falling.reset (fallSteps);
    falling.setCurrentAndTargetValue (bottomDb);
    setInterceptsMouseClicks (false, false);
    startTimer (0, tickMs);
}

GridMeter::~GridMeter()
{
    stopTimer (0);
}

int GridMeter::barFrameFor (float levelDb) noexcept
{
    return frameOnScale (levelDb, barFrameCount);
}

int GridMeter::peakFrameFor (float peakDb) noexcept
{
    return frameOnScale (peakDb, peakFrameCount);
}

void GridMeter::paint (juce::Graphics& g)
{
    bars.draw (g, shownBar);
    peaks.draw (g, shownPeak);
}

void GridMeter::resized()
{
    // Both strips fill the meter's width in the bar strip's proportions, centred vertically.
    const auto frame = bars.getSourceFrameSize();
    // Without a frame width the proportion below would divide by zero.
    if (frame.x <= 0)
        return;

    const auto width = (float) getWidth();
    const auto height = (float) frame.y / (float) frame.x * width;
    const auto area = juce::Rectangle<float> (width, height).withCentre (getLocalBounds().toFloat().getCentre());
    bars.setArea (area);
    peaks.setArea (area);
}

void GridMeter::timerCallback (int)
{
    const auto level = inactive || levelSource == nullptr ? bottomDb : juce::jlimit (bottomDb, topDb, levelSource());
    const auto peak = inactive || peakSource == nullptr ? bottomDb : peakSource();

    // A rising level shows at once; a falling one follows the ramp (at once to the floor while inactive).
    if (inactive || level >= falling.getCurrentValue())
    {
        falling.setCurrentAndTargetValue (level);
    }
    else
    {
        // Setting the same target again leaves a running ramp alone, so the level it began at
        // fixes its step: about 0.82 dB a tick from 0 dB, 0.41 from -30 dB, and 74 ticks to the
        // floor either way.
        falling.setTargetValue (bottomDb);
        falling.skip (fallStepsPerTick);
    }

    const auto bar = barFrameFor (falling.getCurrentValue()), peakFrame = peakFrameFor (peak);
    if (bar != shownBar || peakFrame != shownPeak)
    {
        shownBar = bar;
        shownPeak = peakFrame;
        repaint();
    }
}
} // namespace Gui
