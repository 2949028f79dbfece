/*
 * Runs audio through the state variable low-pass and high-pass sections. Noise output is compared
 * with a reference filter built from the matched designs, so these tests check the realisation,
 * and sine measurements check the resulting shelves against the analog ones. Further tests cover
 * state handling: split blocks, missing channels, automation at every sample, decay to zero and
 * values that are not finite. Sections are set up in one order throughout: the low-rate choice
 * where it is needed, then prepare, then frequency, gains or offset.
 */
#include "dsp/FilterTestSupport.h"

#include "dsp/filters/SvfHighPass.h"
#include "dsp/filters/SvfLowPass.h"

#include <gtest/gtest.h>

#include <limits>

using namespace FilterTestSupport;
using namespace MatchedDesigns;

namespace
{
constexpr int noiseLength = 20000;

// Runs stereo noise through a section in uneven blocks and compares each channel with the
// long-double realisation of that channel's transfer function.
template <typename Section, typename ReferenceFor>
void expectChannelsMatchReferences (Section& section, ReferenceFor&& referenceFor, unsigned seed)
{
    // Each channel gets its own noise, so swapped or mixed channels would show up as a large
    // difference.
    const auto input = bufferOf ({ whiteNoise (noiseLength, seed), whiteNoise (noiseLength, seed + 1) });
    auto output = input;
    // The output buffer is processed in place while input stays untouched for the reference. The
    // reference filters the whole length in one run, so state lost at a block border would be
    // seen.
    processInBlocks ([&section] (auto& b, int start, int length) { section.process (b, start, length); }, output, 333);

    for (int c = 0; c < 2; ++c)
        EXPECT_LT (largestDifference (channelOf (output, c), filterReference (referenceFor (c), channelOf (input, c))), 1e-12) << "channel " << c;
}

// The offset moves the two channels in opposite directions: 1000 Hz with 0.005 gives 1005 Hz on
// channel 0 and 995 Hz on channel 1.
double designFrequencyOf (int channel, double frequency, double offset)
{
    return frequency * (channel == 0 ? 1.0 + offset : 1.0 - offset);
}

// Sends one impulse into each channel, then feeds silence until a whole block comes out as exact
// zeros. A subnormal output sample fails at once, and so does a tail that outlasts the 2000
// blocks, about 23 seconds at 44100 Hz.
template <typename Section>
bool decaysToExactZeroWithoutDenormals (Section& section)
{
    juce::AudioBuffer<double> buffer (2, 512);
    buffer.clear();
    buffer.setSample (0, 0, 1.0);
    buffer.setSample (1, 0, 1.0);

    for (int block = 0; block < 2000; ++block)
    {
        section.process (buffer, 0, buffer.getNumSamples());
        bool silent = true;
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (std::fpclassify (buffer.getSample (c, i)) == FP_SUBNORMAL)
                    return false;
                silent = silent && buffer.getSample (c, i) == 0.0;
            }
        }
        // Block 0 carries the impulse, so it cannot count as the end of the decay.
        if (silent && block > 0)
            return true;
        // The section has written its output into this buffer. Without clearing, that output would
        // be fed back in as the next input.
        buffer.clear();
    }
    return false;
}

struct EquivalenceCase
{
    double rate, frequency, offset;
};

void PrintTo (const EquivalenceCase& c, std::ostream* os)
{
    *os << c.frequency << " Hz, offset " << c.offset << " at " << c.rate << " Hz";
}

std::vector<EquivalenceCase> equivalenceCases (std::initializer_list<double> frequencies)
{
    std::vector<EquivalenceCase> cases;
    // Crosses rates, frequencies and offsets, so four frequencies give eight cases for each rate.
    // An offset of 0 gives both channels the same cutoff, 0.005 two different ones.
    for (auto rate : testRates)
        for (auto f : frequencies)
            for (auto offset : { 0.0, 0.005 })
                cases.push_back ({ rate, f, offset });
    return cases;
}
} // namespace

//==============================================================================
class SvfLowPassEquivalence : public testing::TestWithParam<EquivalenceCase> {};

TEST_P (SvfLowPassEquivalence, MatchesItsBiquadOnNoiseInBothChannels)
{
    const auto& param = GetParam();
    const double rate = param.rate, f0 = param.frequency, offset = param.offset;
    // Both flags run at each rate, whatever rate the design is usually chosen for. The reference
    // below receives the same flag and so follows the same choice of fit, which leaves the
    // realisation as the thing compared.
    for (auto lowRate : { false, true })
    {
        SvfLowPass section;
        // Set before prepare, as in the other tests that use this flag.
        section.setLowRateDesign (lowRate);
        section.prepare ({ rate, 512, 2 });
        section.setFrequency (f0);
        section.setOffset (offset);
        SCOPED_TRACE (lowRate ? "two-point" : "one-point");
        expectChannelsMatchReferences (section, [&] (int c)
        {
            // The cutoff is worked out per channel, since with an offset the two channels run
            // different designs.
            return fromBiquad (designLowPass (rate, designFrequencyOf (c, f0, offset), butterworthQ, lowRate));
        }, 21);
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, SvfLowPassEquivalence, testing::ValuesIn (equivalenceCases ({ 40.0, 1000.0, 12000.0, 20000.0 })));

class SvfHighPassEquivalence : public testing::TestWithParam<EquivalenceCase> {};

TEST_P (SvfHighPassEquivalence, MatchesItsBiquadOnNoiseWithAndWithoutTilt)
{
    const auto& param = GetParam();
    const double rate = param.rate, f0 = param.frequency, offset = param.offset;
    for (auto tilt : { false, true })
    {
        // The tilt is fixed when the section is constructed, so each setting needs a section of
        // its own.
        SvfHighPass section (tilt);
        section.prepare ({ rate, 512, 2 });
        section.setFrequency (f0);
        section.setOffset (offset);
        SCOPED_TRACE (tilt ? "tilt" : "plain");
        expectChannelsMatchReferences (section, [&] (int c) { return highPassFunction (rate, designFrequencyOf (c, f0, offset), butterworthQ, tilt); }, 31);
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, SvfHighPassEquivalence, testing::ValuesIn (equivalenceCases ({ 15.0, 150.0, 750.0, 5000.0, 16000.0 })));

TEST (SvfHighPassShelfBand, MatchesTheBandTransferFunctionOnNoise)
{
    for (auto rate : testRates)
    {
        for (const auto& band : { std::pair { 150.0, 1.9953 }, { 750.0, -0.5 * 0.1122 }, { 5000.0, 0.5 }, { 16000.0, 1.9953 } })
        {
            SvfHighPass section (true);
            // Tilt together with the low-rate design selects the shelf band, whose shape depends
            // on the added gain. The section outputs the band alone; adding it to the input is
            // left to the caller.
            section.setLowRateDesign (true);
            section.prepare ({ rate, 512, 2 });
            // Plain variables are used because a lambda cannot capture structured bindings before
            // C++20.
            const double f0 = band.first, gain = band.second;
            section.setFrequencyAndDesignGains (f0, gain, gain);
            SCOPED_TRACE (testing::Message() << f0 << " Hz at " << rate);
            // Both channels have the same gain and no offset, so the reference does not depend on
            // the channel.
            expectChannelsMatchReferences (section, [&] (int) { return shelfBandFunction (rate, f0, butterworthQ, gain); }, 41);
        }
    }
}

TEST (SvfHighPassShelfBand, EqualGainsShareOneDesignAndAnotherGainGivesChannel1ItsOwn)
{
    SvfHighPass section (true);
    section.setLowRateDesign (true);
    section.prepare ({ 44100, 512, 2 });
    section.setFrequencyAndDesignGains (5000.0, 1.2, 1.2);

    const auto noise = whiteNoise (noiseLength, 51);
    auto same = bufferOf ({ noise, noise });
    processInBlocks ([&section] (auto& b, int start, int length) { section.process (b, start, length); }, same);
    // Exact equality is possible here because both channels get the same noise and the same
    // design.
    EXPECT_EQ (channelOf (same, 0), channelOf (same, 1));

    // The reference starts from rest, so the state of the first run has to go. The frequency of
    // 5000 Hz is kept, and setDesignGains then changes the gains alone.
    section.reset();
    section.setDesignGains (1.2, -0.4);
    auto split = bufferOf ({ noise, noise });
    processInBlocks ([&section] (auto& b, int start, int length) { section.process (b, start, length); }, split);
    EXPECT_LT (largestDifference (channelOf (split, 0), filterReference (shelfBandFunction (44100, 5000, butterworthQ, 1.2), noise)), 1e-12);
    EXPECT_LT (largestDifference (channelOf (split, 1), filterReference (shelfBandFunction (44100, 5000, butterworthQ, -0.4), noise)), 1e-12);
}

//==============================================================================
TEST (SvfSections, ShelvesBuiltFromThemFollowTheAnalogShelves)
{
    struct Case
    {
        // Gain is the linear factor on the band, so the case with 1.0 rises towards 2, or about 6
        // dB.
        double rate, frequency, gain;
        bool lowRate;
        double toleranceDb;
    };

    // x + C HP(x) with the Filter2 / AIR shelf section; x + G LP(x) with the Filter1 shelf section.
    for (const auto& c : { Case { 44100, 750, 1.9953, true, 0.01 }, Case { 48000, 5000, -0.5 * 1.9953, true, 0.6 },
                           Case { 96000, 5000, 1.9953, false, 0.2 }, Case { 192000, 16000, 1.0, false, 0.05 } })
    {
        SvfHighPass high (true);
        high.setLowRateDesign (c.lowRate);
        high.prepare ({ c.rate, 512, 2 });
        high.setFrequencyAndDesignGains (c.frequency, c.gain, c.gain);

        // Probes two octaves below the shelf frequency, at it, an octave above and at the top of
        // the audible band. The limits keep them usable: at 44100 Hz the last is 19845 Hz.
        for (auto f : { 0.25 * c.frequency, c.frequency, std::min (2.0 * c.frequency, 20000.0), std::min (20000.0, 0.45 * c.rate) })
        {
            // The measured gain is complex, and its phase matters because the band is added to the
            // input before the level is taken. Index 0 picks the first channel.
            const auto band = measureGain ([&high] (auto& b, int start, int length) { high.process (b, start, length); }, f, c.rate)[0];
            EXPECT_NEAR (decibels (1.0 + c.gain * band), decibels (analogHighShelf (f, c.frequency, butterworthQ, c.gain)), c.toleranceDb)
                << f << " Hz, shelf at " << c.frequency << " Hz, rate " << c.rate;
        }
    }

    for (auto rate : testRates)
    {
        SvfLowPass low;
        low.prepare ({ rate, 512, 2 });
        low.setFrequency (133.0);
        // Pairs a gain with a probe well below, at and well above the 133 Hz cutoff, so the low
        // shelf is checked on its plateau, in its slope and where it returns to unity.
        for (auto [gain, f] : { std::pair { 0.1122, 20.0 }, { 1.9953, 133.0 }, { -0.5 * 1.9953, 400.0 } })
        {
            const auto band = measureGain ([&low] (auto& b, int start, int length) { low.process (b, start, length); }, f, rate)[0];
            EXPECT_NEAR (decibels (1.0 + gain * band), decibels (1.0 + gain * analogLowPass (f, 133.0, butterworthQ)), 0.01) << f << " Hz at " << rate;
        }
    }
}

TEST (SvfSections, LowPassAtTheTopOfItsRangeWithoutOversamplingDoesNotBoost)
{
    for (auto rate : { 88200.0, 96000.0 })
    {
        SvfLowPass section;
        // Prepared for one channel, which matches the channel count passed to measureGain below.
        // The low-rate design is not requested, so the section itself has to pick a fit that does
        // not rise.
        section.prepare ({ rate, 512, 1 });
        section.setFrequency (40000.0);
        const auto gainAt = [&] (double f)
        {
            return decibels (measureGain ([&section] (auto& b, int start, int length) { section.process (b, start, length); }, f, rate, 1)[0]);
        };

        // At 88200 Hz this probes up to 42000 Hz, at 96000 Hz up to 46000 Hz, so the range passes
        // the cutoff in both cases.
        for (double f = 2000.0; f < 0.49 * rate; f += 2000.0)
            EXPECT_LT (gainAt (f), 0.05) << f << " Hz at " << rate;
        EXPECT_NEAR (gainAt (40000.0), -3.0, 0.25);
    }
}

TEST (SvfSections, ProcessOnlyThePreparedChannelsAndLeaveAMissingSecondChannelsStateAlone)
{
    const auto noise0 = whiteNoise (2000, 61), noise1 = whiteNoise (2000, 62);
    // Copies the half-open range from, to, so the parts 0 to 1000 and 1000 to 2000 join without a
    // gap or an overlap.
    const auto part = [] (const std::vector<double>& v, int from, int to) { return std::vector<double> (v.begin() + from, v.begin() + to); };

    // The reference runs 2000 samples in one go, the other section runs them in two halves with a
    // mono block in between. If the mono block leaves the second channel's state alone, its second
    // half equals the uninterrupted run.
    const auto check = [&] (auto makeSection)
    {
        auto reference = makeSection();
        auto whole = bufferOf ({ noise0, noise1 });
        reference.process (whole, 0, 2000);

        auto section = makeSection();
        // The third channel lies beyond the two prepared ones and must come back unchanged.
        auto first = bufferOf ({ part (noise0, 0, 1000), part (noise1, 0, 1000), part (noise0, 0, 1000) });
        section.process (first, 0, 1000);
        EXPECT_EQ (channelOf (first, 2), part (noise0, 0, 1000));

        auto mono = bufferOf ({ whiteNoise (300, 63) });
        section.process (mono, 0, 300);

        auto second = bufferOf ({ part (noise0, 1000, 2000), part (noise1, 1000, 2000) });
        section.process (second, 0, 1000);
        // Channel 1 alone is compared, since the mono block has rightly moved on the state of
        // channel 0.
        EXPECT_LT (largestDifference (channelOf (second, 1), part (channelOf (whole, 1), 1000, 2000)), 1e-15);
    };

    check ([]
    {
        SvfLowPass s;
        s.prepare ({ 48000, 512, 2 });
        s.setFrequency (2000.0);
        return s;
    });
    check ([]
    {
        SvfHighPass s (true);
        s.prepare ({ 48000, 512, 2 });
        s.setFrequency (300.0);
        return s;
    });
}

TEST (SvfSections, FrequencyAutomatedEverySampleGivesNoClicks)
{
    constexpr double rate = 48000.0, tone = 1000.0;
    constexpr int length = 9600;
    // Far faster than any parameter glide: a full sweep down and up again within 200 ms.
    const auto sweep = [] (int i, double low, double high)
    {
        // The phase goes from 0 to 1 and back to 0, so a sweep starts at high, reaches low at
        // sample 4800 and returns. The power makes it geometric: between 150 and 22000 Hz the
        // halfway value is about 1817 Hz.
        const auto phase = 0.5 - 0.5 * std::cos (2.0 * pi * i / length);
        return high * std::pow (low / high, phase);
    };

    const auto run = [&] (auto& section, auto&& setForSample)
    {
        juce::AudioBuffer<double> buffer (1, length);
        for (int i = 0; i < length; ++i)
            buffer.setSample (0, i, std::sin (omegaOf (tone, rate) * i));
        // A new setting before each single sample makes the design change while the state carries
        // on, the hardest case for a click.
        for (int i = 0; i < length; ++i)
        {
            setForSample (i);
            section.process (buffer, i, 1);
        }
        return largestKink (buffer, 0);
    };

    // The bound belongs to the plain tone at amplitude 1, so a kink above it comes from the
    // changing filter and not from the signal.
    const auto bound = clickFreeBound (tone, rate, 1.0);

    SvfLowPass low;
    low.prepare ({ rate, 512, 1 });
    EXPECT_LT (run (low, [&] (int i) { low.setFrequency (sweep (i, 150.0, 22000.0)); }), bound);

    SvfHighPass high (false);
    high.prepare ({ rate, 512, 1 });
    EXPECT_LT (run (high, [&] (int i) { high.setFrequency (sweep (i, 15.0, 500.0)); }), bound);

    // A shelf band whose frequency and gain both move; the band of a boost up to +6 dB stays below 2.
    SvfHighPass shelf (true);
    shelf.setLowRateDesign (true);
    shelf.prepare ({ rate, 512, 1 });
    // Frequency and gain fall and rise together, from 5000 Hz and 1.9953 to 150 Hz and 0.1122. The
    // gain of the second channel stays at 1.0 and has no effect on this mono buffer.
    EXPECT_LT (run (shelf, [&] (int i) { shelf.setFrequencyAndDesignGains (sweep (i, 150.0, 5000.0), sweep (i, 0.1122, 1.9953), 1.0); }), 2.0 * bound);
}

TEST (SvfSections, DecayReachesExactZeroWithoutDenormals)
{
    SvfLowPass low;
    low.prepare ({ 44100, 512, 2 });
    // A low cutoff decays slowly and so spends the longest time among very small values.
    low.setFrequency (30.0);
    EXPECT_TRUE (decaysToExactZeroWithoutDenormals (low));

    // Covers the plain high-pass, the tilted one and the shelf band.
    for (auto [tilt, shelfBand] : { std::pair { false, false }, { true, false }, { true, true } })
    {
        SvfHighPass high (tilt);
        high.setLowRateDesign (shelfBand);
        high.prepare ({ 44100, 512, 2 });
        high.setFrequency (15.0);
        EXPECT_TRUE (decaysToExactZeroWithoutDenormals (high)) << tilt << shelfBand;
    }
}

// A setting that is not finite leaves the design as it was, and a state that is not finite is
// cleared after the run: the section goes on as if neither had come.
TEST (SvfSections, IgnoreSettingsAndClearStatesThatAreNotFinite)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto noise = bufferOf ({ whiteNoise (1000, 71) });

    // Compares bit for bit with a fresh section of the same settings, once after a setting that is
    // not finite and once after input that is not finite.
    const auto check = [&] (auto makeSection, auto&& setNotFinite)
    {
        auto expected = noise;
        makeSection().process (expected, 0, 1000);

        auto section = makeSection();
        setNotFinite (section);
        auto output = noise;
        section.process (output, 0, 1000);
        EXPECT_EQ (channelOf (output, 0), channelOf (expected, 0)) << "the design changed";

        // The first sample is ordinary and the next two carry nan and infinity into the state.
        // Their own output is not checked; what counts is the run after them.
        auto poisoned = bufferOf ({ { 1.0, nan, inf } });
        section.process (poisoned, 0, 3);
        output = noise;
        section.process (output, 0, 1000);
        // A cleared state is the state of a new section, so the output has to match the first run
        // exactly and not just settle towards it.
        EXPECT_EQ (channelOf (output, 0), channelOf (expected, 0)) << "a state stayed";
    };

    const auto makeLowPass = []
    {
        SvfLowPass s;
        s.prepare ({ 48000, 512, 1 });
        s.setFrequency (2000.0);
        return s;
    };
    const auto makeHighPass = []
    {
        SvfHighPass s (true);
        s.prepare ({ 48000, 512, 1 });
        s.setFrequency (300.0);
        return s;
    };
    const auto shelfBand = []
    {
        SvfHighPass s (true);
        s.setLowRateDesign (true);
        s.prepare ({ 48000, 512, 1 });
        s.setFrequencyAndDesignGains (750.0, 1.5, 1.5);
        return s;
    };

    for (const double notFinite : { nan, inf, -inf })
    {
        SCOPED_TRACE (notFinite);
        check (makeLowPass, [=] (SvfLowPass& s) { s.setFrequency (notFinite); });
        check (makeHighPass, [=] (SvfHighPass& s) { s.setFrequency (notFinite); });
        // The finite arguments repeat the values already set, so leaving the design alone gives
        // exactly the expected output.
        check (shelfBand, [=] (SvfHighPass& s) { s.setFrequencyAndDesignGains (notFinite, 1.5, 1.5); });
        check (shelfBand, [=] (SvfHighPass& s) { s.setDesignGains (notFinite, 1.5); });
    }
}
