#pragma once

#include "editor/DrawnStrip.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Gui
{
/** One vertical segment meter from two film strips: the level as a bar of lit segments that rises
    at once and falls along a linear ramp, and the peak as one lit segment. Shows -60..+3 dB.
    Its timer reads the sources and repaints only when a segment changes. Message thread only.
*/
class GridMeter : public juce::Component,
                  public juce::MultiTimer
{
public:
    GridMeter (std::function<float()> levelSource, std::function<float()> peakSource);
    ~GridMeter() override;

    /** Its own timer stops: the owner calls timerCallback on its own tick, so that one timer wakes
        the window for every meter.
    */
    void driveByOwner() { stopTimer (0); }

    /** Set by the panel while the processor is bypassed or idle: the meter rests at -60 dB. */
    void setInactive (bool shouldBeInactive) noexcept { inactive = shouldBeInactive; }
    bool isInactive() const noexcept { return inactive; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerID) override;

    float getFallingLevel() const noexcept { return falling.getCurrentValue(); }
    int getShownBarFrame() const noexcept { return shownBar; }
    int getShownPeakFrame() const noexcept { return shownPeak; }
    const DrawnStrip& getBarStrip() const noexcept { return bars; }
    const DrawnStrip& getPeakStrip() const noexcept { return peaks; }

    /** The strip frames of a level and of a peak in dB (clamped to -60..+3). */
    static int barFrameFor (float levelDb) noexcept;
    static int peakFrameFor (float peakDb) noexcept;

    static constexpr int barFrameCount = 80, peakFrameCount = 40;
    static constexpr int fallSteps = 220; // floor (44100 x 0.005)
    static constexpr int fallStepsPerTick = 3;
    static constexpr int tickMs = 40;
    static constexpr float bottomDb = -60.0f, topDb = 3.0f;

private:
    std::function<float()> levelSource, peakSource;
    DrawnStrip bars, peaks;
    bool inactive = false;
    int shownBar = 0, shownPeak = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> falling;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridMeter)
};
} // namespace Gui
