/*
 * Defines the fixed texts under which the processor stores and finds its state, together with two
 * gain factors. The session code uses them in both directions: getStateInformation writes
 * properties under these keys, and SessionChunk and restoreState look them up again, so changing
 * such a text cuts off sessions already saved with it. The constants are set up at run time before
 * use, and C++ fixes no order for that between source files, so a global object elsewhere must not
 * read them in its constructor.
 */
#include "vocabulary/Identifiers.h"

#include <cmath>

namespace ProductStrings
{
const juce::String productName { "Q19 Zarith" };
// Serves as the root tag of the session XML, where a name cannot contain a space, hence the
// underscore. SessionChunk::read refuses a chunk with another root, apart from differences in
// case.
const juce::String stateType { "Q19_Zarith" };
const juce::String presetExtension { ".Q19Preset" };
// Goes through fromUTF8 because juce::String's plain constructor expects ASCII; the three escaped
// bytes become one character.
const juce::String roleSeparator = juce::String::fromUTF8 (" \xe2\x80\x94 "); // space, em dash, space
const juce::String lineBreak { "\n" };
} // namespace ProductStrings

namespace StateKeys
{
const juce::String param { "PARAM" };
const juce::String extra { "EXTRA" };
const juce::String presetBaseline { "PresetBaseline" };
const juce::String formatNumber { "q19fmt" };
const juce::String version { "qv_q19_version" };
// Stored as a decimal integer, so 0x070102 appears in the chunk as 459010.
const juce::String versionCode { "qv_q19_versioncode" };
const juce::String loadedName { "q19_loadedname" };
const juce::String loadedPath { "q19_loadedpath" };
// Milliseconds kept as text and read back with getLargeIntValue, so the full 64-bit value
// survives.
const juce::String loadedTime { "q19_loadedmtime" };
// SessionChunk::read takes this attribute out before the state tree is built, whereas the width
// below stays in the tree and is read from there, as 0 if absent.
const juce::String eco { "q19_eco" };
const juce::String width { "qv_q19_width" };
} // namespace StateKeys

namespace ParamIDs
{
// Ids are matched whole and with case, while the tags around them are compared without it. Some
// carry a prefix and others do not, so each must be used exactly as spelled here.
const juce::String infoDump { "qv_q19_infodump" };
const juce::String lpbtn { "lpbtn" };
const juce::String dilp { "dilp" };
const juce::String hpbtn { "hpbtn" };
const juce::String dihp { "dihp" };
const juce::String classAB { "classAB" };
const juce::String scEnable { "qv_q19_sc_enable" };
const juce::String scSource { "qv_q19_sc_source" };
const juce::String scFilter { "qv_q19_sc_filter" };
const juce::String scLevel { "qv_q19_sc_level" };
const juce::String scAttack { "qv_q19_sc_attack" };
const juce::String scRelease { "qv_q19_sc_release" };
const juce::String scAmount { "qv_q19_sc_amount" };
const juce::String scDrive { "qv_q19_sc_drive" };
const juce::String tx { "q19_vk3m_t517hpf" };
const juce::String satorder { "satorder" };
const juce::String outvol { "outvol" };
const juce::String outvolms { "outvolms" };
const juce::String lshbtn { "lshbtn" };
const juce::String lspeakRev { "qv_q19_lspeakRev_btn" };
const juce::String lpgain { "lpgain" };
const juce::String lpfreq { "lpfreq" };
const juce::String bellbtn1 { "bellbtn1" };
const juce::String hshbtn { "hshbtn" };
const juce::String hspeakRev { "qv_q19_hspeakRev_btn" };
const juce::String hpgain { "hpgain" };
const juce::String hpfreq { "hpfreq" };
const juce::String bellbtn2 { "bellbtn2" };
const juce::String midside { "midside" };
const juce::String bypass { "bypass" };
const juce::String sechpbtn { "sechpbtn" };
const juce::String sechpgain { "sechpgain" };
const juce::String sechpfreq { "sechpfreq" };
const juce::String mixms { "mixms" };
const juce::String mix { "mix" };
const juce::String phase { "phase" };
const juce::String isobtn { "isobtn" };
const juce::String involmsbtn { "involmsbtn" };
const juce::String trim { "trim" };
const juce::String trimraw { "trimraw" };
const juce::String revbtn { "revbtn" };
const juce::String gcc { "gcc" };
const juce::String outvolmsbtn { "outvolmsbtn" };
const juce::String dualmonobtn { "dualmonobtn" };
const juce::String dualbtn { "dualbtn" };
const juce::String limiterOn { "qv_q19_vslmtr_btn" };
const juce::String limiterThreshold { "qv_q19_vslmtr_sldr" };
// Chunks below 0x070000 have this value converted on reading, and the entry is created if they
// lack it.
const juce::String limiterRelease { "qv_q19_vslmtrrls_sldr" };
const juce::String evenSat { "qv_q19_evensat_btn" };
const juce::String gainReduction { "qv_q19_aax" };
// This id and the next are kept so that migrateParameters can recognise both entries and delete
// them from a restored chunk.
const juce::String oversample { "oversample" };
const juce::String oversampleType { "oversampletype" };
} // namespace ParamIDs

namespace HelpKeys
{
// Each key here starts with "tt_", which no parameter id above does, so the two sets cannot
// collide.
const juce::String ab { "tt_ab" };
const juce::String abCopy { "tt_abcopy" };
const juce::String menu { "tt_menu" };
const juce::String openMenu { "tt_openmenu" };
const juce::String preset { "tt_preset" };
const juce::String helpStrip { "tt_helpstrip" };
const juce::String helpLineOn { "tt_helplineon" };
const juce::String gccDifference { "tt_gccdiff" };
const juce::String abSlot { "tt_abslot" };
const juce::String hostBypass { "tt_hostbypass" };
const juce::String satIn { "tt_satin" };
const juce::String satOut { "tt_satout" };
const juce::String routeDi { "tt_routedi" };
const juce::String routeMid { "tt_routemid" };
const juce::String routeSide { "tt_routeside" };
const juce::String mixDry { "tt_mixdry" };
const juce::String mixWet { "tt_mixwet" };
const juce::String gr { "tt_gr" };
const juce::String helpIsLive { "tt_helpislive" };
const juce::String inPeak { "tt_inpeak" };
const juce::String lufs { "tt_lufs" };
const juce::String outPeak { "tt_outpeak" };
const juce::String inMeter { "tt_inmeter" };
const juce::String outMeter { "tt_outmeter" };
const juce::String inRmsL { "tt_inrmsl" };
const juce::String inRmsR { "tt_inrmsr" };
// Ends in "pk" where tt_inpeak spells the word out, so a key cannot be derived from its constant's
// name.
const juce::String inRmsPeak { "tt_inrmspk" };
const juce::String outRmsL { "tt_outrmsl" };
const juce::String outRmsR { "tt_outrmsr" };
const juce::String outRmsPeak { "tt_outrmspk" };
const juce::String rmsLabel { "tt_rmslabel" };
const juce::String triad { "tt_triad" };
const juce::String eco { "tt_eco" };
} // namespace HelpKeys

// Amplitude factors, 10 to the power of dB / 20: -4 / 20 = -0.2 gives about 0.631, and +0.2 gives
// about 1.585. Applied one after the other they cancel, up to rounding.
const float gainMinus4dB = std::pow (10.0f, -0.2f);
const float gainPlus4dB = std::pow (10.0f, 0.2f);
