// The whole processor against a recorded output: a fixed program of signals, settings and parameter
// moves runs through PluginProcessor, and every case must stay within -120 dBFS (peak) of the output
// that the engine produced when the recording was made. It guards the sound while the engine's
// inner loops are rewritten for speed.
//
// Reference file (tests/dsp/data/engine-reference.bin), little-endian, no header: for each case of
// the program in order, int32 channel count, int32 sample count, then the samples as float32,
// channel after channel. Record it again with Q19_RECORD_ENGINE_REFERENCE=1 in the environment
// (the test then writes the file instead of comparing) only when the sound is meant to change.

#include "dsp/core/VectorInstructions.h"
#include "dsp/engine/ProcessorMeasurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using ProcessorMeasurement::FakePlayHead;

// Moves have to be listed in ascending time, because runCase walks them with a single index and
// stops at the first one not yet due.
struct Move
{
    // The change lands on a block boundary, never inside a block: at 48 kHz, 0.03 s is sample
    // 1440, and with the block pattern below the first block starting there or later begins at
    // 1745.
    double seconds; // applied before the first host block that starts at or after this time
    const char* id;
    // In the parameter's own units (Hz, dB, a switch's 0 or 1), not normalised; runCase converts
    // it.
    float value;
};

struct Case
{
    const char* name;
    int eco;
    double rate;
    int channels;
    // Applied before the processor is prepared, so a case starts at these values. Parameters left
    // out keep what makeProcessor gave them.
    std::vector<std::pair<const char*, float>> settings;
    std::vector<Move> moves;
};

constexpr double caseSeconds = 0.2;
// Host blocks of changing length, so sub-block splits fall everywhere.
constexpr int blockPattern[] { 512, 37, 256, 300, 1, 128, 511 };
// Must be at least the largest entry of blockPattern, since the processor is prepared and the
// buffer allocated for this length.
constexpr int maxBlock = 512;

const std::vector<std::pair<const char*, float>> everyStageOn {
    { "lpbtn", 1.0f }, { "dilp", 9000.0f }, { "hpbtn", 1.0f }, { "dihp", 80.0f },
    { "lshbtn", 1.0f }, { "lpgain", 1.6f }, { "lpfreq", 200.0f }, { "bellbtn1", 1.0f },
    { "hshbtn", 1.0f }, { "hpgain", 0.4f }, { "hpfreq", 2500.0f },
    { "sechpbtn", 1.0f }, { "sechpgain", 4.0f }, { "sechpfreq", 9000.0f },
    { "classAB", 1.5f }, { "qv_q19_evensat_btn", 1.0f }, { "trim", 2.0f },
    { "qv_q19_vslmtr_btn", 1.0f }, { "qv_q19_vslmtr_sldr", -9.0f }, { "qv_q19_vslmtrrls_sldr", 20.0f },
    { "revbtn", 1.0f }, { "dualmonobtn", 1.0f }, { "mix", 0.2f }, { "isobtn", 1.0f }, { "mixms", 1.0f },
};

// The last moves come at 0.15 s, which leaves 50 ms of the 0.2 s case to show how the engine
// settles after them.
const std::vector<Move> everyKnobMoves {
    { 0.03, "dilp", 4000.0f },     { 0.03, "dihp", 250.0f },        { 0.05, "lpfreq", 900.0f },
    { 0.05, "lpgain", 0.5f },      { 0.07, "hpfreq", 600.0f },      { 0.07, "hpgain", 1.8f },
    { 0.09, "sechpfreq", 14000.0f }, { 0.09, "sechpgain", -12.0f }, { 0.11, "classAB", 1.1f },
    { 0.11, "mix", 0.6f },         { 0.13, "qv_q19_vslmtr_sldr", -15.0f }, { 0.13, "qv_q19_vslmtrrls_sldr", 150.0f },
    { 0.15, "classAB", 0.4f },     { 0.15, "trim", 4.0f },
};

// The recording holds no names, so a case is matched to it by position alone. Adding, removing or
// reordering cases, or changing their values, calls for a new recording. The first case also
// serves the determinism test.
std::vector<Case> program()
{
    std::vector<Case> cases;
    for (const int eco : { 0, 1, 2 })
        for (const double rate : { 44100.0, 48000.0, 96000.0 })
            cases.push_back ({ "every stage on, every knob moving", eco, rate, 2, everyStageOn, everyKnobMoves });

    cases.push_back ({ "defaults", 0, 48000.0, 2, {}, {} });
    cases.push_back ({ "every stage off", 0, 48000.0, 2,
                       { { "lpbtn", 0.0f }, { "hpbtn", 0.0f }, { "lshbtn", 0.0f }, { "hshbtn", 0.0f },
                         { "classAB", 0.0f }, { "qv_q19_evensat_btn", 0.0f } }, {} });
    // The low-pass and the "qv_q19_vslmtr_btn" stage go off and later come back, so whatever state
    // they hold across the pause is part of the recorded sound.
    cases.push_back ({ "stages switched on and off, Sat moved to the input", 0, 48000.0, 2, everyStageOn,
                       { { 0.02, "lpbtn", 0.0f }, { 0.03, "sechpbtn", 0.0f }, { 0.04, "lshbtn", 0.0f },
                         { 0.05, "satorder", 1.0f }, { 0.06, "qv_q19_vslmtr_btn", 0.0f }, { 0.08, "hshbtn", 0.0f },
                         { 0.09, "isobtn", 0.0f }, { 0.10, "revbtn", 0.0f }, { 0.12, "lpbtn", 1.0f },
                         { 0.13, "qv_q19_vslmtr_btn", 1.0f }, { 0.14, "hpbtn", 0.0f }, { 0.15, "phase", 1.0f },
                         { 0.16, "qv_q19_evensat_btn", 0.0f }, { 0.17, "dualbtn", 1.0f } } });
    // The moves override some of these settings on the way: "lpgain" runs at 1.9 until 0.05 s and
    // then drops to 0.5, and "trim" stays at 3 until 0.15 s.
    cases.push_back ({ "mid, Rev. B, bells, knobs moving", 0, 48000.0, 2,
                       { { "midside", 1.0f }, { "sechpbtn", 1.0f }, { "classAB", 1.3f }, { "trim", 3.0f },
                         { "bellbtn1", 1.0f }, { "bellbtn2", 1.0f }, { "qv_q19_lspeakRev_btn", 1.0f },
                         { "qv_q19_hspeakRev_btn", 1.0f }, { "lpgain", 1.9f }, { "hpgain", 0.2f },
                         { "trimraw", 2.0f }, { "outvolms", 0.5f } },
                       everyKnobMoves });
    cases.push_back ({ "side, Sat at the input, then DI", 0, 48000.0, 2,
                       { { "midside", 2.0f }, { "satorder", 1.0f }, { "classAB", 1.5f }, { "trim", 6.0f },
                         { "qv_q19_vslmtr_btn", 1.0f }, { "qv_q19_vslmtr_sldr", -6.0f } },
                       { { 0.08, "midside", 0.0f }, { 0.12, "midside", 1.0f }, { 0.16, "midside", 0.0f } } });
    cases.push_back ({ "Delta, mix in mid/side, Main Out", 1, 48000.0, 2,
                       { { "dualbtn", 1.0f }, { "isobtn", 1.0f }, { "mixms", 1.0f }, { "mix", 0.5f },
                         { "classAB", 0.7f }, { "outvol", 0.7f } },
                       { { 0.1, "dualbtn", 0.0f }, { 0.12, "mix", 0.1f } } });
    // Same settings and moves as the first stereo case, but with one channel, which gets the left
    // channel's material.
    cases.push_back ({ "mono, every stage on, every knob moving", 0, 44100.0, 1, everyStageOn, everyKnobMoves });
    cases.push_back ({ "mono, every stage on, every knob moving", 2, 96000.0, 1, everyStageOn, everyKnobMoves });
    cases.push_back ({ "mono, defaults", 1, 48000.0, 1, {}, {} });
    return cases;
}

// Deterministic noise, a different sequence per channel.
class Noise
{
public:
    // Unsigned arithmetic wraps modulo 2^32, so the start state and all that follows are the same
    // on every platform. A standard library distribution would not promise that.
    explicit Noise (std::uint32_t seed) : state (seed * 2654435761u + 1u) {}

    double next()
    {
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, as the low bits of such a generator repeat quickly. The result
        // runs from -1 up to, but not including, 1, and is exact in a double.
        return (double) (state >> 8) / (double) (1u << 24) * 2.0 - 1.0;
    }

private:
    std::uint32_t state;
};

// Tones, a noise burst, an impulse and a loud stretch that makes the limiter and the core work;
// the two channels carry different material.
class Material
{
public:
    explicit Material (double sampleRate) : rate (sampleRate) {}

    // Call it once per channel for each sample, with i rising from 0: the noise advances with
    // every call, so a skipped or repeated call shifts the rest of the burst.
    double sample (int channel, int i)
    {
        const double t = i / rate;
        const double twoPi = 2.0 * FilterTestSupport::pi;
        const bool left = channel == 0;
        double x = left ? 0.25 * std::sin (twoPi * 110.0 * t) + 0.12 * std::sin (twoPi * 1000.0 * t) + 0.04 * std::sin (twoPi * 7300.0 * t)
                        : 0.2 * std::sin (twoPi * 220.0 * t + 0.5) + 0.1 * std::sin (twoPi * 3100.0 * t) + 0.05 * std::sin (twoPi * 12000.0 * t);
        // Drawn even where the burst is silent, which ties the noise to the sample index. Drawing
        // it only inside the burst would change the material and invalidate the recording.
        const double n = noises[(size_t) std::min (channel, 1)].next();
        if (t >= 0.06 && t < 0.12)
            x += 0.3 * n;
        // Comparing whole sample numbers hits exactly one sample per channel: at 48 kHz, 1440 on
        // the left and 1488 on the right.
        if (i == (int) ((left ? 0.03 : 0.031) * rate))
            x += 0.9;
        // The gain climbs from 1 to 4 within 30 ms, for example 2.5 at 0.155 s, and then holds.
        // The left tones can then reach 0.41 x 4 = 1.64, above full scale.
        if (t >= 0.14)
            x *= 1.0 + 3.0 * std::min (1.0, (t - 0.14) / 0.03);
        return x;
    }

private:
    double rate;
    std::array<Noise, 2> noises { Noise (1), Noise (2) };
};

// The processor's output for one case; the host's transport plays from shortly before the end of
// the first drift period, so a drift tick and the coefficient glide after it fall inside the case.
std::vector<std::vector<double>> runCase (const Case& c)
{
    // Declared before the processor, so it is in force while the processor is built and is undone
    // only after the processor is gone.
    const ScopedDefaultEcoMode eco (c.eco);
    auto processor = makeProcessor();
    if (c.channels == 1)
    {
        // The mono layout has to be in place before the processor is prepared, because preparation
        // works with the channel count.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        processor->setBusesLayout (layout);
    }
    auto set = [&processor] (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        // setValueNotifyingHost expects 0 to 1, hence the conversion from the parameter's own
        // units.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    for (const auto& [id, value] : c.settings)
        set (id, value);

    FakePlayHead head;
    // At 48 kHz this is 49200 - 960 = 48240, so the period ends 20 ms into the case and 180 ms
    // remain for the glide.
    head.samples = std::llround (1.025 * c.rate) - (juce::int64) (0.02 * c.rate);
    processor->setPlayHead (&head);
    prepareLikeAHost (*processor, c.rate, maxBlock);

    const int total = (int) (caseSeconds * c.rate);
    Material material (c.rate);
    std::vector<std::vector<double>> out ((size_t) c.channels);
    juce::AudioBuffer<double> buffer (c.channels, maxBlock);
    juce::MidiBuffer midi;
    size_t nextMove = 0;
    for (int start = 0, b = 0; start < total; ++b)
    {
        // A loop rather than a single test, as several moves can fall due at the same block, such
        // as the pairs in everyKnobMoves.
        while (nextMove < c.moves.size() && c.moves[nextMove].seconds * c.rate <= start)
        {
            set (c.moves[nextMove].id, c.moves[nextMove].value);
            ++nextMove;
        }
        // The pattern adds up to 1745 samples and repeats; the last block is cut to fit. At 48
        // kHz, five rounds and three blocks reach 9530 of 9600, so the next block has 70 samples
        // instead of 300.
        const int length = std::min (blockPattern[(size_t) b % std::size (blockPattern)], total - start);
        // The last argument keeps the memory allocated for maxBlock. Old contents are not cleared,
        // so the loop below must write every sample.
        buffer.setSize (c.channels, length, false, false, true);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                buffer.setSample (ch, i, material.sample (ch, start + i));
        processor->processBlock (buffer, midi);
        for (int ch = 0; ch < c.channels; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + length);
        // Moved only after processing, so that during a block the play head reports the position
        // of the block's first sample.
        head.moveBy (length, c.rate);
        start += length;
    }
    return out;
}

const std::string referencePath = std::string (Q19_TEST_DATA_DIR) + "/engine-reference.bin";

void writeReference (const std::vector<std::vector<std::vector<double>>>& outputs)
{
    std::ofstream file (referencePath, std::ios::binary);
    for (const auto& channels : outputs)
    {
        // One sample count stands for all channels, so they must be equally long, and there must
        // be at least one.
        const std::int32_t header[] { (std::int32_t) channels.size(), (std::int32_t) channels.front().size() };
        file.write (reinterpret_cast<const char*> (header), sizeof (header));
        for (const auto& channel : channels)
            for (const double x : channel)
            {
                // Rounding to float costs at most 2^-24 for samples below 2 in magnitude, about
                // -144 dB, well under the -120 dB limit.
                const auto f = (float) x;
                file.write (reinterpret_cast<const char*> (&f), sizeof (f));
            }
    }
}

std::vector<std::vector<std::vector<float>>> readReference()
{
    std::vector<std::vector<std::vector<float>>> cases;
    std::ifstream file (referencePath, std::ios::binary);
    std::int32_t header[2];
    // Ends when no full 8-byte header is left. A missing file gives an empty list, which the
    // caller's count check reports.
    while (file.read (reinterpret_cast<char*> (header), sizeof (header)))
    {
        std::vector<std::vector<float>> channels ((size_t) header[0], std::vector<float> ((size_t) header[1]));
        for (auto& channel : channels)
            file.read (reinterpret_cast<char*> (channel.data()), (std::streamsize) (channel.size() * sizeof (float)));
        cases.push_back (std::move (channels));
    }
    return cases;
}

// Both arguments must have the same shape, since the reference is indexed by the output's sizes;
// the caller checks this first.
double peakDifferenceDecibels (const std::vector<std::vector<double>>& output, const std::vector<std::vector<float>>& reference)
{
    double peak = 0.0;
    for (size_t ch = 0; ch < output.size(); ++ch)
        for (size_t i = 0; i < output[ch].size(); ++i)
            peak = std::max (peak, std::abs (output[ch][i] - (double) reference[ch][i]));
    // Identical signals would give the logarithm of 0, so -400 stands for no difference. A peak of
    // 0.000001 corresponds to -120 dB.
    return peak > 0.0 ? 20.0 * std::log10 (peak) : -400.0;
}
} // namespace

TEST (EngineNull, TheProgramComesOutAsRecordedWithinMinus120DecibelsInEveryCase)
{
    const auto cases = program();
    std::vector<std::vector<std::vector<double>>> outputs;
    for (const auto& c : cases)
        outputs.push_back (runCase (c));

    // Any value counts, even "0", because only the variable's presence is tested.
    if (std::getenv ("Q19_RECORD_ENGINE_REFERENCE") != nullptr)
    {
        writeReference (outputs);
        GTEST_SKIP() << "reference recorded to " << referencePath;
    }

    const auto reference = readReference();
    // Fatal, unlike the level check below: the loop indexes the reference by case, while a case
    // that merely differs should not hide the results of those after it.
    ASSERT_EQ (reference.size(), cases.size()) << referencePath;
    double worst = -400.0;
    for (size_t k = 0; k < cases.size(); ++k)
    {
        const auto& c = cases[k];
        const auto label = std::string (c.name) + ", eco " + std::to_string (c.eco) + ", " + std::to_string ((int) c.rate) + " Hz";
        ASSERT_EQ (reference[k].size(), outputs[k].size()) << label;
        ASSERT_EQ (reference[k].front().size(), outputs[k].front().size()) << label;
        const double difference = peakDifferenceDecibels (outputs[k], reference[k]);
        EXPECT_LT (difference, -120.0) << label;
        worst = std::max (worst, difference);
    }
    RecordProperty ("worstDifferenceDecibels", std::to_string (worst));
}

TEST (EngineNull, TheProgramSoundsTheSameOnEveryRun)
{
    // The recording only means something when the engine is deterministic: same program, same bits.
    const auto c = program().front();
    // Each call builds a new processor, play head and material, so nothing carries over. The
    // doubles are compared exactly, without tolerance or recording.
    EXPECT_EQ (runCase (c), runCase (c));
}

// A processor without AVX takes the baseline (SSE2) paths, chosen when the engine is prepared; forced
// there, the program must come out as on the fastest paths this machine has.
TEST (EngineNull, TheBaselineInstructionsPlayTheProgramAsTheFastestDoWithinMinus120Decibels)
{
    // The switch outlives any one processor, so the destructor has to release it; otherwise the
    // next case's "fastest" run would use the baseline too and the comparison would prove nothing.
    struct ScopedBaseline
    {
        ScopedBaseline() { VectorInstructions::forceBaseline (true); }
        ~ScopedBaseline() { VectorInstructions::forceBaseline (false); }
    };

    double worst = -400.0;
    for (const auto& c : program())
    {
        const auto fastest = runCase (c);
        std::vector<std::vector<double>> baseline;
        {
            // Must exist before runCase prepares its processor, as the choice of paths is made
            // there.
            const ScopedBaseline forced;
            baseline = runCase (c);
        }

        const auto label = std::string (c.name) + ", eco " + std::to_string (c.eco) + ", " + std::to_string ((int) c.rate) + " Hz";
        ASSERT_EQ (baseline.size(), fastest.size()) << label;
        // Worked out here because peakDifferenceDecibels takes a float reference; both runs are
        // doubles, so no rounding enters the difference.
        double peak = 0.0;
        for (size_t ch = 0; ch < fastest.size(); ++ch)
            for (size_t i = 0; i < fastest[ch].size(); ++i)
                peak = std::max (peak, std::abs (baseline[ch][i] - fastest[ch][i]));
        const double difference = peak > 0.0 ? 20.0 * std::log10 (peak) : -400.0;
        EXPECT_LT (difference, -120.0) << label;
        worst = std::max (worst, difference);
    }
    RecordProperty ("worstDifferenceDecibels", std::to_string (worst));
}
