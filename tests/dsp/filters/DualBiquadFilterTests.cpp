/*
 * Tests DualBiquadFilter from the outside, by the gain it shows and the samples it returns.
 * Response tests apply settings, call reset() so that they hold at once, and compare measured
 * gains with analog prototypes or closed forms. Other tests skip the reset and process blocks
 * while settings change, looking for kinks in the output. The rest cover the unprepared filter,
 * channel counts other than two, the smoothing step and the decay to zero.
 */
#include "dsp/FilterTestSupport.h"

#include "dsp/filters/DualBiquadFilter.h"

#include <gtest/gtest.h>

using namespace FilterTestSupport;

namespace
{
// Q of the revision A pair: 0.707 held in single precision.
constexpr double singlePrecisionQ = 0.7070000171661377;

// Holds a filter already prepared for stereo blocks of 512. The rate is the one the filter runs
// at, oversampling included: 44.1 kHz oversampled by 4 is passed as 176400 with factor 4.
struct Prepared
{
    Prepared (FilterKind kind, double rate, int factor = 1) : filter (kind)
    {
        filter.prepare ({ rate, 512, 2 }, factor);
    }

    // The measurement runs through the live filter, so a glide still under way would distort the
    // reading. Call reset() after the last setting and before this. The result is indexed by
    // channel.
    std::vector<Complex> gainAt (double frequency, double rate)
    {
        return measureGain ([this] (auto& buffer, int start, int length) { filter.process (buffer, start, length); }, frequency, rate);
    }

    DualBiquadFilter filter;
};

// Channels get the same sine, starting at phase zero, so the signal itself begins without a jump.
juce::AudioBuffer<double> sineBuffer (double frequency, double rate, int length, int channels = 2)
{
    juce::AudioBuffer<double> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, std::sin (omegaOf (frequency, rate) * i));
    return buffer;
}
} // namespace

//==============================================================================
namespace
{
// Gain is linear, not decibels: 2.8 is about +8.9 dB and 0.1 is -20 dB. The q of the low-pass and
// high-pass rows is not read; their prototypes use singlePrecisionQ.
struct SectionCase
{
    FilterKind kind;
    double rate, frequency, gain, q; // gain and Q: bells only
    std::vector<double> probes;
    double prototypeToleranceDb;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing parameter;
// without it the case would be printed as raw bytes. It must stay in the namespace of SectionCase.
void PrintTo (const SectionCase& c, std::ostream* os)
{
    *os << "kind " << static_cast<int> (c.kind) << ", " << c.frequency << " Hz at " << c.rate << " Hz";
}
} // namespace

class DualBiquadResponse : public testing::TestWithParam<SectionCase> {};

TEST_P (DualBiquadResponse, BothChannelsFollowTheAnalogPrototype)
{
    const auto& c = GetParam();
    // Rates from 88.2 kHz up count as four times oversampled and use the normal design; lower
    // rates run with factor 1 and the low-rate design. The factor and the design flag must switch
    // at the same rate.
    Prepared p (c.kind, c.rate, c.rate < 88200.0 ? 1 : 4);
    p.filter.setLowRateDesign (c.rate < 88200.0);
    if (c.kind == FilterKind::ProportionalBell)
        p.filter.setBell (static_cast<float> (c.frequency), static_cast<float> (c.q), static_cast<float> (c.gain), 0.0f, 0.0f);
    else
        p.filter.setFrequency (static_cast<float> (c.frequency));
    p.filter.reset(); // the settings take effect at once, not through a glide

    const auto omega0 = omegaOf (c.frequency, c.rate);
    for (auto f : c.probes)
    {
        // The bell prototype takes angular frequencies, with omega0 / q as its bandwidth. Its q
        // and gain pass through float because the setters take floats; 3.095, for one, has no
        // exact float value.
        const auto expected = c.kind == FilterKind::MatchedLowPass ? analogLowPass (f, c.frequency, singlePrecisionQ)
                            : c.kind == FilterKind::MatchedHighPass ? analogHighPass (f, c.frequency, singlePrecisionQ)
                                                                     : analogBell (omegaOf (f, c.rate), omega0, omega0 / static_cast<float> (c.q), static_cast<float> (c.gain));
        for (auto measured : p.gainAt (f, c.rate))
            EXPECT_NEAR (decibels (measured), decibels (expected), c.prototypeToleranceDb) << f << " Hz";
    }
}

// Probes include the design frequency in each row, where the expected value is easy to check by
// hand: about -3 dB for the low-pass and high-pass, and the bell's own gain, such as 8.94 dB for
// 2.8.
INSTANTIATE_TEST_SUITE_P (Kinds, DualBiquadResponse, testing::Values (
    SectionCase { FilterKind::MatchedLowPass, 44100, 20000, 1, 0.707, { 1000, 10000, 15000, 20000 }, 0.25 },
    SectionCase { FilterKind::MatchedLowPass, 48000, 1000, 1, 0.707, { 100, 1000, 2000 }, 0.01 },
    SectionCase { FilterKind::MatchedLowPass, 176400, 20000, 1, 0.707, { 1000, 10000, 20000, 40000 }, 0.15 },
    SectionCase { FilterKind::MatchedLowPass, 192000, 40000, 1, 0.707, { 1000, 20000, 40000 }, 0.01 },
    SectionCase { FilterKind::MatchedHighPass, 44100, 15, 1, 0.707, { 7.5, 15, 100, 1000 }, 0.01 },
    SectionCase { FilterKind::MatchedHighPass, 96000, 500, 1, 0.707, { 100, 500, 2000 }, 0.01 },
    SectionCase { FilterKind::MatchedHighPass, 192000, 100, 1, 0.707, { 50, 100, 400 }, 0.01 },
    SectionCase { FilterKind::ProportionalBell, 44100, 1000, 2, 1, { 500, 1000, 4000 }, 0.07 },
    SectionCase { FilterKind::ProportionalBell, 48000, 133, 2.8, 3.095, { 60, 133, 300 }, 0.01 },
    SectionCase { FilterKind::ProportionalBell, 96000, 5000, 0.1, 0.85, { 1000, 5000, 10000 }, 0.25 },
    SectionCase { FilterKind::ProportionalBell, 192000, 750, 0.1, 0.85, { 300, 750, 3000 }, 0.01 }));

TEST (DualBiquadFilter, MatchedPairIsDesignedWithQ0707InSinglePrecision)
{
    Prepared p (FilterKind::MatchedHighPass, 48000);
    p.filter.setFrequency (1000.0f);
    p.filter.reset();
    // At its design frequency a second-order high-pass has a gain equal to Q. The tolerance tells
    // the two precisions apart: 0.707 as a double lies 1.7e-8 below the float value and would
    // fail.
    for (auto measured : p.gainAt (1000.0, 48000))
        EXPECT_NEAR (std::abs (measured), singlePrecisionQ, 1e-8);
}

TEST (DualBiquadFilter, FrequencyAtOrBelowZeroIsUsedAs5Hz)
{
    for (auto frequency : { 0.0f, -20.0f })
    {
        Prepared p (FilterKind::MatchedHighPass, 44100);
        p.filter.setFrequency (frequency);
        p.filter.reset();
        // The getter has to report the substituted 5 Hz, not the value that was passed in.
        EXPECT_EQ (p.filter.getFrequency(), 5.0f);
        for (auto measured : p.gainAt (5.0, 44100))
            EXPECT_NEAR (std::abs (measured), singlePrecisionQ, 1e-4);
    }
}

TEST (DualBiquadFilter, FrequencyOffsetMovesTheChannelsApart)
{
    Prepared p (FilterKind::MatchedHighPass, 48000);
    p.filter.setFrequency (200.0f);
    p.filter.setFreqOffset (0.0045f);
    p.filter.reset();

    // Each channel has |H| = Q at its own design frequency.
    const auto designFrequency0 = static_cast<double> ((1.0f + 0.0045f) * 200.0f);
    // Computed in float like the line above, then widened, because the 1e-8 tolerance leaves no
    // room for a differently rounded frequency. The channels land near 200.9 Hz and 199.1 Hz.
    const auto designFrequency1 = static_cast<double> ((1.0f - 0.0045f) * 200.0f);
    EXPECT_NEAR (std::abs (p.gainAt (designFrequency0, 48000)[0]), singlePrecisionQ, 1e-8);
    EXPECT_NEAR (std::abs (p.gainAt (designFrequency1, 48000)[1]), singlePrecisionQ, 1e-8);
    // Guards against an offset that is ignored: around the corner the gain changes about in
    // proportion to frequency, so 0.45 % shifts it by roughly 0.003, well over the limit.
    EXPECT_GT (std::abs (std::abs (p.gainAt (200.0, 48000)[0]) - singlePrecisionQ), 1e-3);
}

TEST (DualBiquadFilter, BellGainOffsetsScaleEachChannelsPeak)
{
    Prepared p (FilterKind::ProportionalBell, 48000);
    p.filter.setBell (1000.0f, 2.0f, 1.6f, 0.1f, -0.1f);
    p.filter.reset();
    const auto gains = p.gainAt (1000.0, 48000);
    // An offset is added to one and the sum multiplies the gain: 1.1 * 1.6 = 1.76 on the first
    // channel, 0.9 * 1.6 = 1.44 on the second.
    EXPECT_NEAR (std::abs (gains[0]), static_cast<double> (1.1f * 1.6f), 1e-6);
    EXPECT_NEAR (std::abs (gains[1]), static_cast<double> (0.9f * 1.6f), 1e-6);
}

// Mind the argument order: setBell() takes Q before gain, while the single setters here run gain
// before Q. Neither filter is reset, so the samples must match exactly from the first one on,
// whichever way the settings arrived.
TEST (DualBiquadFilter, BellSettersInOneCallEqualTheSingleSetters)
{
    Prepared single (FilterKind::ProportionalBell, 96000, 2), combined (FilterKind::ProportionalBell, 96000, 2);
    single.filter.setFrequency (3000.0f);
    single.filter.setGain (0.4f);
    single.filter.setQ (1.7f);
    single.filter.setGainOffsets (0.01f, -0.02f);
    combined.filter.setBell (3000.0f, 1.7f, 0.4f, 0.01f, -0.02f);

    auto a = bufferOf ({ whiteNoise (4096, 1), whiteNoise (4096, 2) });
    auto b = a;
    single.filter.process (a);
    combined.filter.process (b);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (channelOf (a, c), channelOf (b, c));
}

TEST (DualBiquadFilter, BellDesignsNothingBeforeItsFirstPreparation)
{
    DualBiquadFilter bell (FilterKind::ProportionalBell);
    bell.setBell (1000.0f, 1.0f, 2.5f, 0.0f, 0.0f);
    auto buffer = bufferOf ({ whiteNoise (256, 7), whiteNoise (256, 8) });
    const auto input = buffer;
    // With no sample rate known there is nothing to design from, so the buffer must come back
    // unchanged, bit for bit, despite the 2.5 gain.
    bell.process (buffer);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (channelOf (buffer, c), channelOf (input, c));
}

TEST (DualBiquadFilter, SmoothingRateIsTheRateOverTheSquaredOversamplingFactor)
{
    Prepared factor4 (FilterKind::MatchedLowPass, 176400, 4);
    // 176400 / 4^2 = 11025 Hz, a quarter of 44100, so the step is a quarter of 0.001. The
    // tolerance absorbs the float rounding of 0.001, about 1.2e-11 here.
    EXPECT_NEAR (factor4.filter.getSmoothingStep(), 0.00025, 1e-10);

    Prepared factor1 (FilterKind::MatchedLowPass, 48000, 1);
    EXPECT_DOUBLE_EQ (factor1.filter.getSmoothingStep(), 0.0010000000474974513 * 48000.0 / 44100.0);
}

TEST (DualBiquadFilter, ProcessesOnlyTheFirstTwoChannelsAndLeavesAMissingSecondChannelsStateAlone)
{
    const auto noise0 = whiteNoise (2048, 11), noise1 = whiteNoise (2048, 12);
    // Returns samples 0 to 1023, or 1024 to 2047 when second is true, so the input must hold at
    // least 2048.
    const auto half = [] (const std::vector<double>& v, bool second) { return std::vector<double> (v.begin() + (second ? 1024 : 0), v.begin() + (second ? 2048 : 1024)); };

    // Reference: stereo throughout.
    Prepared reference (FilterKind::MatchedLowPass, 48000);
    reference.filter.setFrequency (3000.0f);
    reference.filter.reset();
    auto whole = bufferOf ({ noise0, noise1 });
    reference.filter.process (whole);

    // The same, with a mono run between the two stereo halves and a third channel.
    Prepared p (FilterKind::MatchedLowPass, 48000);
    p.filter.setFrequency (3000.0f);
    p.filter.reset();
    auto first = bufferOf ({ half (noise0, false), half (noise1, false), half (noise0, false) });
    p.filter.process (first);
    EXPECT_EQ (channelOf (first, 2), half (noise0, false));

    // This run moves the first channel's state away from the reference, which is why only the
    // second channel is compared afterwards. That one must resume as if the mono run had not
    // happened.
    auto mono = bufferOf ({ whiteNoise (300, 13) });
    p.filter.process (mono);

    auto second = bufferOf ({ half (noise0, true), half (noise1, true) });
    p.filter.process (second);
    const auto expectedSecondChannel = half (channelOf (whole, 1), true);
    const auto actualSecondChannel = channelOf (second, 1);
    for (size_t i = 0; i < expectedSecondChannel.size(); ++i)
        ASSERT_NEAR (actualSecondChannel[i], expectedSecondChannel[i], 1e-15) << i;
}

TEST (DualBiquadFilter, AbruptSettingChangesGlideWithoutClicks)
{
    constexpr double rate = 48000.0, tone = 1000.0;

    // maxGain is the larger linear gain of the two settings. It scales the permitted kink, since a
    // bell at 2.8 also enlarges the tone's own curvature.
    struct Case
    {
        FilterKind kind;
        float settingA, settingB;
        double maxGain;
    };

    for (const auto& c : { Case { FilterKind::MatchedLowPass, 20000.0f, 200.0f, 1.0 },
                           Case { FilterKind::MatchedHighPass, 15.0f, 500.0f, 1.0 },
                           Case { FilterKind::ProportionalBell, 0.1f, 2.8f, 2.8 } })
    {
        Prepared p (c.kind, rate);
        const auto apply = [&] (float setting)
        {
            // The bell moves its centre and its gain together: 200 Hz at -20 dB, 3 kHz at +8.9 dB.
            if (c.kind == FilterKind::ProportionalBell)
                p.filter.setBell (setting < 1.0f ? 200.0f : 3000.0f, 0.85f, setting, 0.0f, 0.0f);
            else
                p.filter.setFrequency (setting);
        };

        apply (c.settingA);
        // One second of tone gives 100 pieces of 480 samples. The first piece repeats settingA, so
        // 99 real changes follow, each arriving long before the previous glide could have settled.
        auto buffer = sineBuffer (tone, rate, 48000);
        // Jump between the two settings every 10 ms, each jump landing inside a block.
        for (int start = 0, block = 0; start < buffer.getNumSamples(); start += 480, ++block)
        {
            apply (block % 2 == 0 ? c.settingA : c.settingB);
            p.filter.process (buffer, start, 480);
        }

        EXPECT_LT (largestKink (buffer, 0), clickFreeBound (tone, rate, c.maxGain)) << static_cast<int> (c.kind);
    }
}

// Low corners and a narrow bell ring for a long time after a single impulse. A plain recursive
// decay would sink through the subnormal range, which is slow on many processors, so the output
// must jump to exact zero before it gets there.
TEST (DualBiquadFilter, DecayReachesExactZeroWithoutDenormals)
{
    for (auto kind : { FilterKind::MatchedLowPass, FilterKind::MatchedHighPass, FilterKind::ProportionalBell })
    {
        Prepared p (kind, 44100);
        if (kind == FilterKind::ProportionalBell)
            p.filter.setBell (60.0f, 8.0f, 2.8f, 0.0f, 0.0f);
        else
            p.filter.setFrequency (30.0f);
        juce::AudioBuffer<double> buffer (2, 512);
        buffer.clear();
        buffer.setSample (0, 0, 1.0);
        buffer.setSample (1, 0, 1.0);

        bool silent = false;
        // The loop stops at the first block that is zero throughout the first channel, and gives
        // up after 2000 blocks, about 23 s at 44.1 kHz.
        for (int block = 0; block < 2000 && ! silent; ++block)
        {
            p.filter.process (buffer);
            silent = true;
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                ASSERT_NE (std::fpclassify (buffer.getSample (0, i)), FP_SUBNORMAL);
                silent = silent && buffer.getSample (0, i) == 0.0;
            }
            // Processing is in place, so without this the filter's output would be fed back as its
            // next input.
            buffer.clear();
        }
        EXPECT_TRUE (silent) << static_cast<int> (kind);
    }
}

TEST (DualBiquadFilter, LowPassAtTheTopOfItsRangeWithoutOversamplingDoesNotBoost)
{
    for (auto rate : { 88200.0, 96000.0 })
    {
        Prepared p (FilterKind::MatchedLowPass, rate);
        p.filter.setLowRateDesign (false);
        p.filter.setFrequency (40000.0f);
        p.filter.reset();

        // The sweep stays just below Nyquist: up to 42 kHz at a rate of 88.2 kHz and up to 46 kHz
        // at 96 kHz. The 0.05 dB leaves room for rounding and slight ripple, not for a resonance.
        for (double f = 2000.0; f < 0.49 * rate; f += 2000.0)
            EXPECT_LT (decibels (p.gainAt (f, rate)[0]), 0.05) << f << " Hz at " << rate;
        EXPECT_NEAR (decibels (p.gainAt (40000.0, rate)[0]), -3.0, 0.25);
    }
}

// Without offsets the second channel shares the first channel's design; it must leave the design
// it ran with offsets behind.
TEST (DualBiquadFilter, BellChannelsRejoinOneDesignWhenTheGainOffsetsReturnToZero)
{
    Prepared p (FilterKind::ProportionalBell, 48000);
    p.filter.setBell (1000.0f, 2.0f, 1.6f, 0.1f, -0.1f);
    p.filter.setBell (1000.0f, 2.0f, 1.6f, 0.0f, 0.0f);
    p.filter.reset();
    const auto gains = p.gainAt (1000.0, 48000);
    // A channel still on its earlier design would read 1.76 or 1.44 instead of 1.6.
    EXPECT_NEAR (std::abs (gains[0]), static_cast<double> (1.6f), 1e-6);
    EXPECT_NEAR (std::abs (gains[1]), static_cast<double> (1.6f), 1e-6);
}
