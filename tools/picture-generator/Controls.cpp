/*
 * Answers the picture generator's questions about layout: where a control sits, which strip its
 * style uses, how the parts of a frame are sized and which values its scale marks. Callers start
 * from a name: find gives the placement, its style leads to the strip and the shape, and
 * designScale turns strip pixels into design units. The parameter ranges come from readLaws, which
 * has to run before scaleMarks, since the low-pass marks depend on the limit stored there.
 */
#include "Controls.h"

#include <cmath>

namespace Controls
{
// Frames lie one above the other, so style 1 has frames of 17920 / 160 = 112 pixels. Each height
// here divides evenly by its frame count, and a new entry should too, because knobCentre and
// faderTravel divide as integers and would drop a remainder.
StripSize sliderStrip (int style)
{
    switch (style)
    {
        case 1:  return { 109, 17920, 160 };
        case 2:  return { 108, 18080, 160 };
        case 3:  return { 285, 50580, 180 };
        case 4:  return { 133, 24120, 180 };
        case 5:  return { 133, 24120, 180 };
        case 6:  return { 133, 23940, 180 };
        case 7:  return { 88, 17280, 80 };
        case 8:  return { 133, 23940, 180 };
        case 9:  return { 88, 17280, 80 };
        case 10: return { 90, 663, 3 };
        case 13: return { 84, 18960, 80 };
        case 15: return { 77, 114, 3 };
        case 19: return { 67, 190, 5 };
        case 20: return { 119, 16740, 180 };
        case 21: return { 90, 13920, 80 };
        case 22: return { 104, 3434, 101 };
        case 23: return { 104, 3434, 101 };
        // Zero frames marks a style without a strip; knobCentre and faderTravel divide by that
        // count, so they need a style listed above.
        default: return {};
    }
}

StripSize buttonStrip (int style)
{
    switch (style)
    {
        case 3: case 15:  return { 32, 64, 2 };
        case 4: case 36:  return { 60, 76, 2 };
        case 8: case 12:  return { 70, 144, 2 };
        case 10: case 11: return { 72, 144, 2 };
        case 16:          return { 102, 156, 2 };
        case 17: case 18: return { 78, 156, 2 };
        case 20: case 21: return { 197, 70, 2 };
        default:          return {};
    }
}

float knobAngle (float proportion)
{
    return juce::degreesToRadians (-0.5f * sweepDegrees + sweepDegrees * proportion);
}

const std::vector<Placement>& placements()
{
    // Built once on the first call and kept for the rest of the run, so references handed out by
    // find stay valid. Bounds are x, y, width and height. The names of knobs and faders also serve
    // as keys into the laws.
    static const std::vector<Placement> table {
        { "dihp", Kind::knob, 4, { 101, 128, 133, 170 } },
        { "dilp", Kind::knob, 5, { 933, 128, 133, 170 } },
        { "hpbtn", Kind::button, 17, { 208, 260, 78, 78 } },
        { "lpbtn", Kind::button, 17, { 889, 260, 78, 78 } },
        { "revbtn", Kind::button, 16, { 114, 333, 102, 76 } },
        { "sechpbtn", Kind::button, 18, { 838, 372, 78, 78 } },
        { "sechpfreq", Kind::knob, 20, { 937, 372, 119, 130 } },
        { "sechpgain", Kind::fader, 21, { 1044, 342, 84, 185 } },
        { "lpfreq", Kind::knob, 6, { 102, 515, 130, 150 } },
        { "lpgain", Kind::fader, 7, { 244, 480, 88, 230 } },
        { "hpfreq", Kind::knob, 8, { 935, 515, 130, 150 } },
        { "hpgain", Kind::fader, 9, { 840, 480, 88, 230 } },
        { "bellbtn1", Kind::button, 20, { 60, 667, 197, 35 } },
        { "bellbtn2", Kind::button, 21, { 910, 667, 197, 35 } },
        { "lshbtn", Kind::button, 17, { 128, 676, 78, 78 } },
        { "qv_q19_lspeakRev_btn", Kind::button, 17, { 196, 674, 78, 78 } },
        { "qv_q19_hspeakRev_btn", Kind::button, 17, { 890, 674, 78, 78 } },
        { "hshbtn", Kind::button, 17, { 960, 676, 78, 78 } },
        { "midside", Kind::switch3, 10, { 30, 800, 90, 221 } },
        { "isobtn", Kind::button, 12, { 133, 803, 70, 72 } },
        { "tt_satin", Kind::button, 10, { 375, 800, 72, 72 } },
        { "tt_satout", Kind::button, 11, { 725, 800, 72, 72 } },
        { "classAB", Kind::knob, 3, { 455, 780, 275, 281 } },
        { "gcc", Kind::button, 8, { 825, 799, 78, 78 } },
        { "trim", Kind::knob, 2, { 257, 875, 110, 155 } },
        { "involmsbtn", Kind::button, 15, { 389, 990, 32, 32 } },
        { "outvol", Kind::knob, 1, { 807, 875, 110, 155 } },
        { "outvolmsbtn", Kind::button, 15, { 770, 990, 32, 32 } },
        { "mix", Kind::fader, 13, { 1015, 780, 84, 270 } },
        { "mixms", Kind::button, 15, { 1104, 990, 32, 32 } },
        { "dualbtn", Kind::button, 3, { 924, 990, 32, 32 } },
        { "qv_q19_evensat_btn", Kind::button, 36, { 730, 952, 60, 38 } },
    };
    return table;
}

const Placement& find (const juce::String& name)
{
    // Returns a match or ends the program with exit code 1, so callers need no check and a
    // mistyped name cannot leave a gap in a picture.
    for (const auto& p : placements())
        if (name == p.name)
            return p;
    std::fprintf (stderr, "no control named %s\n", name.toRawUTF8());
    std::exit (1);
}

float designScale (const Placement& p)
{
    // Sliders and buttons number their styles separately, so the kind decides which table is
    // asked. "gcc" is 78 units wide on a 70-pixel strip, which gives about 1.114 units per pixel.
    const int stripWidth = p.kind == Kind::button ? buttonStrip (p.style).width : sliderStrip (p.style).width;
    return p.bounds.getWidth() / (float) stripWidth;
}

juce::Point<float> knobCentre (const Placement& p)
{
    // The height of the bounds plays no part, because the frame fills the width and hangs from the
    // top edge. For "dihp" a frame is 133 × 134, so the centre is at 101 + 66.5 = 167.5 and 128 +
    // 67 = 195, although the bounds are 170 high.
    const auto strip = sliderStrip (p.style);
    const float frameHeight = (float) (strip.height / strip.frames);
    return { p.bounds.getCentreX(), p.bounds.getY() + p.bounds.getWidth() * frameHeight / (float) strip.width * 0.5f };
}

KnobShape knobShape (int style)
{
    // In each row cap < skirt < tickInner < tickOuter, which keeps the ticks clear of the knob's
    // body.
    switch (style)
    {
        case 3:          return { 101.0f, 86.0f, 110.0f, 118.0f, true };
        case 1: case 2:  return { 37.0f, 31.0f, 40.5f, 45.5f, false };
        case 20:         return { 31.0f, 26.0f, 34.5f, 39.0f, false };
        default:         return { 44.0f, 37.5f, 48.0f, 54.0f, false };
    }
}

FaderTravel faderTravel (int style)
{
    const auto strip = sliderStrip (style);
    // Half the cap plus 8 pixels stays free at both ends. Style 7 has frames 216 high, so the
    // cap's centre runs from 216 - 13 - 8 = 195 up to 13 + 8 = 21; y grows downwards, hence bottom
    // is the larger number.
    const float frameHeight = (float) (strip.height / strip.frames);
    const float capWidth = style == 21 ? 48.0f : 46.0f, capHeight = 26.0f;
    return { frameHeight - capHeight * 0.5f - 8.0f, capHeight * 0.5f + 8.0f, capWidth, capHeight, 9.0f };
}

Laws readLaws (juce::AudioProcessor& processor, float lowPassLimit)
{
    Laws laws;
    // Parameters without a range are passed over. The key is the parameter's ID, and at() below
    // throws if "dihp" or "dilp" is absent.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            laws[ranged->getParameterID()] = ranged->getNormalisableRange();

    // The window's filter knobs: no grid, and the low-pass knob ends at the rate's limit.
    const auto hpf = laws.at ("dihp");
    laws["dihp"] = juce::NormalisableRange<float> (hpf.start, hpf.end, 0.0f, hpf.skew);
    const auto lpfMinimum = laws.at ("dilp").start;
    // A skew below 1 gives low frequencies more of the sweep: with 0.5, a value a quarter of the
    // way up the range lands at the square root of 0.25, half the arc. The limit must lie above
    // the parameter's minimum.
    laws["dilp"] = juce::NormalisableRange<float> (lpfMinimum, lowPassLimit, 0.0f, lowPassLimit > 22000.0f ? 0.35f : 0.5f);
    return laws;
}

namespace
{
juce::String hertz (float value)
{
    if (value < 1000.0f)
        return juce::String (juce::roundToInt (value));
    // One decimal is kept unless the value is within 10 Hz of a whole thousand: 8000 gives 8K,
    // 1500 would give 1.5K.
    const auto k = value / 1000.0f;
    return (std::abs (k - std::round (k)) < 0.01f ? juce::String (juce::roundToInt (k)) : juce::String (k, 1)) + "K";
}

std::vector<Mark> frequencies (std::initializer_list<float> labelled, std::initializer_list<float> minor)
{
    std::vector<Mark> marks;
    for (auto f : labelled)
        marks.push_back ({ f, hertz (f) });
    for (auto f : minor)
        marks.push_back ({ f, {} });
    return marks;
}

std::vector<Mark> decibelGains (std::initializer_list<int> labelled, std::initializer_list<int> minor)
{
    // Marks carry linear gain, the unit in which the law is asked, while the label keeps the
    // decibels: -12 dB becomes about 0.251 and 0 dB is 1.
    const auto gain = [] (int db) { return std::pow (10.0f, (float) db / 20.0f); };
    std::vector<Mark> marks;
    for (auto db : labelled)
        marks.push_back ({ gain (db), db > 0 ? "+" + juce::String (db) : juce::String (db) });
    for (auto db : minor)
        marks.push_back ({ gain (db), {} });
    return marks;
}

// Marks 0 … 10 spread linearly over [low, high], every second one numbered.
std::vector<Mark> scaleOfTen (float low, float high)
{
    std::vector<Mark> marks;
    for (int i = 0; i <= 10; ++i)
        marks.push_back ({ low + (high - low) * (float) i / 10.0f, i % 2 == 0 ? juce::String (i) : juce::String() });
    return marks;
}
} // namespace

std::vector<Mark> scaleMarks (const juce::String& name, const Laws& laws)
{
    // Read before the name is looked at, so laws must hold "dilp" whichever scale is asked for.
    const float lowPassLimit = laws.at ("dilp").end;
    if (name == "dihp")
        return frequencies ({ 15, 50, 100, 200, 300, 400, 500 }, { 20, 30, 40, 70, 150, 250, 350, 450 });
    if (name == "dilp")
    {
        if (lowPassLimit > 22000.0f)
            return frequencies ({ 150, 500, 1000, 3000, 10000, 20000, 40000 }, { 300, 2000, 5000, 30000 });
        if (lowPassLimit > 20000.0f)
            return frequencies ({ 150, 500, 1000, 2000, 5000, 10000, 22000 }, { 300, 700, 3000, 7000, 15000 });
        return frequencies ({ 150, 500, 1000, 2000, 5000, 10000, 20000 }, { 300, 700, 3000, 7000, 15000 });
    }
    if (name == "lpfreq")
        return frequencies ({ 40, 100, 200, 500, 1000, 2000, 5000 }, { 60, 300, 700, 1500, 3000 });
    if (name == "hpfreq")
        return frequencies ({ 150, 1000, 2000, 3000, 4000, 5000 }, { 500, 1500, 2500, 3500, 4500 });
    if (name == "sechpfreq")
        return frequencies ({ 5000, 8000, 12000, 16000 }, { 6000, 7000, 9000, 10000, 11000, 13000, 14000, 15000 });
    if (name == "trim")
        return decibelGains ({ -12, -6, 0, 6, 12, 18, 24 }, { -9, -3, 3, 9, 15, 21 });
    if (name == "outvol")
        return decibelGains ({ -24, -12, -6, 0, 6, 12 }, { -18, -9, -3, 3, 9, 15 });
    if (name == "classAB")
    {
        std::vector<Mark> marks;
        for (int percent = 0; percent <= 150; percent += 5)
            marks.push_back ({ (float) percent / 100.0f, percent % 25 == 0 ? juce::String (percent) : juce::String() });
        return marks;
    }
    if (name == "lpgain" || name == "hpgain" || name == "sechpgain")
        return scaleOfTen (laws.at (name).start, laws.at (name).end);
    if (name == "mix")
    {
        std::vector<Mark> marks;
        for (int percent = 0; percent <= 100; percent += 10)
            marks.push_back ({ (float) percent / 100.0f, percent % 50 == 0 ? juce::String (percent) : juce::String() });
        return marks;
    }
    return {};
}
} // namespace Controls
