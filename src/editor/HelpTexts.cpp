/*
 * Turns a key into the sentence the help line shows for it. helpTextFor first handles the keys
 * whose wording depends on several values or on a number, then looks the key up in helpRows, and
 * gives an empty text for a key it does not know. The current state is read only through the probe
 * passed in, so the same code serves the live window and a caller with invented answers. Nothing
 * is stored between calls. Menu rows have their own two lookups by numeric id.
 */
#include "editor/HelpTexts.h"

#include <algorithm>
#include <cmath>

namespace
{
/** One help text, or a pair chosen by a switch: the text when the probe's answer for the switch
    name (the key itself when none is given) is above 0.5, and the text otherwise. "{W}" stands
    for the part of the signal the Mid/Side controls work on.
*/
struct HelpRow
{
    // Compared with the whole requested key, case included. The first matching row wins, so a
    // second row with the same key would have no effect.
    const char* key;
    const char* text;
    // Null means the row has a single text, and the probe is then not asked for a switch.
    const char* textWhenOn = nullptr;
    const char* switchName = nullptr;
};

// Where the switch is the control's own key, the fourth entry is left out. The two saturation
// place rows share "satorder" with opposite meaning: on, the input row says "Now", and off, the
// output row does, so exactly one of them describes the current place.
const HelpRow helpRows[] = {
    { "tt_menu", "Opens the menu: About, manuals and settings." },
    { "tt_openmenu", "Click an item, or outside the menu to close it." },
    { "bypass", "Takes Q19 out of the signal.", "Bypassed: you hear the input. Click to hear Q19." },
    { "phase", "Flips the polarity.", "Polarity flipped. Click to restore it." },
    { "tt_ab", "A/B slots. Click to switch. Not saved in presets." },
    { "tt_abcopy", "Copies this setting into B.", "Copies this setting into A.", "tt_abslot" },
    { "tt_helpstrip", "The help line is off. Click here to turn it on.", "Click here to turn these help lines off.", "tt_helplineon" },
    { "dualmonobtn", "Gives L and R their own analog tolerances.", "L and R have their own analog tolerances now." },
    { "hpbtn", "Turns the high-pass filter on.", "High-pass filter on. Click to turn it off." },
    { "dihp", "Raise it to clear rumble and mud below the cutoff." },
    { "lpbtn", "Turns the low-pass filter on.", "Low-pass filter on. Click to turn it off." },
    { "dilp", "Lower it to tame hiss and harshness up top." },
    { "revbtn", "Filter A: rounder. Click for B, punchier.", "Filter B: punchier. Click for A, rounder." },
    { "lshbtn", "Turns the low band on.", "Low band on. Click to turn it off." },
    { "lpfreq", "Where the low band works." },
    { "lpgain", "Turn up to boost, or to cut while INV is on." },
    { "hpgain", "Turn up to boost, or to cut while INV is on." },
    { "qv_q19_lspeakRev_btn", "Turns the boost into a cut.", "Cutting now. Click to boost again." },
    { "qv_q19_hspeakRev_btn", "Turns the boost into a cut.", "Cutting now. Click to boost again." },
    { "hshbtn", "Turns the high band on.", "High band on. Click to turn it off." },
    { "hpfreq", "Where the high band works." },
    { "sechpbtn", "Turns the gentle top shelf on.", "Top shelf on. Click to turn it off." },
    { "sechpgain", "Turn up for more top-end detail." },
    { "sechpfreq", "Lower reaches the presence range, higher only air." },
    { "midside", "Process all of it, only the MID or only the SIDE." },
    { "tt_routedi", "Processes the whole signal." },
    { "tt_routemid", "Processes the centre. The SIDE keeps its sound." },
    { "tt_routeside", "Processes the width. The MID keeps its sound." },
    { "isobtn", "Hear the {W} on its own. Blinks while on.", "You hear only the {W}. Click for the whole image." },
    { "involmsbtn", "Click to set the drive for the {W}.", "The knob now sets the drive for the {W}." },
    { "trimraw", "Extra drive for the {W} on top of the whole signal." },
    { "outvolmsbtn", "Click to set the level of the {W}.", "The knob now sets the level of the {W}." },
    { "outvolms", "Level for the {W} on top of the whole signal." },
    { "mixms", "Click: MIX blends with the dry {W} only.", "MIX blends with the dry {W} only now." },
    { "tt_satin", "Harder: at the input stage, after the transformer.", "Now at the input stage: harder.", "satorder" },
    { "tt_satout", "Now at the output stage: smoother.", "Smoother: at the output stage, before MAIN OUT.", "satorder" },
    { "gcc", "Matches the output to the input level." },
    { "tt_gccdiff", "How many dB GCC would move MAIN OUT. Click GCC to apply." },
    { "outvol", "Processed level before MIX. GCC matches it." },
    { "mix", "Blend in % of the DRY signal." },
    { "tt_mixdry", "Fully dry: only the unprocessed input." },
    { "tt_mixwet", "Fully wet: only the processed signal." },
    { "dualbtn", "Hear only what Q19 adds or takes away.", "You hear only what Q19 changes. Click to leave." },
    { "qv_q19_vslmtr_btn", "Turns the limiter on. It catches peaks after MIX.", "Limiter on, after MIX. Click to turn it off." },
    { "qv_q19_vslmtr_sldr", "Lower it to catch more peaks." },
    { "tt_inpeak", "Input peak, before any processing." },
    { "tt_lufs", "Short-term loudness of the output." },
    { "tt_outpeak", "Output peak, after MIX." },
    { "tt_inmeter", "Input level, with a peak marker." },
    { "tt_outmeter", "Output level after MIX, with a peak marker." },
    { "tt_inrmsl", "Input RMS, left channel." },
    { "tt_inrmsr", "Input RMS, right channel." },
    { "tt_inrmspk", "Input peak RMS: the louder channel, held 1 s." },
    { "tt_outrmsl", "Output RMS after MIX, left channel." },
    { "tt_outrmsr", "Output RMS after MIX, right channel." },
    { "tt_outrmspk", "Output peak RMS: the louder channel, held 1 s." },
    { "tt_rmslabel", "RMS of the input (left) and the output (right)." },
    { "tt_gr", "How much the limiter turns the level down." },
};

struct GearHint
{
    int id;
    const char* hint;
};

// The ids have gaps, and an id without a row gives an empty hint. The six user guide ids appear
// again in missingGuideHintFor, so renumbering a guide means changing both tables.
const GearHint gearHints[] = {
    { 1, "Shows the version of Q19 Zarith." },
    { 4, "Opens the English user guide, for paper." },
    { 6, "Opens the German user guide, for paper." },
    { 8, "Opens the Japanese user guide, for paper." },
    { 11, "Opens the English user guide, for the screen." },
    { 13, "Opens the German user guide, for the screen." },
    { 15, "Opens the Japanese user guide, for the screen." },
    { 17, "Shows your saved files in the file browser." },
    { 18, "New instances open at this size." },
    { 19, "Opens a one-page summary in your web browser." },
    { 28, "Shows a help line for the part under the mouse." },
    { 31, "Shows the key and click moves for the controls." },
    { 32, "Lets the mouse wheel turn the knobs and faders." },
};

bool isOn (const HelpProbe& probe, const juce::String& name)
{
    // Exactly 0.5 counts as off, and so does NaN, because the comparison is strict.
    return probe (name) > 0.5f;
}

juce::String routedPart (const HelpProbe& probe)
{
    // Only a value that rounds to 2 gives SIDE; 0, the whole signal, also gives MID. Callers for
    // whom that matters have to check the mode first.
    return std::round (probe ("midside")) == 2.0f ? "SIDE" : "MID";
}

juce::String textOfRow (const HelpRow& row, const juce::String& key, const HelpProbe& probe)
{
    // The test for textWhenOn comes first, so a row with one text skips the probe.
    const juce::String text = row.textWhenOn != nullptr && isOn (probe, row.switchName != nullptr ? row.switchName : key)
                                  ? row.textWhenOn
                                  : row.text;
    // Each "{W}" in the text is replaced, and "midside" is asked only when there is one. With
    // "isobtn" on and "midside" at 2 the result is "You hear only the SIDE. Click for the whole
    // image."
    return text.contains ("{W}") ? text.replace ("{W}", routedPart (probe)) : text;
}

juce::String ecoText (const HelpProbe& probe)
{
    // Rounding lets a value such as 0.9 count as state 1. Values that round to neither 1 nor 2 are
    // described as full oversampling.
    switch ((int) std::round (probe ("tt_eco")))
    {
        case 2: return "No oversampling, no delay. Click for ECO.";
        case 1: return "Half oversampling, saves CPU. Click for HD.";
        default: return "Full oversampling. Click to turn it off.";
    }
}

// The proportional-bell switch of a band: its own state and whether the band is on.
juce::String bellText (const HelpProbe& probe, const juce::String& key, const juce::String& bandSwitch, const juce::String& shelf)
{
    // Both switches matter, giving four texts. The bell's own state picks bell or shelf, and the
    // band's state decides between naming the next click and saying that it is off, since a click
    // then changes nothing audible.
    const auto bandOn = isOn (probe, bandSwitch);
    if (isOn (probe, key))
        return bandOn ? "Proportional bell. Click for a shelf." : "Proportional bell is off.";
    return bandOn ? shelf + " shelf. Click for a proportional bell." : shelf + " shelf is off.";
}

// The power button while the host bypasses the plug-in with a switch of its own, which the button
// cannot undo: the button then tells the user where to switch.
juce::String hostBypassText (const HelpProbe& probe)
{
    // Called only once the host's bypass is known to be on, so the remaining question is whether
    // the plug-in's own bypass is on as well and needs a click too.
    return isOn (probe, "bypass") ? "Bypassed here and by the host. Click, and switch Q19 on in the host, to hear it."
                                  : "Bypassed by the host: you hear the input. Switch Q19 on in the host to hear it.";
}

juce::String evenHarmonicsText (const HelpProbe& probe, const juce::String& key)
{
    // The same switch that puts saturation at the input stage in helpRows puts the even harmonics
    // after it here, so the two wordings must change together.
    const juce::String place = isOn (probe, "satorder") ? "after SATURATION." : "before SATURATION.";
    return (isOn (probe, key) ? "Adding even harmonics, " : "Adds even harmonics, ") + place;
}

juce::String transformerText (const HelpProbe& probe)
{
    const auto mode = std::round (probe ("midside"));
    // Modes 1 and 2 are tested here because routedPart would name the MID for other modes as well.
    // Those get the general sentence.
    if (mode == 1.0f || mode == 2.0f)
        return "The R-58Q transformer, working on the " + routedPart (probe) + ".";
    return "The R-58Q transformer of the Kestrane, always in.";
}

bool valueIsChanging (const HelpProbe& probe)
{
    // HelpLine answers this name with 1 while its value display runs and with 0 otherwise. Unlike
    // isOn, exactly 0.5 counts as true.
    return probe ("tt_helpislive") >= 0.5f;
}

double gainToDb (float gain)
{
    // Zero, negative and NaN gains give -100 directly, so the logarithm is taken of positive
    // numbers only. Tiny gains are held at the same floor: a gain of 2 gives about 6.02 dB, and
    // 0.000001 would give -120 but returns -100.
    return gain > 0.0f ? std::max (-100.0, 20.0 * std::log10 ((double) gain)) : -100.0;
}
} // namespace

namespace HelpTexts
{
juce::String driveByLevel (double gainDb, float saturation)
{
    // From 0.2 upwards the saturation stage determines the wording, and below it the transformer
    // does. This is the same limit below which saturationByAmount still takes CLASS A into
    // account.
    if (saturation >= 0.2f)
    {
        if (gainDb < 0.0) return "Less into SATURATION: fewer odd harmonics.";
        if (gainDb < 12.0) return "Pushes SATURATION: more odd harmonics.";
        return "SATURATION compresses: less level per dB.";
    }

    // The tests run upwards and each upper limit is exclusive, so their order matters. A gain of
    // 2, about 6.02 dB, passes the first two and gives "The lows thicken".
    if (gainDb < 0.0) return "Less level in: the transformer stays clean.";
    if (gainDb < 6.0) return "Transformer color in the deep lows only.";
    if (gainDb < 12.0) return "The lows thicken; mids and highs stay clean.";
    if (gainDb < 18.0) return "Low end saturates; mids and highs stay clean.";
    return "Heavy low-end saturation; highs stay clean.";
}

juce::String saturationByAmount (float amount, bool classAOn)
{
    // The small limit above zero lets a control resting a hair off its end still read as off.
    if (amount < 0.0005f)
        return classAOn ? "Off: only CLASS A's even harmonics remain." : "Off: no saturation.";
    if (amount < 0.2f)
        return classAOn ? "CLASS A's even harmonics lead, few odd ones." : "Clean: the harmonics stay well under the music.";
    if (amount < 0.35f) return "Light odd harmonics. Loud parts thicken a little.";
    if (amount < 0.6f) return "Clear odd harmonics. Loud peaks round off.";
    if (amount < 0.85f) return "Heavy: loud parts compress and turn gritty.";
    // The limit is inclusive here, unlike its neighbours, so exactly 100 % still reads as
    // distortion and the preamp texts begin just above it. An amount of 0.635 has already been
    // answered as "Heavy" by then.
    if (amount <= 1.0f) return "Distortion on loud parts.";
    if (amount < 1.1f) return "Past 100 %: an even-harmonic preamp fades in.";
    if (amount < 1.3f) return "Preamp gain: quiet notes rise, hard ones break up.";
    return "High preamp gain: steady distortion, peaks held.";
}

juce::String limiterRelease (float milliseconds)
{
    // Short times keep one decimal and longer ones are rounded to whole numbers: 2.5 shows as
    // "2.5" and 45.3 as "45". The choice uses the unrounded value, so 9.96 shows as "10.0".
    const auto number = milliseconds < 10.0f ? juce::String (milliseconds, 1) : juce::String (juce::roundToInt (milliseconds));
    return "How fast it lets go after a peak: now " + number + " ms.";
}
} // namespace HelpTexts

juce::String helpTextFor (const juce::String& key, const HelpProbe& probe, const juce::String& presetText)
{
    // A preset's own text replaces the general one only when it is not empty.
    if (key == "tt_preset")
        return presetText.isNotEmpty() ? presetText : "Click to browse presets. Arrows step through them.";
    if (key == "tt_eco")
        return ecoText (probe);
    if (key == "bellbtn1")
        return bellText (probe, key, "lshbtn", "Low");
    if (key == "bellbtn2")
        return bellText (probe, key, "hshbtn", "High");
    // While the control moves, the text describes the present value; at rest it gives a fixed
    // hint. The probe returns a linear gain for "trim", so it is converted to dB before the level
    // steps are chosen.
    if (key == "trim")
        return valueIsChanging (probe) ? HelpTexts::driveByLevel (gainToDb (probe (key)), probe ("classAB"))
                                       : "Push for more color. SHIFT-drag keeps the level.";
    // CLASS A's switch is passed along because it changes the wording at low amounts.
    if (key == "classAB")
        return valueIsChanging (probe) ? HelpTexts::saturationByAmount (probe (key), isOn (probe, "qv_q19_evensat_btn"))
                                       : "Turn up for more odd harmonics.";
    if (key == "qv_q19_evensat_btn")
        return evenHarmonicsText (probe, key);
    // This must come before the table search, since helpRows has a "bypass" row too. When the host
    // is not bypassing, the key falls through to that row.
    if (key == "bypass" && isOn (probe, "tt_hostbypass"))
        return hostBypassText (probe);
    if (key == "qv_q19_vslmtrrls_sldr")
        return HelpTexts::limiterRelease (probe (key));
    if (key == "tt_triad")
        return transformerText (probe);

    // A linear search is enough for a table of this size, and keys answered above do not reach it.
    for (const auto& row : helpRows)
        if (key == row.key)
            return textOfRow (row, key, probe);

    // An empty text makes HelpLine show nothing for the key, and textsForFontFit leaves it out of
    // its list.
    return {};
}

juce::String gearMenuHintFor (int id)
{
    for (const auto& row : gearHints)
        if (row.id == id)
            return row.hint;

    return {};
}

juce::String missingGuideHintFor (int id)
{
    // The table is static, so it is not set up again on each call. Its ids are the guide ids of
    // gearHints.
    static const struct
    {
        int id;
        const char* hint;
    } missingGuides[] {
        { 4, "The English user guide for paper is not installed." },
        { 6, "The German user guide for paper is not installed." },
        { 8, "The Japanese user guide for paper is not installed." },
        { 11, "The English user guide for the screen is not installed." },
        { 13, "The German user guide for the screen is not installed." },
        { 15, "The Japanese user guide for the screen is not installed." },
    };

    for (const auto& row : missingGuides)
        if (row.id == id)
            return row.hint;

    // An empty result means the id is not one of the guides, so a caller can tell the two cases
    // apart by it.
    return {};
}
