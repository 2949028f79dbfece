#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

// Where the controls sit in the 1160 × 1118 design space, their strips, and the laws of the
// parameters behind them, which the faceplate's scales follow.
namespace Controls
{
    struct StripSize { int width = 0, height = 0, frames = 0; };

    StripSize sliderStrip (int style);   // frames 0 for a style without a strip
    StripSize buttonStrip (int style);

    // Every knob sweeps the same arc: frame 0 at -150° and the last frame at +150° (clockwise from 12 o'clock).
    constexpr float sweepDegrees = 300.0f;
    float knobAngle (float proportion);   // radians

    enum class Kind { knob, fader, switch3, button };

    struct Placement
    {
        const char* name;
        Kind kind;
        int style;
        juce::Rectangle<float> bounds;
    };

    const std::vector<Placement>& placements();
    const Placement& find (const juce::String& name);

    // Design units per strip pixel: frames are drawn at the control's full width.
    float designScale (const Placement&);
    // A knob frame's centre in design units: (x + w/2, y + (w·fh/fw)/2).
    juce::Point<float> knobCentre (const Placement&);

    // A knob's parts as radii in strip pixels of its frame.
    struct KnobShape
    {
        float skirt, cap, tickInner, tickOuter;
        bool hero;
    };
    KnobShape knobShape (int style);

    // A fader's cap travel in strip pixels of its frame: the cap centre from bottom (frame 0) to top.
    struct FaderTravel { float bottom, top, capWidth, capHeight, slotWidth; };
    FaderTravel faderTravel (int style);

    // The parameter laws the faceplate needs, by component name.
    using Laws = std::map<juce::String, juce::NormalisableRange<float>>;

    // Reads the ranges from a processor's parameters, with the window's own ranges for the filter
    // knobs: "dihp" the processor's HPF range, "dilp" (LPF minimum, limit) with its skew.
    Laws readLaws (juce::AudioProcessor& processor, float lowPassLimit);

    struct Mark { float value; juce::String label; };
    // The marks of a control's scale; a mark without a label is a minor tick.
    std::vector<Mark> scaleMarks (const juce::String& name, const Laws& laws);
}
