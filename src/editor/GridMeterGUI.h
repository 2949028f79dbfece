#pragma once

#include "dsp/metering/MeterKinds.h"
#include "editor/ActivityGlow.h"
#include "editor/GridMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <vector>

class PluginProcessor;

/** The meter panel: input and output level meters, the peak, RMS and loudness read-outs, the
    transformer that lights up with the output level (tinted by the channel mode) and the orange
    glow of the saturation and analog stages' activity.

    Its own space is 450 x 570 units (one unit of the window's design space). Message thread only:
    it pulls every value from timers, through the reading source and the processor's atomics, and
    never locks against the audio thread.
*/
class GridMeterGUI : public juce::AudioProcessorEditor,
                     public juce::MultiTimer,
                     public juce::Button::Listener
{
public:
    /** (combined, point, type, channel) -> dB; the panel always passes false as the first argument. */
    using ReadingSource = std::function<float (bool, Globals::MeasuringPoints, Globals::LevelType, int)>;

    GridMeterGUI (PluginProcessor& processor, ReadingSource readingSource);
    ~GridMeterGUI() override;

    /** 0 stereo, 1 mid, 2 side; 3 (the value at construction) shows the bare transformer. Setting
        the current mode again does nothing, except for 3.
    */
    void setChannelMode (int mode);

    /** Its reading timer and its meters' stop: the owner calls timerCallback (readingTimer) every
        readingTickMs, which ticks the meters too, so that one timer wakes the window for them all.
    */
    void driveByOwner();

    /** The help key under a point in the panel's pixels, or an empty string. */
    juce::String tooltipKeyAt (juce::Point<int> position) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerID) override;
    void buttonClicked (juce::Button*) override {}

    enum TimerIds { readingTimer = 0, slowTimer = 7 };
    static constexpr int readingTickMs = 30, slowTickMs = 500;

    /** The read-outs in dB, in the order the source is asked. */
    enum Reading { inRmsL, inRmsR, outRmsL, outRmsR, inPeakL, inPeakR, outPeakL, outPeakR, numReadings };

    float getReading (Reading r) const noexcept { return readings[(size_t) r]; }
    float getLoudnessReadout() const noexcept { return loudnessReadout; }
    float getLighting() const noexcept { return lighting.getCurrentValue(); }
    float getGlow() const noexcept { return glow.amount(); }
    int getChannelMode() const noexcept { return channelMode; }
    Gui::GridMeter& getInputMeter() noexcept { return inputMeter; }
    Gui::GridMeter& getOutputMeter() noexcept { return outputMeter; }
    /** The transformer picture and the overlays drawn now (null while no mode has set them). */
    const DrawnStrip& getTransformer() const noexcept { return transformer; }
    const DrawnStrip* getWeakOverlay() const noexcept;
    const DrawnStrip* getStrongOverlay() const noexcept;

private:
    /** The nine read-outs, in the order they are painted. */
    enum Readout { inPeak, loudness, outPeak, inRmsLeft, inRmsRight, inRmsLarger, outRmsLeft, outRmsRight, outRmsLarger, numReadouts };

    bool isBypassedOrIdle() const;
    float meterLevel (Globals::MeasuringPoints, Globals::LevelType) const;
    void updateReadings();
    void updateLoudness (bool idle);
    float readoutValue (Readout) const;
    juce::Rectangle<int> readoutBox (Readout) const;
    void repaintChangedReadouts();
    void paintReadouts (juce::Graphics&);
    void paintTransformer (juce::Graphics&);
    const juce::Image& litTransformer (float weakOpacity, float strongOpacity);
    void paintGlow (juce::Graphics&, juce::Rectangle<float> area) const;
    juce::Rectangle<float> toPixels (juce::Rectangle<float> panelArea) const;
    juce::Rectangle<int> transformerPixels() const;
    juce::Rectangle<float> glowArea() const;
    std::vector<DrawnStrip*> allPictures();

    PluginProcessor& pluginProcessor;
    ReadingSource source;
    Gui::GridMeter inputMeter, outputMeter;

    std::array<float, numReadings> readings;
    std::array<juce::String, numReadouts> shownTexts; // the read-outs' texts as last repainted
    float loudnessReadout = -100.0f, loudnessSum = 0.0f;
    int loudnessCount = 0;

    bool drivenByOwner = false;
    int channelMode = 3;
    // The transformer and every mode's two overlays, all at the size they are drawn, so that a
    // change of mode shows its overlays at once.
    DrawnStrip transformer;
    std::array<DrawnStrip, 3> weakOverlays, strongOverlays;
    int overlayMode = -1;   // whose overlays are drawn; none until a mode is set

    // The transformer lit by its overlays as the last paint drew it, composed again only when the
    // lighting, the mode or the pictures change: a steady level repaints one picture, not three.
    struct LitTransformer
    {
        PictureStore::Frames base;
        int mode = -1;
        float lighting = -1.0f;
        juce::Image image;
    };
    LitTransformer lit;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> lighting;
    float lightingAtLastPaint = 0.0f;

    ActivityGlow glow;
    juce::Font readoutFont { 9.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridMeterGUI)
};
