/*
 * Checks the analogue stage in two ways: its small-signal gain against a circuit computed here
 * from the record's twenty values, and its large-signal behaviour sample for sample against a
 * second stage that should reach the same state. Test records are made by patching values of the
 * shipped record; a profile must be installed before prepare, or the stage stays unprepared.
 * Processing works in place and carries state from call to call, so inputs are copied before they
 * are run, and both stages of a comparison need matching histories.
 */
#include "dsp/FilterTestSupport.h"

#include "dsp/colour/AnalogStage.h"
#include "dsp/core/BufferViews.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Complex = std::complex<double>;
using Profile = StageProfileRecord;

constexpr double pi = 3.14159265358979323846;
constexpr double turns = 400.0;
constexpr double coreArea = 0.0000282649;

std::array<double, 20> shippedValues()
{
    std::array<double, 20> values {};
    for (int k = 0; k < 20; ++k)
        values[(size_t) k] = getShippedStageProfile().value (k);
    return values;
}

// Overwrites the shipped values in list order, so a repeated index keeps its last value. Indices
// must lie in 0 to 19.
StageProfileRecord shippedWith (std::vector<std::pair<int, double>> changes)
{
    auto values = shippedValues();
    for (auto [k, v] : changes)
        values[(size_t) k] = v;
    return makeStageProfileRecord (values);
}

// The lumped circuit from the record's values alone: the source (P parallel Q) feeding the winding,
// which is the magnetising inductance, the enabled loss branches and the shunt in parallel.
// Returns 1 + Rs Y, the divider between the source voltage and the winding voltage.
Complex circuitDivider (const std::array<double, 20>& d, double frequency)
{
    const double p = (d[13] + 9.9) / 100.0, q = d[14] + 1500.0;
    // Two resistances in parallel: the heavyLoad profile gives p = (59990.1 + 9.9) / 100 = 600 and
    // q = -900 + 1500 = 600, so rs = 300. A source term of -9.9 or a load term of -1500 makes one
    // of them zero, which the stage has to refuse.
    const double rs = p * q / (p + q);
    const Complex jw { 0.0, 2.0 * pi * frequency };
    // The same as 1 / (1 / d[9] + d[2] / (turns * coreArea)): with d[2] at zero the inductance is
    // d[9] itself, and a larger d[2] lowers it.
    const double inductance = turns * coreArea / (turns * coreArea / d[9] + d[2]);

    Complex y = 1.0 / (jw * inductance);
    // A resistance of zero or below means that the branch is absent, not a short circuit. Without
    // the test, a branch with both values at zero would divide by zero.
    if (d[15] > 0.0)
        y += 1.0 / (d[15] + jw * d[16]);
    if (d[17] > 0.0)
        y += 1.0 / (d[17] + jw * d[18]);
    if (d[19] > 0.0)
        y += 1.0 / d[19];
    return 1.0 + rs * y;
}

// Calibrated to unity at 1 kHz: the expected complex small-signal gain of the whole stage.
Complex expectedGain (const std::array<double, 20>& d, double frequency)
{
    // The numerator is a magnitude, so the gain at 1 kHz has magnitude one but keeps the circuit's
    // phase shift there.
    return std::abs (circuitDivider (d, 1000.0)) / circuitDivider (d, frequency);
}

std::array<double, 20> valuesOf (const StageProfileRecord& record)
{
    std::array<double, 20> values {};
    for (int k = 0; k < 20; ++k)
        values[(size_t) k] = record.value (k);
    return values;
}

AnalogStage preparedStage (double rate, int channels = 1, const StageProfileRecord& record = getShippedStageProfile())
{
    AnalogStage stage;
    EXPECT_TRUE (stage.setProfile (record));
    stage.prepare ({ rate, 512, (juce::uint32) channels });
    return stage;
}

// Steady-state complex gain far below the hysteresis thresholds: a second of the sine first (the
// magnetising inductance's time constant is about 0.1 s), then the shared sine fit, scaled down.
Complex measureGain (AnalogStage& stage, double frequency, double rate, double amplitude = 1e-5)
{
    const auto processScaled = [&stage, amplitude] (juce::AudioBuffer<double>& buffer, int start, int length)
    {
        auto view = viewOf (buffer, 1, start, length);
        // The shared fit feeds a sine of amplitude one, so the signal is scaled down on the way in
        // and back up on the way out; the fitted weights are then the stage's gain without further
        // correction.
        view.applyGain (amplitude);
        stage.processStereo (view);
        view.applyGain (1.0 / amplitude);
    };

    const double w = FilterTestSupport::omegaOf (frequency, rate);
    juce::AudioBuffer<double> lead (1, (int) rate);
    // The phase counts up to zero at the end of the buffer: the last sample is sin(-w) and the
    // shared measurement starts with sin(0). The sine therefore runs on without a jump that would
    // disturb the slow magnetising state again.
    for (int i = 0; i < lead.getNumSamples(); ++i)
        lead.setSample (0, i, std::sin (w * (i - lead.getNumSamples())));
    FilterTestSupport::processInBlocks (processScaled, lead);

    return FilterTestSupport::measureGain (processScaled, frequency, rate, 1).front();
}

double decibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

//==============================================================================
struct RateCase
{
    double rate;
    double tolerance; // relative complex error allowed by the explicit integration at this rate
};

class AnalogStageSmallSignal : public testing::TestWithParam<RateCase>
{
};

TEST_P (AnalogStageSmallSignal, ResponseFollowsTheLumpedCircuit)
{
    const auto [rate, tolerance] = GetParam();
    auto stage = preparedStage (rate);
    const auto d = shippedValues();

    for (double f : { 5.0, 20.0, 60.0, 200.0, 1000.0, 3000.0, 10000.0, 20000.0 })
    {
        const auto expected = expectedGain (d, f);
        // One stage serves all frequencies, so it still holds the state of the previous one. The
        // one second lead and the half second of settling last about 15 time constants, which
        // leaves e^-15, about 3e-7, of it.
        const auto measured = measureGain (stage, f, rate);
        EXPECT_LT (std::abs (measured / expected - 1.0), tolerance)
            << f << " Hz: " << decibels (std::abs (measured)) << " dB, circuit " << decibels (std::abs (expected)) << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, AnalogStageSmallSignal,
                          testing::Values (RateCase { 176400.0, 6e-5 }, RateCase { 96000.0, 2e-4 }, RateCase { 44100.0, 1e-3 }),
                          [] (const auto& testInfo) { return "rate" + std::to_string ((int) testInfo.param.rate); });

//==============================================================================
struct VariantCase
{
    const char* name;
    std::vector<std::pair<int, double>> changes;
};

class AnalogStageCalibration : public testing::TestWithParam<VariantCase>
{
};

// The gains undo the circuit's loss at 1 kHz exactly; what is left is the explicit midpoint
// integration's error, of order (w h)^2: 1e-5 dB at 176.4 kHz, 2e-4 dB at 44.1 kHz. Disabled
// branches and a missing shunt leave the model, so they must leave the calibration too.
TEST_P (AnalogStageCalibration, GainAtOneKilohertzIsZeroDecibelsAtEveryRate)
{
    const auto record = shippedWith (GetParam().changes);
    for (double rate : { 44100.0, 48000.0, 96000.0, 176400.0, 192000.0 })
    {
        auto stage = preparedStage (rate, 1, record);
        EXPECT_NEAR (stage.getInputGain() * stage.getOutputGain(), std::abs (circuitDivider (valuesOf (record), 1000.0)), 1e-12);

        // The bound is about twice the expected error: at 44.1 kHz wh is 0.142, which gives 0.02 x
        // 0.0203 = 4e-4 dB against an error of about 2e-4 dB.
        const double wh = 2.0 * pi * 1000.0 / rate;
        EXPECT_NEAR (decibels (std::abs (measureGain (stage, 1000.0, rate))), 0.0, 0.02 * wh * wh) << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Profiles, AnalogStageCalibration,
    testing::Values (VariantCase { "shipped", {} },
                     VariantCase { "firstBranchOffInductanceKept", { { Profile::firstLossResistance, 0.0 } } },
                     VariantCase { "secondBranchOffInductanceKept", { { Profile::secondLossResistance, -1.0 } } },
                     VariantCase { "bothBranchesOffNoInductance",
                                   { { Profile::firstLossResistance, 0.0 }, { Profile::firstLossInductance, 0.0 },
                                     { Profile::secondLossResistance, 0.0 }, { Profile::secondLossInductance, 0.0 } } },
                     VariantCase { "noShunt", { { Profile::shuntResistance, 0.0 } } },
                     VariantCase { "heavyLoad", { { Profile::loadTerm, -900.0 }, { Profile::sourceTerm, 59990.1 } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (AnalogStage, CoreFluxPeakFollowsTheWindingVoltageAndReadsAsActivity)
{
    // The core value is the flux density: a = integral of v / (N A), so a sine of amplitude V at
    // the winding swings it by V / (N A w). A cosine starts the swing without an offset.
    const double rate = 96000.0, f = 100.0, amplitude = 1e-4;
    auto stage = preparedStage (rate);
    // 960 samples at 96 kHz, a whole number, so each block holds exactly one cycle. That lets the
    // cosine restart at i = 0 without a jump, and lets the peak of the last block stand for a
    // complete swing.
    const int period = (int) (rate / f);
    const double w = FilterTestSupport::omegaOf (f, rate);

    juce::AudioBuffer<double> block (1, period);
    for (int n = 0; n < (int) f; ++n)
    {
        for (int i = 0; i < period; ++i)
            block.setSample (0, i, amplitude * std::cos (w * i));
        stage.processStereo (block);
    }

    const double winding = amplitude * stage.getInputGain() / std::abs (circuitDivider (shippedValues(), f));
    const double expectedPeak = winding / (turns * coreArea * 2.0 * pi * f);
    EXPECT_NEAR (stage.getBlockPeak() / expectedPeak, 1.0, 1e-4);
    EXPECT_FLOAT_EQ (stage.getActivity(), (float) (stage.getBlockPeak() / 0.6069539718));
}

TEST (AnalogStage, ZerosAfterResetStayExactZerosWithStatesAtRest)
{
    auto stage = preparedStage (176400.0, 2);
    juce::AudioBuffer<double> loud (2, 2048);
    for (int i = 0; i < loud.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            loud.setSample (ch, i, 0.9 * std::sin (0.01 * i * (ch + 1)));
    // The loud run drives the two models with different signals; without it the exact zeros below
    // would say nothing about reset.
    stage.processStereo (loud);
    stage.reset();

    juce::AudioBuffer<double> zeros (2, 2048);
    zeros.clear();
    stage.processStereo (zeros);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < zeros.getNumSamples(); ++i)
            ASSERT_EQ (zeros.getSample (ch, i), 0.0);
        const auto& state = stage.getModel (ch).getState();
        EXPECT_EQ (state.a, 0.0);
        EXPECT_EQ (state.b, 0.0);
        EXPECT_EQ (state.c, 0.0);
        for (double s : state.play)
            EXPECT_EQ (s, 0.0);
    }
    EXPECT_EQ (stage.getBlockPeak(), 0.0);
}

TEST (AnalogStage, RunawayCoreSilencesThatSampleAndRestartsFromRest)
{
    const double rate = 48000.0;
    auto stage = preparedStage (rate);
    auto fresh = preparedStage (rate);

    juce::AudioBuffer<double> block (1, 400);
    for (int i = 0; i < block.getNumSamples(); ++i)
        block.setSample (0, i, 0.3 * std::sin (0.05 * i));
    juce::AudioBuffer<double> reference (block);
    block.setSample (0, 0, 1e9); // far beyond 25 x knee within one sample

    stage.processStereo (block);
    EXPECT_EQ (block.getSample (0, 0), 0.0);

    // A zero leaves a fresh stage at rest, so from sample 1 on this run shows what a restart from
    // rest must produce. Exact equality means that nothing of the spike may show, whether through
    // the core state or a remembered input.
    reference.setSample (0, 0, 0.0);
    fresh.processStereo (reference);
    for (int i = 1; i < block.getNumSamples(); ++i)
        ASSERT_EQ (block.getSample (0, i), reference.getSample (0, i)) << i;
}

//==============================================================================
// 40 Hz at 48 kHz, the right channel a little ahead.
juce::AudioBuffer<double> stereoSine (int length, double left, double right)
{
    const double w = FilterTestSupport::omegaOf (40.0, 48000.0);
    juce::AudioBuffer<double> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        buffer.setSample (0, i, left * std::sin (w * i));
        buffer.setSample (1, i, right * std::sin (w * i + 0.3));
    }
    return buffer;
}

juce::AudioBuffer<double> identicalChannels (int length, double level)
{
    auto block = stereoSine (length, level, level);
    // Equal levels are not enough: stereoSine puts the right channel 0.3 rad ahead, so the left
    // one is copied over it.
    block.copyFrom (1, 0, block, 0, 0, length);
    return block;
}

juce::AudioBuffer<double> channelCopy (const juce::AudioBuffer<double>& source, int channel)
{
    juce::AudioBuffer<double> copy (1, source.getNumSamples());
    copy.copyFrom (0, 0, source, channel, 0, source.getNumSamples());
    return copy;
}

void expectSameSamples (const juce::AudioBuffer<double>& a, int channelA, const juce::AudioBuffer<double>& b, int channelB)
{
    // The length comes from a, so b must be at least as long. A mismatch leaves this helper at the
    // first bad sample, but the calling test goes on.
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (channelA, i), b.getSample (channelB, i)) << "sample " << i;
}

TEST (AnalogStage, IdenticalChannelsShareOneComputationAndKeepBothModelsInStep)
{
    const double rate = 48000.0;
    auto stage = preparedStage (rate, 2);
    auto mono = preparedStage (rate, 1);

    // Identical channels first (computed once), then different ones: the right channel must carry
    // on exactly as a model that saw the whole right signal by itself.
    auto same = identicalChannels (3000, 0.8);
    auto different = stereoSine (3000, 0.8, 0.5);

    // Taken before the stage overwrites both blocks in place. The second block is the telling one:
    // its right channel comes out right only if model 1 also holds the state reached during the
    // first, shared block.
    auto rightAlone = channelCopy (same, 1);
    auto rightAloneNext = channelCopy (different, 1);

    stage.processStereo (same);
    stage.processStereo (different);
    mono.processStereo (rightAlone);
    mono.processStereo (rightAloneNext);

    expectSameSamples (same, 1, rightAlone, 0);
    expectSameSamples (different, 1, rightAloneNext, 0);
}

TEST (AnalogStage, MonoStageProcessesChannelZeroOnlyAndTakesTheStereoPathForMidSide)
{
    const double rate = 48000.0;
    auto reference = preparedStage (rate, 1);
    auto block = stereoSine (1000, 0.7, 0.2);
    const auto input = block;
    auto expected = channelCopy (block, 0);
    reference.processStereo (expected);

    auto stage = preparedStage (rate, 1);
    stage.processStereo (block);
    expectSameSamples (block, 0, expected, 0);
    expectSameSamples (block, 1, input, 1);

    auto monoStage = preparedStage (rate, 1);
    auto monoBlock = channelCopy (input, 0);
    // One channel has no mid or side, so the request for side must give the plain stereo result
    // and leave the topology at stereo.
    monoStage.processMidSide (monoBlock, true);
    EXPECT_EQ (monoStage.getTopology(), AnalogStage::Topology::stereo);
    expectSameSamples (monoBlock, 0, expected, 0);
}

//==============================================================================
// The stage next to a single model fed the signal that the stage's topology runs through model 0.
class AnalogStageTopology : public testing::Test
{
protected:
    static constexpr double rate = 48000.0;

    void runMidSide (juce::AudioBuffer<double>& block, bool side)
    {
        juce::AudioBuffer<double> encoded (1, block.getNumSamples());
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const double l = block.getSample (0, i), r = block.getSample (1, i);
            // Encoded before the stage runs, since it overwrites the block. For l = 0.8 and r =
            // 0.2 the mid is 0.5 and the side 0.3; the halving has to match the stage's own
            // encoding, or the exact state comparisons would fail.
            encoded.setSample (0, i, side ? (l - r) / 2.0 : (l + r) / 2.0);
        }
        stage.processMidSide (block, side);
        model.processStereo (encoded);
    }

    // Identical channels in stereo; returns what the model made of one of them.
    juce::AudioBuffer<double> runStereo (juce::AudioBuffer<double>& block)
    {
        auto expected = channelCopy (block, 0);
        stage.processStereo (block);
        model.processStereo (expected);
        return expected;
    }

    // GoogleTest builds a new fixture for each test, so both stages start freshly prepared, and no
    // state passes from one test to the next.
    AnalogStage stage = preparedStage (rate, 2);
    AnalogStage model = preparedStage (rate, 1);
};

TEST_F (AnalogStageTopology, MidToSideAndSideToMidResetBothModels)
{
    for (bool toSide : { true, false })
    {
        auto first = stereoSine (2000, 0.9, 0.4);
        stage.processMidSide (first, ! toSide);
        // Read after the first block, so that only the switch below is counted. In the second
        // round that first block continues in side, where the first round ended, and the switch
        // goes to mid.
        const int resetsBefore = stage.getTopologyResetCount();

        // The lone model gets by hand the reset that the stage must do by itself on the switch;
        // equal states afterwards show that model 0 started from rest.
        model.reset();
        auto second = stereoSine (2000, 0.6, -0.3);
        runMidSide (second, toSide);

        EXPECT_EQ (stage.getTopologyResetCount(), resetsBefore + 1);
        EXPECT_EQ (stage.getBlockPeak(), model.getBlockPeak());
        EXPECT_TRUE (stage.getModel (0).sameState (model.getModel (0)));
    }
}

TEST_F (AnalogStageTopology, MidToStereoContinuesTheMidModelOnBothChannels)
{
    auto first = stereoSine (2000, 0.9, 0.4);
    runMidSide (first, false);

    // With identical channels one expected signal serves both. The right channel is to match it by
    // taking over the state that model 0 reached in mid, not by going on from an older state of
    // its own.
    auto second = identicalChannels (2000, 0.6);
    const auto expected = runStereo (second);

    EXPECT_EQ (stage.getTopologyResetCount(), 0);
    expectSameSamples (second, 0, expected, 0);
    expectSameSamples (second, 1, expected, 0);
}

TEST_F (AnalogStageTopology, StereoToMidKeepsModelZeroAndFirstCallAfterResetChangesOnlyTheTopology)
{
    auto first = identicalChannels (2000, 0.9);
    runStereo (first);
    auto second = stereoSine (2000, 0.5, 0.1);
    runMidSide (second, false);
    EXPECT_TRUE (stage.getModel (0).sameState (model.getModel (0)));

    // Going from mid to side would otherwise count as a reset. Right after reset() the models are
    // at rest already, so the change of topology must leave the count at zero.
    stage.reset();
    auto third = stereoSine (500, 0.5, 0.1);
    stage.processMidSide (third, true);
    EXPECT_EQ (stage.getTopologyResetCount(), 0);
    EXPECT_EQ (stage.getTopology(), AnalogStage::Topology::side);
}

//==============================================================================
// Play state j may leave its threshold d0 d1^(j/23) only through creep.
double largestOvershoot (const StageProfileRecord& record)
{
    const double rate = 48000.0;
    auto stage = preparedStage (rate, 1, record);
    const auto d = valuesOf (record);

    // One sample per block, so that the play states can be read after each sample and no short
    // overshoot is missed.
    juce::AudioBuffer<double> block (1, 1);
    double largest = -1.0;
    // 4800 samples are 0.1 s, three full cycles of the 30 Hz drive.
    for (int i = 0; i < 4800; ++i)
    {
        block.setSample (0, 0, 1.5 * std::sin (2.0 * pi * 30.0 * i / rate));
        stage.processStereo (block);
        const auto& play = stage.getModel (0).getState().play;
        // The thresholds run geometrically from d[0] at j = 0 to d[0] d[1] at j = 23. A state
        // inside its threshold gives a negative difference.
        for (int j = 0; j < 24; ++j)
            largest = std::max (largest, std::abs (play[(size_t) j]) - d[0] * std::pow (d[1], j / 23.0));
    }
    return largest;
}

TEST (AnalogStage, OperatorsClipHardWithoutCreepAndOvershootWithIt)
{
    EXPECT_LE (largestOvershoot (shippedWith ({ { Profile::creepTime, 0.0 } })), 1e-15);
    EXPECT_LE (largestOvershoot (shippedWith ({ { Profile::creepTime, -1.0 } })), 1e-15);
    // The same drive with the shipped creep must go over a threshold. This also shows that the
    // signal is strong enough to reach the thresholds, so the two checks above are not met merely
    // by operators that hardly move.
    EXPECT_GT (largestOvershoot (getShippedStageProfile()), 1e-4);
}

//==============================================================================
struct RefusalCase
{
    const char* name;
    std::vector<std::pair<int, double>> changes;
    const char* mentions; // the value the reason names; null for an accepted record
};

class AnalogStageProfile : public testing::TestWithParam<RefusalCase>
{
};

TEST_P (AnalogStageProfile, RefusesValuesTheModelCannotRunWithAndKeepsThePreviousModel)
{
    const auto& c = GetParam();
    const double rate = 48000.0;
    const auto record = shippedWith (c.changes);

    auto stage = preparedStage (rate);
    auto untouched = preparedStage (rate);
    juce::String reason;
    const bool accepted = stage.setProfile (record, &reason);

    if (c.mentions == nullptr)
    {
        EXPECT_TRUE (accepted) << reason;
        return;
    }

    EXPECT_FALSE (accepted);
    EXPECT_TRUE (reason.contains (c.mentions)) << reason;

    // The engine prepares again after an install: the stage still runs the previous record.
    stage.prepare ({ rate, 512, 1 });
    EXPECT_TRUE (stage.isPrepared());
    auto block = stereoSine (3000, 0.8, 0.0);
    auto expected = channelCopy (block, 0);
    auto actual = channelCopy (block, 0);
    stage.processStereo (actual);
    untouched.processStereo (expected);
    expectSameSamples (actual, 0, expected, 0);
}

// Greater than zero, so it gets past a sign check, but its reciprocal, about 2e323, is beyond the
// largest double, about 1.8e308. The records using it must be refused with a reason that mentions
// "finite".
constexpr auto tiniest = std::numeric_limits<double>::denorm_min();

// A tag such as (d9) marks a value that is out of range by itself. The "finite" cases pass values
// that are finite alone but overflow once combined, as the largest threshold 1e300 x 1e300 does.
// The last four are accepted: a zero inductance is refused while its branch is on, but not when it
// is off.
INSTANTIATE_TEST_SUITE_P (
    Values, AnalogStageProfile,
    testing::Values (
        RefusalCase { "zeroLinearDivisor", { { Profile::linearDivisor, 0.0 } }, "(d9)" },
        RefusalCase { "negativeLinearDivisor", { { Profile::linearDivisor, -60.0 } }, "(d9)" },
        RefusalCase { "zeroKnee", { { Profile::knee, 0.0 } }, "(d10)" },
        RefusalCase { "negativeKnee", { { Profile::knee, -1.2 } }, "(d10)" },
        RefusalCase { "zeroFirstBranchInductance", { { Profile::firstLossInductance, 0.0 } }, "(d16)" },
        RefusalCase { "negativeSecondBranchInductance", { { Profile::secondLossInductance, -10.0 } }, "(d18)" },
        RefusalCase { "zeroSmallestThreshold", { { Profile::smallestThreshold, 0.0 } }, "(d0)" },
        RefusalCase { "negativeThresholdRatio", { { Profile::thresholdRatio, -2000.0 } }, "(d1)" },
        RefusalCase { "negativeWeight", { { Profile::totalWeight, -5e-4 } }, "(d2)" },
        RefusalCase { "negativeExponent", { { Profile::exponent, -6.0 } }, "(d11)" },
        RefusalCase { "zeroSourceResistance", { { Profile::sourceTerm, -9.9 } }, "(d13)" },
        RefusalCase { "zeroLoadResistance", { { Profile::loadTerm, -1500.0 } }, "(d14)" },
        RefusalCase { "denormalBranchInductance", { { Profile::firstLossInductance, tiniest } }, "finite" },
        RefusalCase { "denormalLinearDivisor", { { Profile::linearDivisor, tiniest } }, "finite" },
        RefusalCase { "overflowingLogWeight", { { Profile::firstLogWeight + 2, 800.0 } }, "finite" },
        RefusalCase { "overflowingThresholds", { { Profile::smallestThreshold, 1e300 }, { Profile::thresholdRatio, 1e300 } }, "finite" },
        RefusalCase { "branchOffWithoutInductance", { { Profile::firstLossResistance, 0.0 }, { Profile::firstLossInductance, 0.0 } }, nullptr },
        RefusalCase { "noShunt", { { Profile::shuntResistance, -1.0 } }, nullptr },
        RefusalCase { "noCreep", { { Profile::creepTime, 0.0 } }, nullptr },
        RefusalCase { "zeroExponent", { { Profile::exponent, 0.0 } }, nullptr }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (AnalogStage, WithoutAProfileTheStageStaysUnpreparedAndPassesTheSignal)
{
    AnalogStage stage;
    stage.prepare ({ 48000.0, 512, 2 });
    EXPECT_FALSE (stage.isPrepared());

    auto block = stereoSine (512, 0.5, -0.25);
    const auto input = block;
    stage.processStereo (block);
    expectSameSamples (block, 0, input, 0);
    expectSameSamples (block, 1, input, 1);
}

//==============================================================================
TEST (AnalogStage, ProcessingAllocatesNothing)
{
    auto stage = preparedStage (176400.0, 2);
    // The stage and the block are built before the guard, since their own allocations must not be
    // counted.
    auto block = stereoSine (2048, 1.0, 0.5);

    const AudioThreadGuard guard;
    // The calls go from stereo to mid, on to side, which resets the models, and back to stereo, so
    // the topology changes are checked along with the processing.
    stage.processStereo (block);
    stage.processMidSide (block, false);
    stage.processMidSide (block, true);
    stage.setTopology (AnalogStage::Topology::stereo);
    stage.reset();
    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}

TEST (AnalogStage, SubnormalInputIsFlushedAndLeavesNoSubnormalState)
{
    auto stage = preparedStage (48000.0, 2);
    const auto isSubnormal = [] (double x) { return std::fpclassify (x) == FP_SUBNORMAL; };
    // About 4.9e-318, far below the smallest normal double of 2.2e-308, so the non-zero samples of
    // the block are all subnormal.
    const auto tiny = std::numeric_limits<double>::denorm_min() * 1e6;

    auto block = stereoSine (512, tiny, -tiny);
    stage.processStereo (block);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
            ASSERT_FALSE (isSubnormal (block.getSample (ch, i)));
        const auto& state = stage.getModel (ch).getState();
        EXPECT_FALSE (isSubnormal (state.a) || isSubnormal (state.b) || isSubnormal (state.c) || isSubnormal (state.lastInput));
    }
}
} // namespace
