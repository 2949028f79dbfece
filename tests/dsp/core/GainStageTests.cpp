/*
 * Pins down the gain a stage applies sample by sample, mostly read off by running it on buffers of
 * ones. A stage with a parameter attached glides along that parameter's law, while one without
 * ramps linearly across a single block. The usual path is to snap to a value, process a block, set
 * a target and process again; holds, crossfade resets and non-finite targets are laid over it. The
 * coupling tests set targets on two stages and then call link, which makes the stage with the
 * shorter way follow the other.
 */
#include "support/AudioThreadGuard.h"
#include "support/ProcessorFactory.h"

#include "dsp/core/GainStage.h"
#include "vocabulary/Identifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The gain given to each of n samples: the stage run on a buffer of ones.
std::vector<double> gainsOf (GainStage& stage, int n, int channels = 1)
{
    juce::AudioBuffer<double> ones (channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0, n);

    stage.process (ones);
    // Channel 0 stands for the result. The call also moves the stage on by n samples, and some
    // tests use it for that alone.
    return { ones.getReadPointer (0), ones.getReadPointer (0) + n };
}

double decibels (double gain) { return 20.0 * std::log10 (gain); }

// The parameters of a real processor, so the gains glide along the controls' own laws.
class GainStageOnParameters : public testing::Test
{
protected:
    static void SetUpTestSuite() { processor = makeProcessor(); }
    static void TearDownTestSuite() { processor.reset(); }

    static juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor->getValueTreeState().getParameter (id);
    }

    static float valueAt (const juce::String& id, double position)
    {
        return parameter (id).getNormalisableRange().convertFrom0to1 ((float) position);
    }

    static double positionOf (const juce::String& id, float value)
    {
        return parameter (id).getNormalisableRange().convertTo0to1 (value);
    }

    // Attached and settled at v after one block.
    static void settle (GainStage& stage, const juce::String& id, double rate, float v)
    {
        stage.attachParameter (rate, &parameter (id));
        stage.snapTo (v);
        // This block makes v the last gain used, so that a later target or crossfade has a gain to
        // start from.
        gainsOf (stage, 16);
    }

    inline static std::unique_ptr<PluginProcessor> processor;
};

// Positions of a glide from one normalised position to another, sample by sample, in the three
// regimes of the glide: the full range in 80 ms while more than 0.0625 remains, then a 5 ms time
// constant, then the full range in 1 s once less than 0.005 remains.
std::vector<double> glidePositions (double from, double to, double rate)
{
    std::vector<double> positions;
    double x = from;

    while (x != to)
    {
        const double remaining = std::abs (to - x);
        // At 48 kHz this is 1/3840 of the range per sample. The regimes meet without a jump in
        // speed: 0.0625 / 240 is 1/3840 again, and 0.005 / 240 equals the last regime's 1/48000.
        double step = 1.0 / (0.08 * rate);
        if (remaining <= 0.0625)
            step = remaining >= 0.005 ? remaining * (1.0 / (0.005 * rate)) : 1.0 / rate;

        // The last step lands on the end value itself; otherwise x could step to and fro around it
        // and the loop would not end. Equal from and to give an empty result.
        x = remaining <= step ? to : x + (to > x ? step : -step);
        // Stored after the step, so entry i belongs to sample i and the first sample has already
        // moved.
        positions.push_back (x);
    }

    return positions;
}
} // namespace

TEST_F (GainStageOnParameters, DriveJumpGlidesAlongItsLawInTheThreeStepRegimes)
{
    struct Jump { double rate; float from, to; };
    const Jump jumps[] = { { 48000.0, 0.3f, 15.0f }, { 44100.0, 15.0f, 0.3f }, { 96000.0, 0.5f, 12.0f } };

    for (const auto& jump : jumps)
    {
        SCOPED_TRACE (testing::Message() << jump.rate << " Hz, " << jump.from << " -> " << jump.to);
        GainStage drive;
        settle (drive, ParamIDs::trim, jump.rate, jump.from);

        const auto positions = glidePositions (positionOf (ParamIDs::trim, jump.from), positionOf (ParamIDs::trim, jump.to), jump.rate);
        // At 48 kHz the second and third regimes take about 606 and 240 samples, so more than 1000
        // positions show that the first one ran as well.
        ASSERT_GT (positions.size(), 1000u);

        drive.setTarget (jump.to);
        const auto gains = gainsOf (drive, (int) positions.size() + 100);

        // The last entry is left out: from the arrival on the gain must equal the target exactly,
        // which the next loop checks.
        for (size_t i = 0; i + 1 < positions.size(); ++i)
            ASSERT_NEAR (gains[i], valueAt (ParamIDs::trim, positions[i]), 1e-6 * gains[i]) << "sample " << i;

        for (size_t i = positions.size() - 1; i < gains.size(); ++i)
            ASSERT_EQ (gains[i], (double) jump.to) << "sample " << i;
    }
}

TEST_F (GainStageOnParameters, GainAtRestMultipliesEverySampleByTheValueAndLeavesAClearBufferClear)
{
    GainStage drive;
    settle (drive, ParamIDs::trim, 48000.0, 2.5f);

    juce::AudioBuffer<double> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, std::sin (0.1 * i));
        buffer.setSample (1, i, -0.25 + 0.01 * i);
    }

    drive.process (buffer);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), std::sin (0.1 * i) * 2.5);
        EXPECT_EQ (buffer.getSample (1, i), (-0.25 + 0.01 * i) * 2.5);
    }

    juce::AudioBuffer<double> silent (2, 64);
    silent.clear();
    drive.process (silent);
    // JUCE drops this flag once a write pointer is taken, so a stage that went through the samples
    // would lose it.
    EXPECT_TRUE (silent.hasBeenCleared());
}

TEST_F (GainStageOnParameters, FirstBlockAfterASnapStartsAtTheValueEvenWhenACrossfadeIsAskedFor)
{
    GainStage drive;
    drive.attachParameter (48000.0, &parameter (ParamIDs::trim));
    drive.snapTo (3.0f);
    // No block has run since the snap, so there is no earlier gain to fade from.
    drive.requestCrossfadeReset();

    for (double g : gainsOf (drive, 256))
        ASSERT_EQ (g, 3.0);
}

TEST_F (GainStageOnParameters, CrossfadeResetSnapsTheGlideAndFadesLinearlyFromTheLastGain)
{
    struct Case { double rate; int length; };
    // The fade lasts 5 ms rounded down to whole samples, but at least one: 44100 gives 220.5 and
    // so 220, 300 gives 1.5 and so 1, and 100 gives 0.5, raised to 1.
    const Case cases[] = { { 44100.0, 220 }, { 48000.0, 240 }, { 88200.0, 441 }, { 96000.0, 480 },
                           { 192000.0, 960 }, { 300.0, 1 }, { 100.0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        GainStage drive;
        settle (drive, ParamIDs::trim, c.rate, 0.5f);
        ASSERT_EQ (drive.getLastGain(), 0.5);

        drive.setTarget (2.0f);
        drive.requestCrossfadeReset();
        const auto gains = gainsOf (drive, c.length + 50);

        // The first sample is already one step along: at 48 kHz the gain is 0.50625 at sample 0,
        // reaches 2.0 at sample 239 and stays there.
        for (int i = 0; i < (int) gains.size(); ++i)
            ASSERT_NEAR (gains[(size_t) i], 0.5 + std::min (i + 1, c.length) * 1.5 / c.length, 1e-12) << "sample " << i;
    }
}

TEST_F (GainStageOnParameters, HoldKeepsTheGainUntilReleasedOrReset)
{
    GainStage drive;
    settle (drive, ParamIDs::trim, 48000.0, 1.0f);
    drive.setHold (true);
    drive.setTarget (4.0f);

    for (double g : gainsOf (drive, 128))
        ASSERT_EQ (g, 1.0);

    // The target set during the hold was kept; releasing starts the glide towards it from 1.0, and
    // 128 samples are too few to arrive.
    drive.setHold (false);
    const auto released = gainsOf (drive, 128);
    EXPECT_GT (released.front(), 1.0);
    EXPECT_LT (released.back(), 4.0);

    drive.setHold (true);
    drive.setTarget (0.5f);
    // A reset goes through even while held, so the stage takes up 0.5 without being released.
    drive.requestCrossfadeReset();
    const auto reset = gainsOf (drive, 2048);
    EXPECT_EQ (drive.getValueInUse(), 0.5f);
    EXPECT_EQ (reset.back(), 0.5);
}

TEST (GainStageBlockRamp, NewValueRampsLinearlyAcrossTheBlockAndHoldsFromTheNext)
{
    GainStage filterGain;
    filterGain.snapTo (0.5f);

    for (double g : gainsOf (filterGain, 64, 2))
        ASSERT_EQ (g, 0.5);

    filterGain.setTarget (1.5f);
    juce::AudioBuffer<double> buffer (2, 64);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0, 64);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -2.0, 64);
    filterGain.process (buffer);

    // The ramp starts at the old gain and stops one step short: sample 0 has 0.5, sample 63 has
    // 1.484375, and 1.5 is first reached in the next block. The -2 channel shows that both get the
    // same ramp.
    for (int k = 0; k < 64; ++k)
    {
        ASSERT_NEAR (buffer.getSample (0, k), 0.5 + k / 64.0, 1e-15) << k;
        ASSERT_NEAR (buffer.getSample (1, k), -2.0 * (0.5 + k / 64.0), 1e-15) << k;
    }
    EXPECT_DOUBLE_EQ (buffer.getSample (0, 63), 0.5 + 63.0 / 64.0);

    for (double g : gainsOf (filterGain, 64))
        ASSERT_EQ (g, 1.5);
}

TEST (GainStageBlockRamp, LeavesAClearBufferAloneAndKeepsItsValueWhileHeld)
{
    GainStage filterGain;
    filterGain.snapTo (1.0f);
    filterGain.setTarget (0.25f);

    juce::AudioBuffer<double> silent (1, 32);
    silent.clear();
    // The samples are untouched, yet the ramp to 0.25 counts as done: the held block below starts
    // at 0.25, not at 1.
    filterGain.process (silent);
    EXPECT_TRUE (silent.hasBeenCleared());

    filterGain.setHold (true);
    filterGain.setTarget (2.0f);
    for (double g : gainsOf (filterGain, 32))
        ASSERT_EQ (g, 0.25);

    filterGain.setHold (false);
    // Halfway through a 32-sample ramp from 0.25 to 2.0: 0.25 + 16/32 * 1.75 = 1.125. The target
    // given during the hold is used without being set again.
    EXPECT_NEAR (gainsOf (filterGain, 32)[16], 0.25 + 0.5 * 1.75, 1e-15);
}

// A target that is not finite would be heard and would leave the glide stuck on it.
TEST_F (GainStageOnParameters, ATargetThatIsNotFiniteLeavesTheGainWhereItWas)
{
    for (const float notFinite : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity() })
    {
        for (const bool alongALaw : { true, false })
        {
            SCOPED_TRACE (testing::Message() << notFinite << (alongALaw ? " along Filter1 Gain's law" : " ramped"));
            GainStage stage;
            if (alongALaw)
                settle (stage, ParamIDs::lpgain, 48000.0, 0.5f);
            else
                stage.snapTo (0.5f);
            gainsOf (stage, 16);

            stage.setTarget (notFinite);
            for (double g : gainsOf (stage, 512))
                ASSERT_EQ (g, 0.5);

            stage.snapTo (notFinite);
            for (double g : gainsOf (stage, 512))
                ASSERT_EQ (g, 0.5);
        }
    }
}

namespace
{
struct CoupledMove
{
    const char* name;
    float driveFrom, driveTo, outFrom, outTo;
    // True when Drive has the shorter way in normalised position; that stage follows and the other
    // leads.
    bool driveFollows;
};

class GainStageCoupling : public GainStageOnParameters
{
protected:
    void settleBoth (const CoupledMove& m, int mainOutFactor = 1)
    {
        settle (drive, ParamIDs::trim, rate, m.driveFrom);
        settle (mainOut, ParamIDs::outvol, rate * mainOutFactor, m.outFrom);
        // The first link after preparing couples nothing; it primes the pair so that a later link
        // can couple them.
        GainStage::link (drive, mainOut, false);
    }

    void moveBoth (const CoupledMove& m, bool force = false)
    {
        // Both targets come before the link: without force it couples only if it finds both
        // changed.
        drive.setTarget (m.driveTo);
        mainOut.setTarget (m.outTo);
        GainStage::link (drive, mainOut, force);
    }

    // Index of the first of the samples that all sit at the final gain.
    static size_t arrival (const std::vector<double>& gains, float finalGain)
    {
        // Scanning back from the end ignores a mere crossing of the final gain earlier on. Without
        // arrival the result is gains.size().
        size_t i = gains.size();
        while (i > 0 && gains[i - 1] == (double) finalGain)
            --i;
        return i;
    }

    // Fraction of the decibel distance from a to b covered by gain g.
    static double progress (double g, float a, float b) { return (decibels (g) - decibels (a)) / (decibels (b) - decibels (a)); }

    const double rate = 48000.0;
    GainStage drive, mainOut;
};

const CoupledMove coupledMoves[] = {
    { "Main Out moves less", 1.0f, 6.0f, 1.0f, 0.7f, false },
    { "Drive moves less", 2.0f, 1.5f, 0.2f, 3.0f, true },
    { "opposite directions", 0.4f, 8.0f, 2.0f, 0.5f, false },
};
} // namespace

TEST_F (GainStageCoupling, GainsChangedTogetherMoveInStepInDecibelsAndArriveTogether)
{
    for (const auto& m : coupledMoves)
    {
        SCOPED_TRACE (m.name);
        settleBoth (m);

        const double driveMove = std::abs (positionOf (ParamIDs::trim, m.driveTo) - positionOf (ParamIDs::trim, m.driveFrom));
        const double outMove = std::abs (positionOf (ParamIDs::outvol, m.outTo) - positionOf (ParamIDs::outvol, m.outFrom));
        ASSERT_EQ (driveMove < outMove, m.driveFollows) << "premise";

        moveBoth (m);
        EXPECT_EQ (drive.isFollowing(), m.driveFollows);
        EXPECT_EQ (mainOut.isFollowing(), ! m.driveFollows);

        // Drive runs first even where it follows, so a follower must find its path before the
        // leader has been processed.
        const auto driveGains = gainsOf (drive, 8192);
        const auto outGains = gainsOf (mainOut, 8192);
        const auto driveArrival = arrival (driveGains, m.driveTo);
        // Without this, two stages that had not arrived would still agree on the same index, the
        // buffer size.
        ASSERT_LT (driveArrival, driveGains.size() - 100);
        EXPECT_EQ (arrival (outGains, m.outTo), driveArrival);

        size_t halfway = 0;
        for (size_t i = 0; i < driveArrival; ++i)
        {
            const double driveProgress = progress (driveGains[i], m.driveFrom, m.driveTo);
            // Both have covered equal shares of their decibel distance: halfway, Drive from 1 to 6
            // is at sqrt 6 = 2.449 and Main Out from 1 to 0.7 at sqrt 0.7 = 0.837.
            ASSERT_NEAR (progress (outGains[i], m.outFrom, m.outTo), driveProgress, 1e-4) << "sample " << i;
            if (halfway == 0 && driveProgress >= 0.5)
                halfway = i;
        }

        ASSERT_GT (halfway, 0u);
        EXPECT_NEAR (progress (outGains[halfway], m.outFrom, m.outTo), 0.5, 0.01);
        EXPECT_FALSE (drive.isFollowing() || mainOut.isFollowing());
    }
}

TEST_F (GainStageCoupling, FollowerAtTwiceTheRateArrivesAtTheSameTime)
{
    for (const auto& m : coupledMoves)
    {
        SCOPED_TRACE (m.name);
        settleBoth (m, 2);
        moveBoth (m);

        const double driveTime = (double) arrival (gainsOf (drive, 8192), m.driveTo) / rate;
        // The index is divided by this stage's own rate, 96 kHz; 16384 samples span the same time
        // as Drive's 8192.
        const double outTime = (double) arrival (gainsOf (mainOut, 16384), m.outTo) / (2.0 * rate);
        EXPECT_NEAR (outTime, driveTime, 3.0 / rate);
    }
}

TEST_F (GainStageCoupling, LinkedDragCouplesEvenWhenOnlyOneGainChanged)
{
    settleBoth ({ "", 1.0f, 1.0f, 1.0f, 1.0f, false });
    drive.setTarget (5.0f);
    // With force set, Main Out follows although its target is unchanged; its way has no length, so
    // the gain stays at 1.
    GainStage::link (drive, mainOut, true);

    EXPECT_TRUE (mainOut.isFollowing());
    for (double g : gainsOf (mainOut, 4096))
        ASSERT_EQ (g, 1.0);
}

TEST_F (GainStageCoupling, NoCouplingWithoutBothChangedPrimedAndFree)
{
    struct Case { const char* name; bool changeDrive, changeOut, force, primeFirst, holdDrive, resetOut; };
    // Each row breaks one condition for coupling. Force replaces the need for both to have
    // changed, but one change is still needed; so is an earlier link, and a held Drive or a
    // pending reset on Main Out prevents it.
    const Case cases[] = {
        { "only Drive changed, flag clear", true, false, false, true, false, false },
        { "only Main Out changed, flag clear", false, true, false, true, false, false },
        { "neither changed, flag set", false, false, true, true, false, false },
        { "first link after preparing", true, true, false, false, false, false },
        { "Drive held", true, true, true, true, true, false },
        { "Main Out reset pending", true, true, false, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GainStage a, b;
        settle (a, ParamIDs::trim, rate, 1.0f);
        settle (b, ParamIDs::outvol, rate, 1.0f);
        if (c.primeFirst)
            GainStage::link (a, b, false);

        a.setHold (c.holdDrive);
        if (c.resetOut)
            b.requestCrossfadeReset();
        if (c.changeDrive)
            a.setTarget (5.0f);
        if (c.changeOut)
            b.setTarget (0.5f);

        GainStage::link (a, b, c.force);
        EXPECT_FALSE (a.isFollowing());
        EXPECT_FALSE (b.isFollowing());
    }
}

TEST_F (GainStageCoupling, AnotherChangeEndsTheCouplingWhereTheFollowerStood)
{
    const CoupledMove m { "", 1.0f, 6.0f, 1.0f, 0.7f, false };
    settleBoth (m);
    moveBoth (m);
    gainsOf (drive, 400);
    const double reached = gainsOf (mainOut, 400).back();
    ASSERT_LT (reached, 0.99);
    ASSERT_GT (reached, 0.71);

    drive.setTarget (8.0f);
    // Only Drive has changed since the last link and force is clear, so this ends the running
    // coupling and starts no new one.
    GainStage::link (drive, mainOut, false);
    EXPECT_FALSE (mainOut.isFollowing());

    // The follower resumes its own glide from where it stood: no jump, on to its own target.
    const auto resumed = gainsOf (mainOut, 8192);
    EXPECT_NEAR (resumed.front(), reached, 0.01 * reached);
    EXPECT_EQ (resumed.back(), (double) 0.7f);
}

TEST_F (GainStageCoupling, ResetEndsTheCoupling)
{
    const CoupledMove m { "", 1.0f, 6.0f, 1.0f, 0.7f, false };
    settleBoth (m);
    moveBoth (m);
    gainsOf (mainOut, 100);
    ASSERT_TRUE (mainOut.isFollowing());

    mainOut.requestCrossfadeReset();
    gainsOf (mainOut, 1);
    EXPECT_FALSE (mainOut.isFollowing());
}

TEST (GainStageDecibels, AlongTheLawClampedAndFloored)
{
    juce::AudioParameterFloat linear ("g", "g", juce::NormalisableRange<float> (0.0f, 4.0f), 1.0f);
    GainStage stage;
    stage.attachParameter (48000.0, &linear);

    struct Case { double position, decibels; };
    // Position 0.5 gives gain 2, about 6.02 dB; 1.5 is held to 1, so gain 4; 1e-6 gives gain 4e-6,
    // about -108 dB, which is raised to the -100 floor that zero also gets.
    const Case cases[] = { { 0.25, 0.0 }, { 0.5, 20.0 * std::log10 (2.0) }, { 1.0, 20.0 * std::log10 (4.0) },
                           { 1.5, 20.0 * std::log10 (4.0) }, { 0.0, -100.0 }, { -0.5, -100.0 }, { 1e-6, -100.0 } };

    for (const auto& c : cases)
        EXPECT_NEAR (stage.decibelsAt (c.position), c.decibels, 1e-5) << c.position;
}

TEST (GainStageSameValue, IsBitwiseEqualityWithoutNotANumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double a, b; bool same; };
    // An ordinary == would call 0.0 and -0.0 equal, but their sign bits differ. NaN is unequal
    // even to the same bits. 0.7f widened to double is about 0.699999988, not 0.7.
    const Case cases[] = { { 1.0, 1.0, true }, { 0.0, -0.0, false }, { nan, nan, false },
                           { 1.0, std::nextafter (1.0, 2.0), false }, { 0.7f, 0.7, false } };

    for (const auto& c : cases)
        EXPECT_EQ (GainStage::sameValue (c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F (GainStageOnParameters, ProcessingAllocatesNothingAndTakesNoLock)
{
    GainStage drive, mainOut, filterGain;
    settle (drive, ParamIDs::trim, 48000.0, 1.0f);
    settle (mainOut, ParamIDs::outvol, 96000.0, 1.0f);
    filterGain.snapTo (1.0f);
    GainStage::link (drive, mainOut, false);
    juce::AudioBuffer<double> buffer (2, 512);

    // Made after the set-up, whose buffers and vectors allocate, so the counts cover just the
    // targets, the link, the reset and the processing.
    const AudioThreadGuard guard;
    drive.setTarget (6.0f);
    mainOut.setTarget (0.6f);
    filterGain.setTarget (0.5f);
    GainStage::link (drive, mainOut, false);
    for (int block = 0; block < 8; ++block)
    {
        drive.process (buffer);
        mainOut.process (buffer);
        filterGain.process (buffer);
    }
    mainOut.requestCrossfadeReset();
    mainOut.process (buffer);

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}
