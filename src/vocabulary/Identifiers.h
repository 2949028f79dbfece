#pragma once

#include <juce_core/juce_core.h>

// The fixed vocabulary of the plug-in: parameter ids, stored keys, help keys and product strings.
// One string ties a parameter's host id, its key in sessions and presets and the name of the
// control bound to it, so each is defined once here and read everywhere else.

namespace ProductStrings
{
extern const juce::String productName;
extern const juce::String stateType;
extern const juce::String presetExtension;
extern const juce::String roleSeparator;
extern const juce::String lineBreak;
} // namespace ProductStrings

namespace StateKeys
{
extern const juce::String param;
extern const juce::String extra;
extern const juce::String presetBaseline;
extern const juce::String formatNumber;
extern const juce::String version;
extern const juce::String versionCode;
extern const juce::String loadedName;
extern const juce::String loadedPath;
extern const juce::String loadedTime;
extern const juce::String eco;
extern const juce::String width;
} // namespace StateKeys

namespace ParamIDs
{
extern const juce::String infoDump;
extern const juce::String lpbtn;
extern const juce::String dilp;
extern const juce::String hpbtn;
extern const juce::String dihp;
extern const juce::String classAB;
extern const juce::String scEnable;
extern const juce::String scSource;
extern const juce::String scFilter;
extern const juce::String scLevel;
extern const juce::String scAttack;
extern const juce::String scRelease;
extern const juce::String scAmount;
extern const juce::String scDrive;
extern const juce::String tx;
extern const juce::String satorder;
extern const juce::String outvol;
extern const juce::String outvolms;
extern const juce::String lshbtn;
extern const juce::String lspeakRev;
extern const juce::String lpgain;
extern const juce::String lpfreq;
extern const juce::String bellbtn1;
extern const juce::String hshbtn;
extern const juce::String hspeakRev;
extern const juce::String hpgain;
extern const juce::String hpfreq;
extern const juce::String bellbtn2;
extern const juce::String midside;
extern const juce::String bypass;
extern const juce::String sechpbtn;
extern const juce::String sechpgain;
extern const juce::String sechpfreq;
extern const juce::String mixms;
extern const juce::String mix;
extern const juce::String phase;
extern const juce::String isobtn;
extern const juce::String involmsbtn;
extern const juce::String trim;
extern const juce::String trimraw;
extern const juce::String revbtn;
extern const juce::String gcc;
extern const juce::String outvolmsbtn;
extern const juce::String dualmonobtn;
extern const juce::String dualbtn;
extern const juce::String limiterOn;
extern const juce::String limiterThreshold;
extern const juce::String limiterRelease;
extern const juce::String evenSat;
extern const juce::String gainReduction;

// Ids of an earlier layout: they belong to no parameter; stored values under them are dropped.
extern const juce::String oversample;
extern const juce::String oversampleType;
} // namespace ParamIDs

namespace HelpKeys
{
extern const juce::String ab;
extern const juce::String abCopy;
extern const juce::String menu;
extern const juce::String openMenu;
extern const juce::String preset;
extern const juce::String helpStrip;
extern const juce::String helpLineOn;
extern const juce::String gccDifference;
extern const juce::String abSlot;
extern const juce::String hostBypass;
extern const juce::String satIn;
extern const juce::String satOut;
extern const juce::String routeDi;
extern const juce::String routeMid;
extern const juce::String routeSide;
extern const juce::String mixDry;
extern const juce::String mixWet;
extern const juce::String gr;
extern const juce::String helpIsLive;
extern const juce::String inPeak;
extern const juce::String lufs;
extern const juce::String outPeak;
extern const juce::String inMeter;
extern const juce::String outMeter;
extern const juce::String inRmsL;
extern const juce::String inRmsR;
extern const juce::String inRmsPeak;
extern const juce::String outRmsL;
extern const juce::String outRmsR;
extern const juce::String outRmsPeak;
extern const juce::String rmsLabel;
extern const juce::String triad;
extern const juce::String eco;
} // namespace HelpKeys

// Output gains of the TX stage's two shapers, computed once in single precision.
extern const float gainMinus4dB;
extern const float gainPlus4dB;
