/*
 * Pins the exact text of shared strings, the spelling of parameter IDs and two gain constants, so
 * that a change to one of them fails a test.
 */
#include "vocabulary/Identifiers.h"

#include <gtest/gtest.h>

TEST (Identifiers, RoleSeparatorIsSpaceEmDashSpaceInFiveUtf8Bytes)
{
    const auto& separator = ProductStrings::roleSeparator;
    // length() counts characters, not bytes: two spaces and a dash make 3, though the dash alone
    // takes three bytes in UTF-8.
    EXPECT_EQ (separator.length(), 3);
    EXPECT_EQ (separator[1], (juce::juce_wchar) 0x2014);

    const std::string bytes (separator.toRawUTF8());
    EXPECT_EQ (bytes, std::string ("\x20\xe2\x80\x94\x20"));
}

TEST (Identifiers, PresetExtensionIsTenCharactersStartingWithTheDot)
{
    EXPECT_EQ (ProductStrings::presetExtension.length(), 10);
    EXPECT_TRUE (ProductStrings::presetExtension.startsWithChar ('.'));
}

TEST (Identifiers, OnlyThreeParameterIdsCarryCapitals)
{
    using namespace ParamIDs;
    const juce::String* ids[] = {
        &infoDump, &lpbtn, &dilp, &hpbtn, &dihp, &classAB, &scEnable, &scSource, &scFilter, &scLevel, &scAttack,
        &scRelease, &scAmount, &scDrive, &tx, &satorder, &outvol, &outvolms, &lshbtn, &lspeakRev, &lpgain,
        &lpfreq, &bellbtn1, &hshbtn, &hspeakRev, &hpgain, &hpfreq, &bellbtn2, &midside, &bypass, &sechpbtn,
        &sechpgain, &sechpfreq, &mixms, &mix, &phase, &isobtn, &involmsbtn, &trim, &trimraw, &revbtn, &gcc,
        &outvolmsbtn, &dualmonobtn, &dualbtn, &limiterOn, &limiterThreshold, &limiterRelease, &evenSat,
        &gainReduction,
    };

    juce::StringArray withCapitals;
    for (const auto* id : ids)
        if (*id != id->toLowerCase())
            withCapitals.add (*id);

    // StringArray compares in order and by case, so the expected names stand in the order of the
    // list above.
    EXPECT_EQ (withCapitals, juce::StringArray ({ "classAB", "qv_q19_lspeakRev_btn", "qv_q19_hspeakRev_btn" }));
}

TEST (Identifiers, TxStageGainsAreFourDecibelsEitherWay)
{
    // 10^(-4/20) is about 0.63096 and 10^(4/20) about 1.58489, so one undoes the other.
    EXPECT_FLOAT_EQ (gainMinus4dB, 0.63095737f);
    EXPECT_FLOAT_EQ (gainPlus4dB, 1.5848932f);
}
