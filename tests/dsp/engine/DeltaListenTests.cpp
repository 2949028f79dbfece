#include "support/ProcessorFactory.h"

#include "dsp/engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
void set (PluginProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

// Delta listens to what the chain adds: with every switchable stage out (and the analog stage, which
// is always in the chain, skipped), all that remains is what Drive and Main Out do at their defaults. Their laws cannot hold exactly 1.0 (the nearest values a
// host can set are 0.99999976 and 0.99999994), so the difference is the input times (1 - gain),
// around -136 dB, and nothing more than 1e-9 beyond that, in every eco mode.
TEST (DeltaListen, LeavesOnlyWhatTheGainsAddWhenEveryStageIsOut)
{
    for (const int ecoMode : { 0, 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << "eco " << ecoMode);
        const ScopedDefaultEcoMode eco (ecoMode);
        auto processor = makeProcessor();
        for (const auto* id : { "lpbtn", "hpbtn", "lshbtn", "hshbtn", "classAB", "qv_q19_evensat_btn" })
            set (*processor, id, 0.0f);
        set (*processor, "dualbtn", 1.0f);
        processor->getCurrentEngine().setAnalogStageSkipped (true);
        prepareLikeAHost (*processor, 48000, 256);

        const auto raw = [&] (const char* id) { return (double) processor->getValueTreeState().getRawParameterValue (id)->load(); };
        const double amplitude = 0.5;
        const double allowed = std::abs (1.0 - raw ("trim") * raw ("outvol")) * amplitude * 1.01 + 1e-9;

        juce::AudioBuffer<double> buffer (2, 256);
        juce::MidiBuffer midi;
        double largest = 0.0;
        for (int block = 0; block < 40; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, amplitude * std::sin (0.031 * (block * 256 + i) + ch));
            processor->processBlock (buffer, midi);
            if (block >= 8)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        largest = std::max (largest, std::abs (buffer.getSample (ch, i)));
        }

        EXPECT_LT (largest, allowed);
        EXPECT_LT (largest, 2e-7);
    }
}
