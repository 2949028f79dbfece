#include "dsp/engine/ProcessorMeasurement.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <iostream>

using namespace ProcessorMeasurement;

namespace
{
double gainDecibels (Complex gain) { return 20.0 * std::log10 (std::abs (gain)); }

// The limiter at a 0 dB threshold on a settled constant 1.0: the compressor (threshold -2 dB, knee
// 6 dB) sits 2 dB into its knee and reduces by (2 + 3)^2 (1/4 - 1) / 2 / 6 dB; the limiter then
// sees -1.5625 dB, below its knee, and does nothing.
constexpr double settledReduction = 25.0 * -0.375 / 6.0;
const double limitedLevel = std::pow (10.0, settledReduction / 20.0);

// A rig at 48 kHz without oversampling, every colouring stage out, so the limiter reads closed forms.
struct PlainRig : Rig
{
    PlainRig() : Rig (2, 48000.0, 64)
    {
        set ("qv_q19_vslmtr_sldr", 0.0f);
    }

    std::vector<double> constant (int n) { return run (n, [] (int, int) { return 1.0; })[0]; }
};
} // namespace

TEST (AnalogStageInTheChain, KeepsOneKilohertzAtUnityAndShapesTheLows)
{
    for (const int ecoMode : { 0, 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << "eco " << ecoMode);
        Rig rig (ecoMode, 48000.0);
        rig.includeAnalogStage();
        rig.prepare();

        const auto gains = rig.measure ({ 20.0, 1000.0 });
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (gainDecibels (gains[(size_t) ch][1]), 0.0, 0.02);
            // A transformer loses the lowest octaves: the stage is really there.
            EXPECT_LT (gainDecibels (gains[(size_t) ch][0]), -0.01);
        }
    }
}

TEST (LimiterInTheChain, ReductionReachesTheProcessorsReadOutAndFallsWhenSwitchedOff)
{
    PlainRig rig;
    rig.set ("qv_q19_vslmtr_btn", 1.0f);
    rig.prepare();

    // The read-out holds the onset's larger reduction and falls from it over 1 s to the settled one.
    const auto limited = rig.constant (72000);
    EXPECT_NEAR (limited.back(), limitedLevel, 1e-3);
    EXPECT_NEAR (rig.plugin().readLimiterGainReduction(), -settledReduction, 0.01);

    // Switched off, the 20 ms fade-out still limits; then the read-out falls linearly to 0 in 1 s.
    rig.set ("qv_q19_vslmtr_btn", 0.0f);
    const auto released = rig.constant (24000);
    EXPECT_NEAR (released.back(), 1.0, 1e-6);
    const float halfWay = rig.plugin().readLimiterGainReduction();
    EXPECT_GT (halfWay, -settledReduction * 0.45);
    EXPECT_LT (halfWay, -settledReduction * 0.6);
    rig.constant (26000);
    EXPECT_EQ (rig.plugin().readLimiterGainReduction(), 0.0f);
}

TEST (LimiterInTheChain, SwitchingOnIsATwentyMillisecondCrossfade)
{
    PlainRig rig;
    rig.prepare();
    EXPECT_NEAR (rig.constant (4800).back(), 1.0, 1e-6);

    rig.set ("qv_q19_vslmtr_btn", 1.0f);
    const auto fade = rig.constant (4800);
    const int fadeLength = 960;
    // Half-way, the limiter stage still releases the reduction it gave the first samples of the fade
    // (a 15 ms time constant at the default release), a few thousandths below the settled level.
    EXPECT_NEAR (fade[(size_t) fadeLength / 2 - 1], 1.0 + (limitedLevel - 1.0) * 0.5, 2.5e-3);
    EXPECT_NEAR (fade[(size_t) fadeLength - 1], limitedLevel, 1e-3);
    EXPECT_NEAR (fade.back(), limitedLevel, 1e-3);
}

TEST (SaturationInTheChain, SwitchingItsPlaceFadesOutAndBackInWithoutAStep)
{
    // A hard-driven saturation stage moved from after to before the equaliser: the output fades to
    // the plain signal and back over 20 ms each way, never stepping further between two samples
    // than the saturated signal itself does.
    Rig rig (2, 48000.0, 64);
    rig.set ("classAB", 1.5f);
    rig.prepare();
    const auto tone = [] (int, int i) { return 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * i / 48000.0); };
    const auto largestStep = [] (const std::vector<double>& x)
    {
        double largest = 0.0;
        for (size_t i = 1; i < x.size(); ++i)
            largest = std::max (largest, std::abs (x[i] - x[i - 1]));
        return largest;
    };
    const double steady = largestStep (rig.run (9600, tone)[0]);

    rig.set ("satorder", 1.0f);
    const auto moved = rig.run (9600, tone)[0];
    EXPECT_LT (largestStep (moved), steady * 1.05);
    EXPECT_GT (rig.engine().getRamp (PluginProcessor::Engine::satPositionRamp).currentValue(), 0.999);
    EXPECT_TRUE (rig.engine().getLatch (PluginProcessor::Engine::satPositionLatch));
}

TEST (MetersInTheChain, ReadAKnownSineAtTheInputAndTheOutput)
{
    Rig rig (2, 48000.0, 480);
    rig.prepare();
    auto& meters = rig.plugin().getMeterProcessor();
    meters.tick (1000);
    // 1 kHz at 48 kHz: 48 samples a cycle, so the samples reach the crest exactly.
    rig.run (4800, [] (int, int i) { return 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * i / 48.0); });
    meters.tick (1050);

    const double peak = 20.0 * std::log10 (0.5);
    const double rms = 20.0 * std::log10 (0.5 / std::sqrt (2.0));
    for (const auto point : { Globals::input, Globals::output })
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (meters.getValue (false, point, Globals::peak, ch), peak, 0.01) << point << ch;
            EXPECT_NEAR (meters.getValue (false, point, Globals::rms, ch), rms, 0.05) << point << ch;
        }
}

// A 15 kHz sine driven hard through the saturation and the analog stage at 48 kHz: every harmonic
// lies above the base rate's Nyquist, so whatever appears below the fundamental is aliasing (or
// intermodulation of aliases). Its strongest component relative to the fundamental, per eco mode.
TEST (Aliasing, StrongestComponentBelowAHardDrivenFifteenKilohertzSineStaysPinned)
{
    constexpr int order = 15;
    constexpr int length = 1 << order;
    constexpr int fundamentalBin = 10240; // 15 kHz at 48 kHz on 32768 points

    struct Case
    {
        int ecoMode;
        double pinnedDecibels;
    };
    // Measured on the design as built; a regression of more than 1.5 dB shows.
    for (const auto& c : { Case { 0, -21.8 }, Case { 1, -15.4 }, Case { 2, -4.2 } })
    {
        Rig rig (c.ecoMode, 48000.0, 512);
        rig.includeAnalogStage();
        rig.set ("classAB", 1.5f);
        rig.set ("trim", 4.0f);
        rig.prepare();
        const auto tone = [] (int, int i) { return 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * fundamentalBin * i / length); };
        rig.run (12000, tone);
        const auto out = rig.run (length, tone)[0];

        std::vector<float> spectrum ((size_t) length * 2, 0.0f);
        for (int i = 0; i < length; ++i)
            spectrum[(size_t) i] = (float) (out[(size_t) i] * 0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * i / length)));
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (spectrum.data());

        float strongest = 0.0f;
        for (int bin = 14; bin < fundamentalBin - 8; ++bin)
            strongest = std::max (strongest, spectrum[(size_t) bin]);
        const double level = 20.0 * std::log10 (strongest / spectrum[(size_t) fundamentalBin]);
        std::cout << "eco " << c.ecoMode << ": strongest component below 15 kHz at " << level << " dB\n";
        EXPECT_LT (level, c.pinnedDecibels + 1.5) << "eco " << c.ecoMode;
    }
}

// Under VST3 the hidden "GR" parameter carries the share of the level the limiter takes away,
// refreshed every 50 ms of audio, and 0 while bypassed.
TEST (GainReductionReporting, TheHiddenParameterFollowsTheLimiterUnderVst3)
{
    const ScopedDefaultEcoMode eco (2);
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    auto* reduction = processor->getValueTreeState().getParameter ("qv_q19_aax");
    ASSERT_NE (reduction, nullptr);

    const auto set = [&] (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    for (const auto* id : { "lpbtn", "hpbtn", "lshbtn", "hshbtn", "classAB", "qv_q19_evensat_btn", "qv_q19_vslmtr_sldr" })
        set (id, 0.0f);
    set ("qv_q19_vslmtr_btn", 1.0f);
    processor->getCurrentEngine().setAnalogStageSkipped (true);
    prepareLikeAHost (*processor, 48000, 480);

    const auto run = [&] (int blocks)
    {
        juce::AudioBuffer<double> buffer (2, 480);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0, 480);
            processor->processBlock (buffer, midi);
        }
    };
    run (150);
    const double share = 1.0 - std::pow (10.0, settledReduction / 20.0);
    EXPECT_NEAR (reduction->getValue(), share, 0.0011);

    set ("bypass", 1.0f);
    run (10);
    EXPECT_EQ (reduction->getValue(), 0.0f);
}
