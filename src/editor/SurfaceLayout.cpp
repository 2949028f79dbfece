/*
 * Holds the surface's fixed tables: each control's rectangle, kind and style, the legends that can
 * hide, and the frame count of each slider style. The tables are built on the first call and never
 * change, so references and pointers into them stay valid while the program runs. Controls are
 * tied to legends and looked up by name, so a renamed control needs the same new name in the
 * legend table and in the callers of find().
 */
#include "editor/SurfaceLayout.h"

namespace SurfaceLayout
{
bool isSlider (Kind kind) noexcept
{
    // Displays and animation doubles count as sliders too; toggles, hot spots and meters do not.
    return kind == Kind::knob || kind == Kind::fader || kind == Kind::switch3 || kind == Kind::stepped
        || kind == Kind::display || kind == Kind::animation;
}

const std::vector<Control>& controls()
{
    using K = Kind;
    // Fractions of a button's size that shrink its hit area to the middle, because neighbouring
    // rectangles overlap. The button at x = 128, 78 wide, reaches 206, past its neighbour's left
    // edge at 196; with these fractions the first ends near 185 and the second starts near 217.
    const juce::Rectangle<float> led { 0.27f, 0.27f, 0.46f, 0.46f }, inner { 0.2f, 0.2f, 0.6f, 0.6f };
    // The booleans go by position: bound first, then the two flags, whose meaning depends on the
    // kind. "true, true" is a bound, blinking toggle but a bound, stepped switch; "true, false,
    // true" on a display means bound, not stepped, drawing its own value. Several controls share
    // one rectangle, such as the two drive knobs and their animation double, so a move has to
    // change all of them.
    static const std::vector<Control> table {
        { "bypass", K::toggle, { 3, 6, 60, 38 }, 1, true },
        { "phase", K::toggle, { 66, 6, 58, 38 }, 2, true },
        { "tt_eco", K::toggle, { 127, 6, 58, 38 }, 38, false },
        { "tt_ab", K::toggle, { 860, 6, 96, 38 }, 24, false },
        { "tt_abcopy", K::toggle, { 960, 6, 64, 38 }, 25, false, false, true },
        { "dualmonobtn", K::toggle, { 1035, 6, 58, 38 }, 6, true },
        { "dihp", K::knob, { 101, 128, 133, 170 }, 4, true },
        { "dilp", K::knob, { 933, 128, 133, 170 }, 5, true },
        { "hpbtn", K::toggle, { 208, 260, 78, 78 }, 17, true, false, false, led },
        { "lpbtn", K::toggle, { 889, 260, 78, 78 }, 17, true, false, false, led },
        { "revbtn", K::toggle, { 114, 333, 102, 76 }, 16, true, false, false, { 0.0f, 0.0f, 1.0f, 0.65f } },
        { "sechpbtn", K::toggle, { 838, 372, 78, 78 }, 18, true, false, false, led },
        { "sechpfreq", K::knob, { 937, 372, 119, 130 }, 20, true },
        { "sechpgain", K::fader, { 1044, 342, 84, 185 }, 21, true },
        { "lpfreq", K::knob, { 102, 515, 130, 150 }, 6, true },
        { "lpgain", K::fader, { 244, 480, 88, 230 }, 7, true },
        { "hpfreq", K::knob, { 935, 515, 130, 150 }, 8, true },
        { "hpgain", K::fader, { 840, 480, 88, 230 }, 9, true },
        { "bellbtn1", K::toggle, { 60, 667, 197, 35 }, 20, true },
        { "bellbtn2", K::toggle, { 910, 667, 197, 35 }, 21, true },
        { "lshbtn", K::toggle, { 128, 676, 78, 78 }, 17, true, false, false, led },
        { "qv_q19_lspeakRev_btn", K::toggle, { 196, 674, 78, 78 }, 17, true, false, false, led },
        { "qv_q19_hspeakRev_btn", K::toggle, { 890, 674, 78, 78 }, 17, true, false, false, led },
        { "hshbtn", K::toggle, { 960, 676, 78, 78 }, 17, true, false, false, led },
        { "midside", K::switch3, { 30, 800, 90, 221 }, 10, true },
        { "tt_routedi", K::hotSpot, { 102, 824, 32, 32 }, 7, false },
        { "tt_routemid", K::hotSpot, { 100, 885, 50, 30 }, 7, false },
        { "tt_routeside", K::hotSpot, { 101, 945, 50, 30 }, 7, false },
        { "isobtn", K::toggle, { 133, 803, 70, 72 }, 12, true, true },
        { "tt_satin", K::toggle, { 375, 800, 72, 72 }, 10, false, false, false, inner },
        { "tt_satout", K::toggle, { 725, 800, 72, 72 }, 11, false, false, false, inner },
        { "satorder", K::toggle, {}, 0, true, false, false, inner },
        { "classAB", K::knob, { 455, 780, 275, 281 }, 3, true },
        { "gcc", K::toggle, { 825, 799, 78, 78 }, 8, false, false, true, inner },
        { "trim", K::knob, { 257, 875, 110, 155 }, 2, true },
        { "trimraw", K::knob, { 257, 875, 110, 155 }, 2, true },
        { "tempInputSlider", K::animation, { 257, 875, 110, 155 }, 2, false },
        { "involmsbtn", K::toggle, { 389, 990, 32, 32 }, 15, true },
        { "outvol", K::knob, { 807, 875, 110, 155 }, 1, true },
        { "outvolms", K::knob, { 807, 875, 110, 155 }, 1, true },
        { "tempOutputSlider", K::animation, { 807, 875, 110, 155 }, 1, false },
        { "outvolmsbtn", K::toggle, { 770, 990, 32, 32 }, 15, true },
        { "mix", K::fader, { 1015, 780, 84, 270 }, 13, true },
        { "tt_mixdry", K::hotSpot, { 1065, 804, 50, 32 }, 7, false },
        { "tt_mixwet", K::hotSpot, { 1065, 958, 50, 32 }, 7, false },
        { "mixms", K::toggle, { 1104, 990, 32, 32 }, 15, true },
        { "dualbtn", K::toggle, { 924, 990, 32, 32 }, 3, true },
        { "qv_q19_evensat_btn", K::toggle, { 730, 952, 60, 38 }, 36, true },
        { "q19_vk3m_t517hpf", K::stepped, { 76, 1066, 67, 38 }, 19, true, true },
        { "qv_q19_vslmtr_btn", K::toggle, { 1049, 1066, 75, 38 }, 35, true },
        { "qv_q19_vslmtr_sldr", K::display, { 689, 1066, 116, 38 }, 22, true, false, true },
        { "qv_q19_vslmtrrls_sldr", K::display, { 809, 1066, 116, 38 }, 23, true, false, true },
        { "tt_gr", K::meter, gainReductionBounds, 0, false },
    };
    return table;
}

// The first field must equal a control's name in controls(). The rectangles stand apart from the
// controls' own, so moving a button means moving its legend too: the one for "mixms" starts at y =
// 1022, exactly where its button ends (990 + 32), and at x = 1100, just right of the fader's edge
// at 1099.
const std::vector<HidingLegend>& hidingLegends()
{
    // Isolation shows in Mid and Side only, the three MS switches in Mid and Side (Mix's one while
    // isolation is on; its legend below it, clear of the fader's WET).
    static const std::vector<HidingLegend> table {
        { "isobtn", "ISOL", { 136, 864, 64, 22 } },
        { "involmsbtn", "MS", { 414, 995, 40, 22 } },
        { "outvolmsbtn", "MS", { 737, 995, 40, 22 } },
        { "mixms", "MS", { 1100, 1022, 40, 22 } },
    };
    return table;
}

// SliderLAF hands this count to its strip and scales the slider's position by the count less one,
// so it has to agree with the picture.
int sliderFrameCount (int style) noexcept
{
    switch (style)
    {
        case 1: case 2: return 160;
        case 3: case 4: case 5: case 6: case 8: case 20: return 180;
        case 7: case 9: case 13: case 21: return 80;
        case 10: case 15: return 3;
        // For styles 15 and 19 a stepped slider also takes its number of steps from here, so
        // changing these counts changes where a click wraps round.
        case 19: return 5;
        // With 101 frames, each hundredth of the travel has a frame of its own.
        case 22: case 23: return 101;
        // SliderLAF takes 100 frames in place of this 0.
        default: return 0;
    }
}

const Control* find (const juce::String& name)
{
    // The comparison is case-sensitive and the first match wins, so a second entry of the same
    // name would never be found. Entries with empty bounds are returned as well.
    for (const auto& control : controls())
        if (name == control.name)
            return &control;
    return nullptr;
}
} // namespace SurfaceLayout
