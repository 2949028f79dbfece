#pragma once

#include "editor/DrawnStrip.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace meters
{
/** The limiter's gain-reduction strip: a gold bar growing from the right for up to 12 dB of
    reduction, and the reduction as a number that glides to each new reading.
    Message thread only; the source reads the engine through the processor's atomics.
*/
class GRMeter : public juce::Component,
                public juce::MultiTimer
{
public:
    GRMeter (std::function<float()> valueSource, Pictures::Blob strip, float skew = 1.0f);
    ~GRMeter() override;

    /** Its own timer stops: the owner calls timerCallback on its own tick, so that one timer wakes
        the window for every meter.
    */
    void driveByOwner() { stopTimer (0); }

    /** While it returns true the meter rests at no reduction (processor bypassed, no audio). */
    void setDimmedPredicate (std::function<bool()> dimmed) { isDimmed = std::move (dimmed); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerID) override;

    /** The strip frame for a reduction in dB: 0 for none, 98 from 12 dB on, shaped by the skew. */
    int frameFor (float reductionDb) const noexcept;
    float getShownNumber() const noexcept { return shownNumber.getCurrentValue(); }
    const DrawnStrip& getStrip() const noexcept { return frames; }

    static constexpr int frameCount = 99;
    static constexpr float fullScaleDb = 12.0f;

private:
    std::function<float()> source;
    std::function<bool()> isDimmed;
    DrawnStrip frames;
    const float skew;
    float rawValue = 0.001f, previousValue = 0.001f, numberAtLastRepaint = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> shownNumber;
    juce::Font font;
};
} // namespace meters
