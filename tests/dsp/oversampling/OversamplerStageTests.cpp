/*
 * Runs impulses, constants and noise through an OversamplerStage and reads its latency, padding,
 * priming and reset behaviour from what comes out. preparedStage builds a stage for one
 * combination of settings, and runUpAndDown then replaces a buffer with its own round trip, mostly
 * with nothing done at the high rate. Impulses show where the signal lands, constants show
 * start-up transients, and noise shows whether samples pass unchanged. The stage carries state
 * from block to block, so a test that starts a second signal calls reset in between.
 */
#include "dsp/FilterTestSupport.h"

#include "dsp/oversampling/LatencyDelay.h"
#include "dsp/oversampling/OversamplerStage.h"
#include "support/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct StageSettings
{
    double rate;
    int mode;
    // Turns off the extra delay that otherwise brings mode 1 up to the latency of mode 0.
    bool noPad;
};

// The rate is cast to int because a decimal point is not allowed in a GoogleTest name: { 96000.0,
// 1, true } becomes rate96000_mode1_noPad. Failure messages use the same text.
std::string nameOf (const StageSettings& s)
{
    return "rate" + std::to_string ((int) s.rate) + "_mode" + std::to_string (s.mode) + (s.noPad ? "_noPad" : "_padded");
}

std::string testNameOf (const testing::TestParamInfo<StageSettings>& test)
{
    return nameOf (test.param);
}

// 5 rates, 3 modes and both padding choices make 30 settings.
std::vector<StageSettings> everySetting()
{
    std::vector<StageSettings> settings;
    for (auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (int mode = 0; mode < 3; ++mode)
            for (auto noPad : { false, true })
                settings.push_back ({ rate, mode, noPad });
    return settings;
}

// Also the largest entry in blockSizes below; a larger block would exceed what prepare was told.
constexpr int stagePreparedBlock = 100;
// Far enough in that the signal starts with silence: priming takes its level from the first
// sample, which is then 0 and adds nothing to the response.
constexpr int impulseAt = 400;

// Uneven blocks no larger than the prepared size, so ring positions wrap at every offset.
void runUpAndDown (OversamplerStage& stage, juce::AudioBuffer<double>& buffer)
{
    // One round covers 202 samples, and the last block is cut to what is left of the buffer.
    static constexpr int blockSizes[] { stagePreparedBlock, 37, 1, 64 };
    juce::dsp::AudioBlock<double> whole (buffer);

    for (int start = 0, i = 0; start < buffer.getNumSamples(); ++i)
    {
        const auto length = std::min (blockSizes[i % 4], buffer.getNumSamples() - start);
        auto block = whole.getSubBlock ((size_t) start, (size_t) length);
        // The high-rate block is ignored here, so only the stage's own filters and delay act on
        // the signal; downsample writes the result back over the input.
        stage.upsample (block);
        stage.downsample (block);
        start += length;
    }
}

// Priming stays at its default, so a test that wants it off has to say so before the first block.
OversamplerStage preparedStage (const StageSettings& s, int numChannels = 2)
{
    OversamplerStage stage;
    stage.prepare (s.rate, stagePreparedBlock, numChannels, s.mode, s.noPad);
    return stage;
}

// One channel per level, so the list also sets the channel count.
juce::AudioBuffer<double> constantSignal (int length, std::vector<double> levels)
{
    juce::AudioBuffer<double> buffer ((int) levels.size(), length);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), levels[(size_t) ch], length);
    return buffer;
}

juce::AudioBuffer<double> noise (int numChannels, int length)
{
    std::vector<std::vector<double>> channels;
    // Different seeds keep the channels distinct, which lets identical notice a swap.
    for (int ch = 0; ch < numChannels; ++ch)
        channels.push_back (FilterTestSupport::whiteNoise (length, 19u + (unsigned) ch));
    return FilterTestSupport::bufferOf (channels);
}

// length must be greater than impulseAt. Unequal heights of opposite sign tell the channels apart,
// while peakIndex and centreOfGravity give the same position for both.
juce::AudioBuffer<double> impulse (int length)
{
    juce::AudioBuffer<double> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, impulseAt, 1.0);
    buffer.setSample (1, impulseAt, -0.5);
    return buffer;
}

// Compares magnitudes, so a negative impulse counts too. The first of several equal peaks wins,
// and a silent channel gives 0.
int peakIndex (const juce::AudioBuffer<double>& buffer, int channel)
{
    const auto* samples = buffer.getReadPointer (channel);
    int peak = 0;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (samples[i]) > std::abs (samples[peak]))
            peak = i;
    return peak;
}

// The delay of a linear-phase response, as the centre of gravity of its impulse response: an
// integer only when the response is symmetric about a whole sample.
double centreOfGravity (const juce::AudioBuffer<double>& buffer, int channel)
{
    // Samples 0.25, 0.5, 0.25 at 10, 11, 12 give (2.5 + 5.5 + 3) / 1 = 11. Dividing by the sum
    // cancels gain and sign, but the sum must not be zero.
    double weighted = 0.0, total = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        weighted += i * buffer.getSample (channel, i);
        total += buffer.getSample (channel, i);
    }
    return weighted / total;
}

// Relative to the level. The filters' passband ripple moves a constant by about 2e-4 of itself;
// a start-up transient moves the first samples by up to the whole level.
double largestDeviation (const juce::AudioBuffer<double>& buffer, int channel, double level)
{
    // level must not be zero; its sign cancels, so -0.24 against -0.25 gives 0.96 - 1, a deviation
    // of 0.04.
    double largest = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        largest = std::max (largest, std::abs (buffer.getSample (channel, i) / level - 1.0));
    return largest;
}

// Exact comparison over the size of a; b must have at least as many channels and samples.
bool identical (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}
} // namespace

TEST (OversamplerStageFactor, FollowsTheRateAndTheEcoMode)
{
    struct Case { double rate; int mode; int factor; };
    // The upper limit includes 96000: 96000.0 still gets 2 in mode 0, 96000.1 gets 1. Mode 1
    // halves the factor of mode 0 but never goes below 1, mode 2 gives 1 at each rate listed, and
    // the unknown modes 7 and -1 behave like mode 0.
    const Case cases[] {
        { 44100.0, 0, 4 }, { 48000.0, 0, 4 }, { 44100.0, 1, 2 }, { 48000.0, 1, 2 },
        { 88200.0, 0, 2 }, { 96000.0, 0, 2 }, { 88200.0, 1, 1 }, { 96000.0, 1, 1 },
        { 96000.1, 0, 1 }, { 176400.0, 0, 1 }, { 176400.0, 1, 1 }, { 192000.0, 0, 1 },
        { 44100.0, 2, 1 }, { 96000.0, 2, 1 }, { 192000.0, 2, 1 },
        { 44100.0, 7, 4 }, { 96000.0, -1, 2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OversamplerStage::factorFor (c.rate, c.mode), c.factor) << c.rate << " Hz, mode " << c.mode;
}

class OversamplerStageLatency : public testing::TestWithParam<StageSettings> {};

TEST_P (OversamplerStageLatency, ImpulseComesOutWholeAtTheReportedLatency)
{
    auto stage = preparedStage (GetParam());
    // Long enough for the whole response to come out, since a tail cut off would shift the centre
    // of gravity.
    auto buffer = impulse (4096);
    runUpAndDown (stage, buffer);

    const auto latency = stage.getLatency();
    // The static function must agree with the prepared stage, so the latency can be asked for
    // without building one.
    EXPECT_EQ (OversamplerStage::latencyFor (GetParam().rate, GetParam().mode, GetParam().noPad), latency);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (peakIndex (buffer, ch) - impulseAt, latency) << "channel " << ch;
        // A peak index is always whole and would hide a fractional delay; half a sample too much
        // would move this centre by 0.5.
        EXPECT_NEAR (centreOfGravity (buffer, ch) - impulseAt, latency, 1e-6) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (EveryRateAndEcoMode, OversamplerStageLatency, testing::ValuesIn (everySetting()), testNameOf);

// A plain TEST keeps the bare suite name, while the parameterised tests above get the
// instantiation's prefix, so the two can share it.
TEST (OversamplerStageLatency, PaddedEcoModeOneReportsTheFullModesLatency)
{
    for (auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        const auto full = OversamplerStage::latencyFor (rate, 0, false);
        const auto halfUnpadded = OversamplerStage::latencyFor (rate, 1, true);

        EXPECT_EQ (OversamplerStage::latencyFor (rate, 1, false), full) << rate;
        EXPECT_EQ (OversamplerStage::latencyFor (rate, 0, true), full) << rate;
        EXPECT_EQ (OversamplerStage::latencyFor (rate, 2, false), 0) << rate;
        EXPECT_EQ (OversamplerStage::latencyFor (rate, 2, true), 0) << rate;

        // Below 88200 mode 1 still oversamples by 2 and has a shorter latency of its own; from
        // there on its factor is 1 and, without padding, nothing delays the signal.
        if (rate < 88200.0)
            EXPECT_TRUE (halfUnpadded > 0 && halfUnpadded < full) << rate;
        else
            EXPECT_EQ (halfUnpadded, 0) << rate;

        // Above 96000 mode 0 does not oversample either, so there is no latency for padding to
        // match.
        if (rate > 96000.0)
            EXPECT_EQ (full, 0) << rate;
        else
            EXPECT_GT (full, 0) << rate;
    }
}

TEST (OversamplerStagePassThrough, FactorOneLeavesTheAudioUntouchedWithNoLatency)
{
    // Four ways to reach factor 1 without a delay: mode 2, mode 1 with padding off, and a rate
    // above 96000 in modes 0 and 1, where padding is on but has nothing to match.
    for (const StageSettings& s : { StageSettings { 44100.0, 2, false }, StageSettings { 96000.0, 1, true },
                                    StageSettings { 192000.0, 0, false }, StageSettings { 192000.0, 1, false } })
    {
        auto stage = preparedStage (s);
        const auto input = noise (2, 1000);
        auto output = input;
        juce::dsp::AudioBlock<double> block (output);

        // Equal pointers show that the caller's own memory is handed back, not a copy.
        EXPECT_EQ (stage.upsample (block).getChannelPointer (1), output.getWritePointer (1)) << nameOf (s);
        runUpAndDown (stage, output);

        EXPECT_EQ (stage.getLatency(), 0) << nameOf (s);
        EXPECT_TRUE (identical (output, input)) << nameOf (s);
    }
}

TEST (OversamplerStagePassThrough, PaddingWithoutOversamplingIsAnExactDelayStartingAtTheFirstSample)
{
    // Mode 1 at 96000 has factor 1 but must report the latency of mode 0, so the padding delay is
    // all that acts on the signal.
    auto stage = preparedStage ({ 96000.0, 1, false });
    const auto delay = OversamplerStage::latencyFor (96000.0, 0, false);
    ASSERT_EQ (stage.getFactor(), 1);
    ASSERT_EQ (stage.getLatency(), delay);

    const auto input = noise (2, 1000);
    auto output = input;
    runUpAndDown (stage, output);

    // Priming fills the delay with the first input sample, so outputs 0 to delay all equal input 0
    // and output delay + 1 equals input 1. Without it the start would be zeros.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, std::max (0, i - delay))) << "channel " << ch << ", sample " << i;
}

class OversamplerStagePriming : public testing::TestWithParam<StageSettings> {};

TEST_P (OversamplerStagePriming, ConstantInputComesOutAtItsLevelFromTheFirstSample)
{
    auto stage = preparedStage (GetParam());
    // A different level in each channel, so priming both from one channel would fail.
    auto buffer = constantSignal (2000, { 0.5, -0.25 });
    runUpAndDown (stage, buffer);

    // The limit sits between the ripple of about 2e-4 and a start-up transient, which can reach 1.
    EXPECT_LT (largestDeviation (buffer, 0, 0.5), 1e-3);
    EXPECT_LT (largestDeviation (buffer, 1, -0.25), 1e-3);
}

TEST_P (OversamplerStagePriming, ResetPrimesAgainForTheNextSignal)
{
    auto stage = preparedStage (GetParam());
    // Noise leaves the filters and the delay full of values unrelated to the constants that
    // follow.
    auto before = noise (2, 700);
    runUpAndDown (stage, before);

    // Has to arm priming again as well as clear: with cleared state alone, the next constant would
    // fade in from zero.
    stage.reset();
    auto after = constantSignal (1000, { -0.75, 0.125 });
    runUpAndDown (stage, after);

    EXPECT_LT (largestDeviation (after, 0, -0.75), 1e-3);
    EXPECT_LT (largestDeviation (after, 1, 0.125), 1e-3);
}

TEST_P (OversamplerStagePriming, AnEmptyFirstBlockLeavesThePrimingToTheNextOne)
{
    auto stage = preparedStage (GetParam());
    auto buffer = constantSignal (1000, { 0.5, -0.25 });
    // A block without samples has no level to prime from. If it used up the priming all the same,
    // the constant after it would start with a transient.
    auto empty = juce::dsp::AudioBlock<double> (buffer).getSubBlock (0, 0);
    stage.upsample (empty);
    stage.downsample (empty);
    runUpAndDown (stage, buffer);

    EXPECT_LT (largestDeviation (buffer, 0, 0.5), 1e-3);
    EXPECT_LT (largestDeviation (buffer, 1, -0.25), 1e-3);
}

// Each of these settings has filters, a padding delay or both. A stage with neither holds no
// history, so there would be nothing to prime.
INSTANTIATE_TEST_SUITE_P (OversampledOrPadded, OversamplerStagePriming,
                          testing::Values (StageSettings { 44100.0, 0, false }, StageSettings { 48000.0, 1, false },
                                           StageSettings { 48000.0, 1, true }, StageSettings { 96000.0, 0, false },
                                           StageSettings { 96000.0, 1, false }),
                          testNameOf);

TEST (OversamplerStagePriming, WithoutPrimingAConstantFadesInFromSilence)
{
    auto stage = preparedStage ({ 44100.0, 0, false });
    // Comes after prepare and before the first block, which is where priming would take place.
    stage.setPrimingEnabled (false);
    auto buffer = constantSignal (2000, { 0.5, 0.5 });
    runUpAndDown (stage, buffer);

    // The history is silence, so the first output is close to 0; by the last of the 2000 samples
    // the filters have settled to within 5e-4 of 0.5.
    EXPECT_NEAR (buffer.getSample (0, 0), 0.0, 0.01);
    EXPECT_NEAR (buffer.getSample (0, buffer.getNumSamples() - 1), 0.5, 5e-4);
}

TEST (OversamplerStageReset, ForgetsTheSignalBeforeIt)
{
    for (const StageSettings& s : { StageSettings { 44100.0, 0, false }, StageSettings { 44100.0, 1, false },
                                    StageSettings { 96000.0, 1, false } })
    {
        auto stage = preparedStage (s);
        // The input stops four samples after the impulse, while its response is still on the way
        // out of the stage.
        auto tail = impulse (impulseAt + 5);
        runUpAndDown (stage, tail);

        stage.reset();
        juce::AudioBuffer<double> silence (2, 1000);
        silence.clear();
        runUpAndDown (stage, silence);

        // Compared with exactly 0, as even a tiny remainder would come from the old impulse;
        // priming from a silent first sample adds nothing.
        EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0) << nameOf (s);
    }
}

TEST (OversamplerStageLatency, DryPathDelayedByTheLatencyLinesUpWithTheOversampledPath)
{
    const StageSettings s { 48000.0, 1, false };
    auto stage = preparedStage (s);
    LatencyDelay dryDelay (500);
    dryDelay.prepare (s.rate, stagePreparedBlock, 2);
    // No channel is given, so the delay applies to both. It is set after prepare, from the latency
    // the stage itself reports.
    dryDelay.setDelay (stage.getLatency());

    auto processed = impulse (2048);
    // Copied before runUpAndDown overwrites processed, so both paths start from the same impulse.
    auto dry = processed;
    runUpAndDown (stage, processed);
    dryDelay.process (dry);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (peakIndex (dry, ch), peakIndex (processed, ch)) << "channel " << ch;
}

TEST (OversamplerStageRealtime, BlocksOfThePreparedSizeAllocateNothing)
{
    // These cover factor 4, factor 2 with padding, padding alone, and plain pass-through.
    for (const StageSettings& s : { StageSettings { 44100.0, 0, false }, StageSettings { 48000.0, 1, false },
                                    StageSettings { 96000.0, 1, false }, StageSettings { 44100.0, 2, false } })
    {
        for (int numChannels : { 1, 2 })
        {
            OversamplerStage stage;
            stage.prepare (s.rate, 512, numChannels, s.mode, s.noPad);
            auto buffer = noise (numChannels, 512);
            juce::dsp::AudioBlock<double> block (buffer);

            // Created once the stage and the noise exist, so that their set-up is not counted.
            AudioThreadGuard guard;
            // The first round includes priming, the later ones run from carried state; neither may
            // allocate or lock.
            for (int repeat = 0; repeat < 3; ++repeat)
            {
                auto oversampled = stage.upsample (block);
                oversampled.multiplyBy (0.5);
                stage.downsample (block);
            }

            EXPECT_EQ (guard.allocations(), 0u) << nameOf (s) << ", " << numChannels << " channels";
            EXPECT_EQ (guard.locks(), 0u) << nameOf (s) << ", " << numChannels << " channels";
        }
    }
}
