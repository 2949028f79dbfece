#pragma once

#include "dsp/FilterTestSupport.h"
#include "support/ProcessorFactory.h"

#include "dsp/engine/Engine.h"

#include <array>
#include <cmath>
#include <complex>
#include <vector>

// Measures the whole processor as a host drives it: a processor in a chosen eco mode with every
// filter switched off, so that a test can engage one filter and compare what comes out with a
// closed-form reference.
namespace ProcessorMeasurement
{
using Complex = std::complex<double>;

// A transport the test moves along: it reports where the host is and whether it plays.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        if (reportsSamples)
            info.setTimeInSamples (samples);
        if (reportsSeconds)
            info.setTimeInSeconds (seconds);
        return info;
    }

    void moveBy (int numSamples, double rate)
    {
        samples += numSamples;
        seconds += numSamples / rate;
    }

    bool playing = true;
    bool reportsSamples = true;
    bool reportsSeconds = false;
    juce::int64 samples = 0;
    double seconds = 0.0;
};

// The drift of a row at a tick, written out from the drift table: a slow sum of three sines read at
// the start of each 1.025 s period, scaled into 0 .. depth.
inline double driftValue (int row, juce::int64 tick, double rate)
{
    struct Row
    {
        double depth;
        std::array<double, 3> frequencies, phases;
    };
    static const Row rows[] { { 0.001, { 0.0893, 0.2207, 0.4031 }, { 0.9, 2.3, 4.1 } },
                              { 0.005, { 0.1063, 0.2477, 0.3719 }, { 1.7, 5.2, 3.3 } } };
    const auto& r = rows[row];
    const double period = (double) std::llround (1.025 * rate);
    const double t = period * (double) tick / rate;
    double s = 0.0;
    for (size_t i = 0; i < 3; ++i)
        s += std::sin (2.0 * FilterTestSupport::pi * r.frequencies[i] * t + r.phases[i]);
    return r.depth * std::clamp (0.5 + 0.25 * s, 0.0, 1.0);
}

inline double driftFactor (int row, juce::int64 tick, double rate) { return 1.0 + driftValue (row, tick, rate); }

// Solves the normal equations of a least-squares fit (small, well-conditioned systems only).
inline std::vector<double> solve (std::vector<std::vector<double>> a, std::vector<double> b)
{
    const size_t n = b.size();
    for (size_t col = 0; col < n; ++col)
    {
        size_t pivot = col;
        for (size_t row = col + 1; row < n; ++row)
            if (std::abs (a[row][col]) > std::abs (a[pivot][col]))
                pivot = row;
        std::swap (a[col], a[pivot]);
        std::swap (b[col], b[pivot]);
        for (size_t row = col + 1; row < n; ++row)
        {
            const double f = a[row][col] / a[col][col];
            for (size_t k = col; k < n; ++k)
                a[row][k] -= f * a[col][k];
            b[row] -= f * b[col];
        }
    }
    std::vector<double> x (n);
    for (size_t row = n; row-- > 0;)
    {
        double sum = b[row];
        for (size_t k = row + 1; k < n; ++k)
            sum -= a[row][k] * x[k];
        x[row] = sum / a[row][row];
    }
    return x;
}

class Rig
{
public:
    // Every filter off; the host block is `blockSize` samples.
    Rig (int ecoMode, double sampleRate, int blockSize = 256, int numChannels = 2)
        : eco (ecoMode), processor (makeProcessor()), rate (sampleRate), block (blockSize)
    {
        if (numChannels == 1)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            processor->setBusesLayout (layout);
        }
        for (const auto* id : { "lpbtn", "hpbtn", "lshbtn", "hshbtn", "sechpbtn" })
            set (id, 0.0f);
        // The colouring stages (Sat, Class A, the analog stage: no DC, a low-frequency roll-off) are
        // measured on their own; here they would hide the filters' closed forms.
        for (const auto* id : { "classAB", "qv_q19_evensat_btn" })
            set (id, 0.0f);
        processor->getCurrentEngine().setAnalogStageSkipped (true);
    }

    // Puts the analog stage back into the chain, as it always is in use.
    void includeAnalogStage() { processor->getCurrentEngine().setAnalogStageSkipped (false); }

    void prepare() { prepareLikeAHost (*processor, rate, block); }

    void set (const char* id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void attach (FakePlayHead& head)
    {
        playHead = &head;
        processor->setPlayHead (&head);
    }

    PluginProcessor::Engine& engine() { return processor->getCurrentEngine(); }
    PluginProcessor& plugin() { return *processor; }
    int channels() const { return processor->getTotalNumOutputChannels(); }
    int latency() const { return processor->getLatencySamples(); }

    // Runs n samples of signal (channel, sample index counted from the rig's start) through the
    // processor in host blocks and returns every output channel.
    template <typename Signal>
    std::vector<std::vector<double>> run (int n, Signal&& signal)
    {
        std::vector<std::vector<double>> out ((size_t) channels());
        juce::AudioBuffer<double> buffer (channels(), block);
        juce::MidiBuffer midi;
        for (int start = 0; start < n; start += block)
        {
            const int length = std::min (block, n - start);
            buffer.setSize (channels(), length, false, false, true);
            for (int ch = 0; ch < channels(); ++ch)
                for (int i = 0; i < length; ++i)
                    buffer.setSample (ch, i, signal (ch, elapsed + i));
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < channels(); ++ch)
                for (int i = 0; i < length; ++i)
                    out[(size_t) ch].push_back (buffer.getSample (ch, i));
            elapsed += length;
            if (playHead != nullptr)
                playHead->moveBy (length, rate);
        }
        return out;
    }

    // The steady-state complex gain of every channel at each frequency: a sum of low-level sines
    // (on channel c multiplied by channelSigns[c]) plays for settleSeconds, then the output over
    // windowSeconds is fitted by least squares with a sine and a cosine per frequency, shifted back by
    // the latency, and divided by the channel's input.
    std::vector<std::vector<Complex>> measure (const std::vector<double>& frequencies, double settleSeconds = 0.3,
                                               double windowSeconds = 0.4, std::array<double, 2> channelSigns = { 1.0, 1.0 })
    {
        constexpr double amplitude = 0.01;
        const int settle = (int) (settleSeconds * rate);
        const int window = (int) (windowSeconds * rate);
        const int start = elapsed;
        std::vector<double> omegas;
        for (const auto f : frequencies)
            omegas.push_back (FilterTestSupport::omegaOf (f, rate));

        auto tone = [&] (int channel, int i)
        {
            double sum = 0.0;
            for (const auto w : omegas)
                sum += amplitude * std::sin (w * i);
            return sum * channelSigns[(size_t) std::min (channel, 1)];
        };
        const auto out = run (settle + window, tone);

        const size_t k = 2 * omegas.size();
        std::vector<std::vector<Complex>> gains;
        for (const auto& channel : out)
        {
            const double input = amplitude * channelSigns[std::min (gains.size(), (size_t) 1)];
            std::vector<std::vector<double>> normal (k, std::vector<double> (k, 0.0));
            std::vector<double> projection (k, 0.0);
            std::vector<double> basis (k);
            for (int i = settle; i < settle + window; ++i)
            {
                const double t = start + i - latency(); // the input sample this output sample carries
                for (size_t f = 0; f < omegas.size(); ++f)
                {
                    basis[2 * f] = std::sin (omegas[f] * t);
                    basis[2 * f + 1] = std::cos (omegas[f] * t);
                }
                for (size_t r = 0; r < k; ++r)
                {
                    projection[r] += basis[r] * channel[(size_t) i];
                    for (size_t c = 0; c < k; ++c)
                        normal[r][c] += basis[r] * basis[c];
                }
            }
            const auto weights = solve (normal, projection);
            std::vector<Complex> channelGains;
            for (size_t f = 0; f < omegas.size(); ++f)
                channelGains.emplace_back (weights[2 * f] / input, weights[2 * f + 1] / input);
            gains.push_back (channelGains);
        }
        return gains;
    }

private:
    ScopedDefaultEcoMode eco;

public:
    std::unique_ptr<PluginProcessor> processor;

private:
    double rate;
    int block;
    int elapsed = 0;
    FakePlayHead* playHead = nullptr;
};
} // namespace ProcessorMeasurement
