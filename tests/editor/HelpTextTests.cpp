/*
 * Pins the exact wording of the editor's help line for given control states. A test lists values
 * by name, probeOf turns the list into the lookup function that helpTextFor asks, and the returned
 * text is compared with the expected one. Tables of key, answers and text run through
 * expectHelpTexts, while the drive and saturation tables also call the level functions directly,
 * to reach boundaries without a detour through the probe. No state is shared between tests, so
 * they can run in any order, and a reworded help text has to be changed here too.
 */
#include "editor/HelpTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using Answers = std::map<juce::String, float>;

// A probe answering from a list; every other name reads 0.
HelpProbe probeOf (Answers answers)
{
    // The lambda owns the map, so the probe stays valid after the caller's list is gone. That
    // matters because the rows build their probes from temporaries.
    return [answers = std::move (answers)] (const juce::String& name)
    {
        // A lookup with find leaves the map unchanged, as the const capture demands; operator[]
        // would insert the missing name and not compile here. The fallback to 0 lets a row name
        // just the values that matter, so an empty list means everything is off.
        const auto found = answers.find (name);
        return found != answers.end() ? found->second : 0.0f;
    };
}

// Turns decibels into the amplitude factor that the "trim" value is given in: 0 dB is 1.0, 12 dB
// about 3.98, 15 dB about 5.62.
float linearGainOf (double db)
{
    // Computed in double and rounded to float last. Converting the result back to decibels
    // therefore need not give exactly the number put in, which matters for the row that sits right
    // on 12 dB.
    return (float) std::pow (10.0, db / 20.0);
}

// One expectation: the control asked about, the values the probe knows, and the text that must
// come back.
struct HelpTextRow
{
    const char* key;
    // Other controls may be listed besides the key itself, since a text can depend on them; names
    // left out read 0.
    Answers answers;
    // A juce::String and not a literal, because the MID and SIDE rows put their texts together at
    // run time.
    juce::String text;
};

// A mismatch doesn't stop the loop, so one run reports all wrong rows of a table. The failure is
// located in this helper, so the message adds the key and the number of answers to lead back to
// the row.
void expectHelpTexts (const std::vector<HelpTextRow>& rows)
{
    for (const auto& row : rows)
        EXPECT_EQ (helpTextFor (row.key, probeOf (row.answers)), row.text)
            << row.key << " with " << row.answers.size() << " answers";
}
} // namespace

// Switches are checked in both states, as their text changes with them. A value of 0.5 still
// counts as off, as the "phase" row shows. Some texts follow another control: "tt_abcopy" reads
// "tt_abslot" and names the opposite slot as the target, and the even harmonics button reads
// "satorder" to say whether it works before or after SATURATION.
TEST (HelpTexts, EverySwitchSaysWhatItDoesNowAndWhatAClickDoes)
{
    // The first four rows are the four combinations of the plug-in's own bypass and the host's.
    // They need separate texts because a click here can't undo the host's bypass.
    expectHelpTexts ({
        { "bypass", { { "bypass", 1.0f } }, "Bypassed: you hear the input. Click to hear Q19." },
        { "bypass", {}, "Takes Q19 out of the signal." },
        { "bypass", { { "tt_hostbypass", 1.0f } }, "Bypassed by the host: you hear the input. Switch Q19 on in the host to hear it." },
        { "bypass", { { "bypass", 1.0f }, { "tt_hostbypass", 1.0f } },
          "Bypassed here and by the host. Click, and switch Q19 on in the host, to hear it." },
        { "phase", { { "phase", 1.0f } }, "Polarity flipped. Click to restore it." },
        { "phase", { { "phase", 0.5f } }, "Flips the polarity." },
        { "dualmonobtn", { { "dualmonobtn", 1.0f } }, "L and R have their own analog tolerances now." },
        { "dualmonobtn", {}, "Gives L and R their own analog tolerances." },
        { "hpbtn", { { "hpbtn", 1.0f } }, "High-pass filter on. Click to turn it off." },
        { "hpbtn", {}, "Turns the high-pass filter on." },
        { "lpbtn", { { "lpbtn", 1.0f } }, "Low-pass filter on. Click to turn it off." },
        { "lpbtn", {}, "Turns the low-pass filter on." },
        { "revbtn", { { "revbtn", 1.0f } }, "Filter B: punchier. Click for A, rounder." },
        { "revbtn", {}, "Filter A: rounder. Click for B, punchier." },
        { "lshbtn", { { "lshbtn", 1.0f } }, "Low band on. Click to turn it off." },
        { "lshbtn", {}, "Turns the low band on." },
        { "hshbtn", { { "hshbtn", 1.0f } }, "High band on. Click to turn it off." },
        { "hshbtn", {}, "Turns the high band on." },
        { "qv_q19_lspeakRev_btn", { { "qv_q19_lspeakRev_btn", 1.0f } }, "Cutting now. Click to boost again." },
        { "qv_q19_lspeakRev_btn", {}, "Turns the boost into a cut." },
        { "qv_q19_hspeakRev_btn", { { "qv_q19_hspeakRev_btn", 1.0f } }, "Cutting now. Click to boost again." },
        { "qv_q19_hspeakRev_btn", {}, "Turns the boost into a cut." },
        { "sechpbtn", { { "sechpbtn", 1.0f } }, "Top shelf on. Click to turn it off." },
        { "sechpbtn", {}, "Turns the gentle top shelf on." },
        { "dualbtn", { { "dualbtn", 1.0f } }, "You hear only what Q19 changes. Click to leave." },
        { "dualbtn", {}, "Hear only what Q19 adds or takes away." },
        { "qv_q19_vslmtr_btn", { { "qv_q19_vslmtr_btn", 1.0f } }, "Limiter on, after MIX. Click to turn it off." },
        { "qv_q19_vslmtr_btn", {}, "Turns the limiter on. It catches peaks after MIX." },
        { "tt_abcopy", { { "tt_abslot", 1.0f } }, "Copies this setting into A." },
        { "tt_abcopy", {}, "Copies this setting into B." },
        { "tt_satin", { { "satorder", 1.0f } }, "Now at the input stage: harder." },
        { "tt_satin", {}, "Harder: at the input stage, after the transformer." },
        { "tt_satout", { { "satorder", 1.0f } }, "Smoother: at the output stage, before MAIN OUT." },
        { "tt_satout", {}, "Now at the output stage: smoother." },
        { "qv_q19_evensat_btn", { { "qv_q19_evensat_btn", 1.0f }, { "satorder", 1.0f } }, "Adding even harmonics, after SATURATION." },
        { "qv_q19_evensat_btn", { { "qv_q19_evensat_btn", 1.0f } }, "Adding even harmonics, before SATURATION." },
        { "qv_q19_evensat_btn", { { "satorder", 1.0f } }, "Adds even harmonics, after SATURATION." },
        { "qv_q19_evensat_btn", {}, "Adds even harmonics, before SATURATION." },
    });
}

// These texts are asked for with nothing else set, apart from the help strip, which has an on and
// an off text. The last four rows must give an empty text: "satorder" has none of its own although
// other texts read it, "Trim" shows that keys are case-sensitive, and an unknown or empty key is
// no error.
TEST (HelpTexts, FixedTextsOfKnobsMetersAndKeys)
{
    expectHelpTexts ({
        { "tt_preset", {}, "Click to browse presets. Arrows step through them." },
        { "tt_menu", {}, "Opens the menu: About, manuals and settings." },
        { "tt_openmenu", {}, "Click an item, or outside the menu to close it." },
        { "tt_ab", {}, "A/B slots. Click to switch. Not saved in presets." },
        { "tt_helpstrip", { { "tt_helplineon", 1.0f } }, "Click here to turn these help lines off." },
        { "tt_helpstrip", {}, "The help line is off. Click here to turn it on." },
        { "tt_gccdiff", {}, "How many dB GCC would move MAIN OUT. Click GCC to apply." },
        { "dihp", {}, "Raise it to clear rumble and mud below the cutoff." },
        { "dilp", {}, "Lower it to tame hiss and harshness up top." },
        { "lpfreq", {}, "Where the low band works." },
        { "lpgain", {}, "Turn up to boost, or to cut while INV is on." },
        { "hpgain", {}, "Turn up to boost, or to cut while INV is on." },
        { "hpfreq", {}, "Where the high band works." },
        { "sechpgain", {}, "Turn up for more top-end detail." },
        { "sechpfreq", {}, "Lower reaches the presence range, higher only air." },
        { "midside", { { "midside", 2.0f } }, "Process all of it, only the MID or only the SIDE." },
        { "tt_routedi", {}, "Processes the whole signal." },
        { "tt_routemid", {}, "Processes the centre. The SIDE keeps its sound." },
        { "tt_routeside", {}, "Processes the width. The MID keeps its sound." },
        { "gcc", {}, "Matches the output to the input level." },
        { "outvol", {}, "Processed level before MIX. GCC matches it." },
        { "mix", {}, "Blend in % of the DRY signal." },
        { "tt_mixdry", {}, "Fully dry: only the unprocessed input." },
        { "tt_mixwet", {}, "Fully wet: only the processed signal." },
        { "qv_q19_vslmtr_sldr", {}, "Lower it to catch more peaks." },
        { "tt_inpeak", {}, "Input peak, before any processing." },
        { "tt_lufs", {}, "Short-term loudness of the output." },
        { "tt_outpeak", {}, "Output peak, after MIX." },
        { "tt_inmeter", {}, "Input level, with a peak marker." },
        { "tt_outmeter", {}, "Output level after MIX, with a peak marker." },
        { "tt_inrmsl", {}, "Input RMS, left channel." },
        { "tt_inrmsr", {}, "Input RMS, right channel." },
        { "tt_inrmspk", {}, "Input peak RMS: the louder channel, held 1 s." },
        { "tt_outrmsl", {}, "Output RMS after MIX, left channel." },
        { "tt_outrmsr", {}, "Output RMS after MIX, right channel." },
        { "tt_outrmspk", {}, "Output peak RMS: the louder channel, held 1 s." },
        { "tt_rmslabel", {}, "RMS of the input (left) and the output (right)." },
        { "tt_gr", {}, "How much the limiter turns the level down." },
        { "satorder", { { "satorder", 1.0f } }, "" },
        { "Trim", {}, "" },
        { "tt_unknown", {}, "" },
        { "", {}, "" },
    });
}

// The optional third argument replaces the text of "tt_preset" and is ignored for other keys, here
// "bypass". Without it the preset bar falls back to its browsing hint, as the table of fixed texts
// expects.
TEST (HelpTexts, PresetBarShowsItsOwnTextWhenGiven)
{
    const auto probe = probeOf ({});
    EXPECT_EQ (helpTextFor ("tt_preset", probe, "Warm Bus"), "Warm Bus");
    EXPECT_EQ (helpTextFor ("bypass", probe, "Warm Bus"), "Takes Q19 out of the signal.");
}

// The value is rounded to a mode before the text is chosen, so 1.6 reads as 2. A mode outside the
// known ones, here 3, gets the text of mode 0. By the texts, clicks lead from 2 to 1, from 1 to 0
// and from 0 back to 2.
TEST (HelpTexts, EcoTextFollowsTheRoundedMode)
{
    expectHelpTexts ({
        { "tt_eco", { { "tt_eco", 2.0f } }, "No oversampling, no delay. Click for ECO." },
        { "tt_eco", { { "tt_eco", 1.6f } }, "No oversampling, no delay. Click for ECO." },
        { "tt_eco", { { "tt_eco", 1.0f } }, "Half oversampling, saves CPU. Click for HD." },
        { "tt_eco", { { "tt_eco", 0.0f } }, "Full oversampling. Click to turn it off." },
        { "tt_eco", { { "tt_eco", 3.0f } }, "Full oversampling. Click to turn it off." },
    });
}

// Each bell switch combines its own state, bell or shelf, with the on switch of its band: "lshbtn"
// for "bellbtn1", "hshbtn" for "bellbtn2". The rows that turn on just the other band's switch must
// still say "is off", which would catch the two being swapped.
TEST (HelpTexts, BellSwitchesNameTheirShapeAndWhetherTheBandIsOn)
{
    expectHelpTexts ({
        { "bellbtn1", { { "bellbtn1", 1.0f }, { "lshbtn", 1.0f } }, "Proportional bell. Click for a shelf." },
        { "bellbtn1", { { "bellbtn1", 1.0f } }, "Proportional bell is off." },
        { "bellbtn1", { { "lshbtn", 1.0f } }, "Low shelf. Click for a proportional bell." },
        { "bellbtn1", { { "hshbtn", 1.0f } }, "Low shelf is off." },
        { "bellbtn2", { { "bellbtn2", 1.0f }, { "hshbtn", 1.0f } }, "Proportional bell. Click for a shelf." },
        { "bellbtn2", { { "bellbtn2", 1.0f }, { "lshbtn", 1.0f } }, "Proportional bell is off." },
        { "bellbtn2", { { "hshbtn", 1.0f } }, "High shelf. Click for a proportional bell." },
        { "bellbtn2", {}, "High shelf is off." },
    });
}

// The routing value is rounded first: 1.6 and 2.4 both become 2 and name the SIDE. Modes 0 and 1
// name the MID, so these texts speak of the MID even while the whole signal is routed.
TEST (HelpTexts, MidSideTextsNameTheSideOnlyInRoutingModeTwo)
{
    // std::pair deduces const char* for both words. The braced list needs that, as its elements
    // must share one type although the literals differ in length.
    for (const auto& [mode, part] : { std::pair { 0.0f, "MID" }, std::pair { 1.0f, "MID" }, std::pair { 1.6f, "SIDE" },
                                      std::pair { 2.0f, "SIDE" }, std::pair { 2.4f, "SIDE" } })
    {
        // Wrapped in a juce::String because a literal and a plain char pointer can't be joined
        // with +.
        const juce::String w (part);
        expectHelpTexts ({
            { "isobtn", { { "isobtn", 1.0f }, { "midside", mode } }, ("You hear only the " + w + ". Click for the whole image.") },
            { "isobtn", { { "midside", mode } }, ("Hear the " + w + " on its own. Blinks while on.") },
            { "involmsbtn", { { "involmsbtn", 1.0f }, { "midside", mode } }, ("The knob now sets the drive for the " + w + ".") },
            { "involmsbtn", { { "midside", mode } }, ("Click to set the drive for the " + w + ".") },
            { "trimraw", { { "midside", mode } }, ("Extra drive for the " + w + " on top of the whole signal.") },
            { "outvolmsbtn", { { "outvolmsbtn", 1.0f }, { "midside", mode } }, ("The knob now sets the level of the " + w + ".") },
            { "outvolmsbtn", { { "midside", mode } }, ("Click to set the level of the " + w + ".") },
            { "outvolms", { { "midside", mode } }, ("Level for the " + w + " on top of the whole signal.") },
            { "mixms", { { "mixms", 1.0f }, { "midside", mode } }, ("MIX blends with the dry " + w + " only now.") },
            { "mixms", { { "midside", mode } }, ("Click: MIX blends with the dry " + w + " only.") },
        });
    }
}

// In contrast to the MID and SIDE texts above, mode 0 has its own wording here, and 0.4 rounds
// down to it. Mode 3 gets that general text as well, so just 1 and 2 name a part.
TEST (HelpTexts, TransformerIsAlwaysInUnlessMidOrSideIsRouted)
{
    expectHelpTexts ({
        { "tt_triad", {}, "The R-58Q transformer of the Kestrane, always in." },
        { "tt_triad", { { "midside", 0.4f } }, "The R-58Q transformer of the Kestrane, always in." },
        { "tt_triad", { { "midside", 1.0f } }, "The R-58Q transformer, working on the MID." },
        { "tt_triad", { { "midside", 2.0f } }, "The R-58Q transformer, working on the SIDE." },
        { "tt_triad", { { "midside", 3.0f } }, "The R-58Q transformer of the Kestrane, always in." },
    });
}

// "tt_helpislive" decides between the resting hint and the description of the sound, switching at
// 0.5: 0.49 still rests, 0.5 is live. The gain is linear, so 0 and -1 have no finite decibel
// value; they must count as below 0 dB and give a "less" text.
TEST (HelpTexts, DriveDescribesTheSoundOnlyWhileItsValueChanges)
{
    const auto still = "Push for more color. SHIFT-drag keeps the level.";
    // The first two rows use 15 dB, which would read "Low end saturates" if live, so the resting
    // hint can't come from the level.
    expectHelpTexts ({
        { "trim", { { "trim", linearGainOf (15.0) } }, still },
        { "trim", { { "trim", linearGainOf (15.0) }, { "tt_helpislive", 0.49f } }, still },
        // Through the probe as the parameter holds them: exactly 0 dB below 0.2 Saturation, exactly 12 dB at 0.2.
        { "trim", { { "trim", 1.0f }, { "classAB", 0.19f }, { "tt_helpislive", 1.0f } }, "Transformer color in the deep lows only." },
        { "trim", { { "trim", linearGainOf (12.0) }, { "classAB", 0.2f }, { "tt_helpislive", 1.0f } }, "SATURATION compresses: less level per dB." },
        { "trim", { { "trim", 0.0f }, { "classAB", 0.0f }, { "tt_helpislive", 0.5f } }, "Less level in: the transformer stays clean." },
        { "trim", { { "trim", -1.0f }, { "classAB", 0.635f }, { "tt_helpislive", 1.0f } }, "Less into SATURATION: fewer odd harmonics." },
        { "trim", { { "trim", 1.0f }, { "classAB", 0.635f }, { "tt_helpislive", 1.0f } }, "Pushes SATURATION: more odd harmonics." },
    });
}

TEST (HelpTexts, DriveLevelsChangeTextAtTheirBoundaries)
{
    const struct
    {
        // In decibels, unlike the linear "trim" value of the probe, so a row can sit exactly on a
        // boundary.
        double db;
        float saturation;
        const char* text;
    } rows[] = {
        { -100.0, 0.0f, "Less level in: the transformer stays clean." },
        { -0.001, 0.0f, "Less level in: the transformer stays clean." },
        { 0.0, 0.0f, "Transformer color in the deep lows only." },
        { 5.999, 0.1999f, "Transformer color in the deep lows only." },
        { 6.0, 0.0f, "The lows thicken; mids and highs stay clean." },
        { 11.999, 0.0f, "The lows thicken; mids and highs stay clean." },
        { 12.0, 0.0f, "Low end saturates; mids and highs stay clean." },
        { 17.999, 0.0f, "Low end saturates; mids and highs stay clean." },
        { 18.0, 0.0f, "Heavy low-end saturation; highs stay clean." },
        { -0.001, 0.2f, "Less into SATURATION: fewer odd harmonics." },
        { 0.0, 0.2f, "Pushes SATURATION: more odd harmonics." },
        { 11.999, 1.5f, "Pushes SATURATION: more odd harmonics." },
        { 12.0, 0.2f, "SATURATION compresses: less level per dB." },
        { 30.0, 0.635f, "SATURATION compresses: less level per dB." },
    };

    for (const auto& row : rows)
        EXPECT_EQ (HelpTexts::driveByLevel (row.db, row.saturation), row.text) << row.db << " dB, " << row.saturation;
}

// A step starts at its own boundary, such as 0.35, except the one at 1.0: exactly 1.0 is still
// "Distortion", and the preamp text needs more than that. The CLASS A flag changes the text only
// below 0.2; rows above it with the flag set check that it no longer matters.
TEST (HelpTexts, SaturationAmountsChangeTextAtTheirBoundaries)
{
    const struct
    {
        // A fraction, where 1.0 is the 100 % named in the texts; the table goes up to 1.5.
        float amount;
        bool classA;
        const char* text;
    } rows[] = {
        { 0.0f, false, "Off: no saturation." },
        { 0.0004f, true, "Off: only CLASS A's even harmonics remain." },
        { 0.0005f, false, "Clean: the harmonics stay well under the music." },
        { 0.0005f, true, "CLASS A's even harmonics lead, few odd ones." },
        { 0.1999f, true, "CLASS A's even harmonics lead, few odd ones." },
        { 0.2f, true, "Light odd harmonics. Loud parts thicken a little." },
        { 0.3499f, false, "Light odd harmonics. Loud parts thicken a little." },
        { 0.35f, false, "Clear odd harmonics. Loud peaks round off." },
        { 0.6f, false, "Heavy: loud parts compress and turn gritty." },
        { 0.8499f, true, "Heavy: loud parts compress and turn gritty." },
        { 0.85f, false, "Distortion on loud parts." },
        { 1.0f, false, "Distortion on loud parts." },
        { 1.0001f, false, "Past 100 %: an even-harmonic preamp fades in." },
        { 1.1f, false, "Preamp gain: quiet notes rise, hard ones break up." },
        { 1.2999f, false, "Preamp gain: quiet notes rise, hard ones break up." },
        { 1.3f, false, "High preamp gain: steady distortion, peaks held." },
        { 1.5f, true, "High preamp gain: steady distortion, peaks held." },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (HelpTexts::saturationByAmount (row.amount, row.classA), row.text) << row.amount;
        // The same row again by way of the control's key, to check that helpTextFor passes on the
        // amount and the even harmonics switch. The live flag must be set, or the resting hint
        // would come back.
        const auto probe = probeOf ({ { "classAB", row.amount }, { "qv_q19_evensat_btn", row.classA ? 1.0f : 0.0f }, { "tt_helpislive", 1.0f } });
        EXPECT_EQ (helpTextFor ("classAB", probe), row.text) << row.amount;
    }

    // Without the live flag even 1.0, which would otherwise read "Distortion on loud parts.",
    // gives the resting hint.
    EXPECT_EQ (helpTextFor ("classAB", probeOf ({ { "classAB", 1.0f } })), "Turn up for more odd harmonics.");
}

// The unrounded value picks the format: 9.96 lies below 10, keeps its decimal and reads "10.0",
// while 10.0 itself reads "10". From there on whole numbers are shown, rounded to the nearest, so
// 10.4 gives 10 and 10.6 gives 11.
TEST (HelpTexts, LimiterReleaseHasOneDecimalOnlyBelowTenMilliseconds)
{
    const struct
    {
        float ms;
        const char* number;
    } rows[] = { { 1.0f, "1.0" }, { 2.5f, "2.5" }, { 9.9f, "9.9" }, { 9.96f, "10.0" }, { 10.0f, "10" },
                 { 10.4f, "10" }, { 10.6f, "11" }, { 99.5f, "100" }, { 120.0f, "120" }, { 300.0f, "300" } };

    // No live flag is listed, so the current time is part of the text even while the control
    // rests.
    for (const auto& row : rows)
        EXPECT_EQ (helpTextFor ("qv_q19_vslmtrrls_sldr", probeOf ({ { "qv_q19_vslmtrrls_sldr", row.ms } })),
                   "How fast it lets go after a peak: now " + juce::String (row.number) + " ms.");
}

TEST (HelpTexts, GearMenuRowsHaveTheirHints)
{
    // Menu item ids with their hints. The ids have gaps, so a new or renumbered item needs its
    // entry here.
    const std::map<int, const char*> hints {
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

    // Runs past both ends of the list, through 43 ids of which 13 have a hint. The other 30,
    // negative ones and 0 included, must give an empty string, so a hint attached to the wrong id
    // fails too.
    for (int id = -2; id <= 40; ++id)
    {
        const auto found = hints.find (id);
        EXPECT_EQ (gearMenuHintFor (id), found != hints.end() ? juce::String (found->second) : juce::String()) << id;
    }
}
