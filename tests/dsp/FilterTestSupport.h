#pragma once

#include "dsp/filters/MatchedDesigns.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

// Independent references for the filter tests: closed-form analog prototypes, transfer functions
// evaluated straight from their taps, a long-double direct-form realisation and a steady-state
// gain measurement of any section.
namespace FilterTestSupport
{
using Complex = std::complex<double>;

constexpr double pi = 3.14159265358979323846;
constexpr double butterworthQ = 0.7071067811865476;
const std::vector<double> testRates { 44100.0, 48000.0, 96000.0, 192000.0 };

inline double omegaOf (double frequencyHz, double sampleRate) { return 2.0 * pi * frequencyHz / sampleRate; }
inline double decibels (Complex h) { return 20.0 * std::log10 (std::abs (h)); }
inline double decibels (double x) { return 20.0 * std::log10 (std::abs (x)); }

// Analog prototypes at frequency f for a cutoff f0 (any unit, the same for both).
inline Complex analogLowPass (double f, double f0, double q)
{
    const Complex s { 0.0, f / f0 };
    return 1.0 / (s * s + s / q + 1.0);
}

inline Complex analogHighPass (double f, double f0, double q)
{
    const Complex s { 0.0, f / f0 };
    return s * s / (s * s + s / q + 1.0);
}

inline Complex analogHighShelf (double f, double f0, double q, double addedGain)
{
    return 1.0 + addedGain * analogHighPass (f, f0, q);
}

// Peaking prototype with unity reference, peak gain G at w0 and sqrt(G) at the band edges.
inline Complex analogBell (double omega, double omega0, double bandwidth, double gain)
{
    const auto rootGain = std::sqrt (gain);
    const auto real = omega0 * omega0 - omega * omega;
    return Complex { real, rootGain * bandwidth * omega } / Complex { real, bandwidth * omega / rootGain };
}

// N(z)/D(z) with any number of taps; a[0] is 1.
struct TransferFunction
{
    std::vector<long double> b, a;
};

inline TransferFunction fromBiquad (const MatchedDesigns::BiquadCoefficients& c)
{
    return { { c.b0, c.b1, c.b2 }, { 1.0, c.a1, c.a2 } };
}

// D(z) of the matched poles with its taps in long double. The sections work from D(1) kept exact;
// rounding a1 and a2 to double moves D(1) by 1e-16, which for a 15 Hz pole pair at 192 kHz
// (D(1) about 2e-7) changes a filtered signal by a few 1e-12.
inline std::vector<long double> preciseDenominator (const MatchedDesigns::MatchedPoles& poles)
{
    const auto r = static_cast<long double> (poles.r);
    return { 1.0L, -2.0L * r * std::cos (static_cast<long double> (poles.omegaD)), r * r };
}

// (R0 + R1 z^-1)(1 - z^-1)^2 / D(z): the tilted high-pass, or with R1 = 0 the plain one.
inline TransferFunction highPassFunction (double rate, double frequency, double q, bool tilt)
{
    const auto factor = tilt ? MatchedDesigns::designHighPassTilt (rate, frequency, q)
                             : MatchedDesigns::TiltFactor { MatchedDesigns::designHighPass (rate, frequency, q).b0, 0.0 };
    const long double r0 = factor.r0, r1 = factor.r1;
    return { { r0, r1 - 2.0L * r0, r0 - 2.0L * r1, r1 }, preciseDenominator (MatchedDesigns::matchedPoles (rate, frequency, q)) };
}

// The band of the high shelf, (P4 (1 - z^-1)^2 + P3 (1 - z^-2)) / (4 D(z)).
inline TransferFunction shelfBandFunction (double rate, double frequency, double q, double addedGain)
{
    const auto band = MatchedDesigns::designShelfBand (rate, frequency, q, addedGain);
    const long double p3 = band.p3, p4 = band.p4;
    return { { 0.25L * (p4 + p3), -0.5L * p4, 0.25L * (p4 - p3) }, preciseDenominator (MatchedDesigns::matchedPoles (rate, frequency, q)) };
}

// 1 + gain H(z): a band added to the input it was filtered from.
inline TransferFunction addedToInput (TransferFunction band, double gain)
{
    band.b.resize (std::max (band.b.size(), band.a.size()), 0.0L);
    for (size_t i = 0; i < band.b.size(); ++i)
        band.b[i] = (i < band.a.size() ? band.a[i] : 0.0L) + static_cast<long double> (gain) * band.b[i];
    return band;
}

inline Complex evaluate (const TransferFunction& h, double omega)
{
    const auto zInverse = std::polar (1.0, -omega);
    const auto polynomial = [zInverse] (const std::vector<long double>& taps)
    {
        Complex sum = 0.0, power = 1.0;
        for (auto tap : taps)
        {
            sum += static_cast<double> (tap) * power;
            power *= zInverse;
        }
        return sum;
    };
    return polynomial (h.b) / polynomial (h.a);
}

inline Complex evaluate (const MatchedDesigns::BiquadCoefficients& c, double omega)
{
    return evaluate (fromBiquad (c), omega);
}

// Direct form I in long double: a realisation whose own rounding is far below the tolerances.
inline std::vector<double> filterReference (const TransferFunction& h, const std::vector<double>& input)
{
    std::vector<long double> x (h.b.size(), 0.0L), y (h.a.size(), 0.0L);
    std::vector<double> output;
    output.reserve (input.size());

    for (auto sample : input)
    {
        x.insert (x.begin(), sample);
        x.pop_back();
        long double sum = 0.0L;
        for (size_t i = 0; i < h.b.size(); ++i)
            sum += h.b[i] * x[i];
        for (size_t i = 1; i < h.a.size(); ++i)
            sum -= h.a[i] * y[i - 1];
        y.insert (y.begin(), sum);
        y.pop_back();
        output.push_back (static_cast<double> (sum));
    }

    return output;
}

inline double largestDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // A NaN on either side is the largest difference of all: no bound holds for it.
        const auto difference = std::abs (a[i] - b[i]);
        if (std::isnan (difference))
            return difference;
        largest = std::max (largest, difference);
    }
    return largest;
}

inline std::vector<double> whiteNoise (int numSamples, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<double> distribution (-1.0, 1.0);
    std::vector<double> noise (static_cast<size_t> (numSamples));
    for (auto& sample : noise)
        sample = distribution (generator);
    return noise;
}

inline juce::AudioBuffer<double> bufferOf (const std::vector<std::vector<double>>& channels)
{
    juce::AudioBuffer<double> buffer (static_cast<int> (channels.size()), static_cast<int> (channels.front().size()));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, channels[static_cast<size_t> (c)][static_cast<size_t> (i)]);
    return buffer;
}

inline std::vector<double> channelOf (const juce::AudioBuffer<double>& buffer, int channel)
{
    const auto* samples = buffer.getReadPointer (channel);
    return { samples, samples + buffer.getNumSamples() };
}

// Runs `process (buffer, start, length)` over a buffer in blocks of `blockSize`.
template <typename Process>
void processInBlocks (Process&& process, juce::AudioBuffer<double>& buffer, int blockSize = 512)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        process (buffer, start, std::min (blockSize, buffer.getNumSamples() - start));
}

// The steady-state complex gain per channel of a linear section at one frequency: a sine runs
// through it for half a second, then the output is fitted with a sine and a cosine.
template <typename Process>
std::vector<Complex> measureGain (Process&& process, double frequencyHz, double sampleRate, int numChannels = 2)
{
    const auto settle = static_cast<int> (sampleRate / 2);
    constexpr int window = 16384;
    const auto omega = omegaOf (frequencyHz, sampleRate);

    juce::AudioBuffer<double> buffer (numChannels, settle + window);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, std::sin (omega * i));

    processInBlocks (process, buffer);

    std::vector<Complex> gains;
    for (int c = 0; c < numChannels; ++c)
    {
        double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
        for (int i = settle; i < settle + window; ++i)
        {
            const auto s = std::sin (omega * i), co = std::cos (omega * i), y = buffer.getSample (c, i);
            ss += s * s;
            sc += s * co;
            cc += co * co;
            ys += y * s;
            yc += y * co;
        }
        const auto det = ss * cc - sc * sc;
        const auto sineWeight = (ys * cc - yc * sc) / det;
        const auto cosineWeight = (yc * ss - ys * sc) / det;
        gains.emplace_back (sineWeight, cosineWeight);
    }
    return gains;
}

// A click is a kink in the waveform: the largest second difference |y[n] - 2 y[n-1] + y[n-2]| of a
// channel. For a sine of amplitude A it is 4 A sin^2(w/2); a step of any size adds that size. The
// first samples are skipped: the onset of the test signal is a kink of its own.
inline double largestKink (const juce::AudioBuffer<double>& buffer, int channel, int skip = 200)
{
    double largest = 0.0;
    for (int i = skip + 2; i < buffer.getNumSamples(); ++i)
        largest = std::max (largest, std::abs (buffer.getSample (channel, i) - 2.0 * buffer.getSample (channel, i - 1) + buffer.getSample (channel, i - 2)));
    return largest;
}

// The largest kink a sine can show through a filter whose gain stays below maxGain, with a margin
// for the slow change of the filter.
inline double clickFreeBound (double frequency, double rate, double maxGain)
{
    const auto s = std::sin (pi * frequency / rate);
    return 1.5 * 4.0 * s * s * maxGain;
}

} // namespace FilterTestSupport
