#include "editor/GridMeter.h"

namespace Gui
{
namespace
{
int frameOnScale (float db, int frameCount) noexcept
{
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
    auto level = levelSource != nullptr ? levelSource() : bottomDb;
    lastPeak = peakSource != nullptr ? peakSource() : bottomDb;
    if (inactive)
    {
        level = bottomDb;
        falling.setCurrentAndTargetValue (bottomDb);
    }

    // A rising level shows at once; a falling one follows the ramp.
    level = juce::jlimit (bottomDb, topDb, level);
    if (level < falling.getCurrentValue())
        falling.setTargetValue (bottomDb);
    else
        falling.setCurrentAndTargetValue (level);

    const auto shownLevel = falling.getNextValue();

    bars.draw (g, barFrameFor (shownLevel));
    peaks.draw (g, peakFrameFor (lastPeak));
}

void GridMeter::resized()
{
    // Both strips fill the meter's width in the bar strip's proportions, centred vertically.
    const auto frame = bars.getSourceFrameSize();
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
    if (inactive)
    {
        if (falling.getCurrentValue() > bottomDb || lastPeak > bottomDb)
            repaint();

        lastPeak = bottomDb;
        falling.setCurrentAndTargetValue (bottomDb);
        return;
    }

    // Two steps a tick and one a paint: a full fall from +3 dB takes 220 steps.
    if (falling.getNextValue() > bottomDb)
        repaint();
    falling.skip (1);
}
} // namespace Gui
