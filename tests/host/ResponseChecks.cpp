#include "HostChecks.h"
#include "HostedInstance.h"

#include <array>
#include <complex>

// One filter at a time engaged through the host, its magnitude response measured with steady sines
// and compared with the closed form of its analog prototype.

namespace
{
using Complex = std::complex<double>;

constexpr double pi = juce::MathConstants<double>::pi;

// Every filter switched out and the saturation at zero. What still colours the path (the
// oversampling filters, the analog stage's roll-off far below the audio band) is measured in a
// reference run with these settings alone and divided out, so the ratio is the engaged filter's.
const std::vector<PlainValue> transparent { { "lpbtn", 0.0f },  { "hpbtn", 0.0f },   { "lshbtn", 0.0f },
                                            { "hshbtn", 0.0f }, { "sechpbtn", 0.0f }, { "classAB", 0.0f },
                                            { "qv_q19_evensat_btn", 0.0f } };

// The tones last 0.8 s: the start-up fade, the 20 ms switching ramps and the filters' transients are
// over after the settling time, and the whole run stays within the first drift period (1.025 s; with
// no transport in this host the drift clock starts at 0), where each drifting cutoff sits at its
// starting factor.
constexpr double responseSettlingSeconds = 0.3;
constexpr double windowSeconds = 0.5;
constexpr double responseToneLevel = 0.01; // low enough for the remaining stages to act linearly

// Whole numbers of cycles in the window (multiples of 2 Hz), many window bins apart, so each tone's
// windowed correlation ignores the others.
constexpr double probeFrequencies[] { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 16000, 20000 };

// The drift a cutoff starts with: depth × (0.5 + 0.25 Σ sin(phase)), the drift rows' sines at time 0.
double startingDriftFactor (double depth, std::array<double, 3> phases)
{
    double sum = 0.0;
    for (const auto phase : phases)
        sum += std::sin (phase);
    return 1.0 + depth * juce::jlimit (0.0, 1.0, 0.5 + 0.25 * sum);
}

const double lowPassDrift = startingDriftFactor (0.001, { 0.9, 2.3, 4.1 });
const double highPassDrift = startingDriftFactor (0.005, { 1.7, 5.2, 3.3 });

// The default revision's pair is designed with Q = 0.707 held in single precision.
constexpr double pairQ = (double) 0.707f;

Complex normalisedFrequency (double f, double cutoff) { return { 0.0, f / cutoff }; }

Complex analogLowPass (double f, double cutoff, double q)
{
    const auto s = normalisedFrequency (f, cutoff);
    return 1.0 / (s * s + s / q + 1.0);
}

Complex analogHighPass (double f, double cutoff, double q)
{
    const auto s = normalisedFrequency (f, cutoff);
    return s * s / (s * s + s / q + 1.0);
}

// Peaking prototype: unity far away, G at the centre and √G at the band edges, which lie
// centre/Q apart.
Complex analogBell (double f, double centre, double q, double gain)
{
    const auto rootGain = std::sqrt (gain);
    const auto bandwidth = centre / q;
    const auto real = centre * centre - f * f;
    return Complex { real, rootGain * bandwidth * f } / Complex { real, bandwidth * f / rootGain };
}

// The proportional bell: "lpgain" from 10^-0.95 to 10^0.3 maps to x from 0 to 1, the bell gain is
// 1 + 1.8 x and its Q 0.85 + 2.245 x^5.6. This x gives a gain of 2 (+6.02 dB).
constexpr double sixDecibelX = 1.0 / 1.8;
const float sixDecibelGainValue = (float) (std::pow (10.0, -0.95) + sixDecibelX * (std::pow (10.0, 0.3) - std::pow (10.0, -0.95)));
const double sixDecibelQ = 0.85 + 2.245 * std::pow (sixDecibelX, 5.6);

struct ResponseCase
{
    const char* name;
    std::vector<PlainValue> engaged;
    std::function<Complex (double)> prototype;
};

const std::vector<ResponseCase>& responseCases()
{
    static const std::vector<ResponseCase> cases {
        { "the high-pass at 100 Hz", { { "hpbtn", 1.0f }, { "dihp", 100.0f } },
          [] (double f) { return analogHighPass (f, 100.0 * highPassDrift, pairQ); } },
        { "the low-pass at 5 kHz", { { "lpbtn", 1.0f }, { "dilp", 5000.0f } },
          [] (double f) { return analogLowPass (f, 5000.0 * lowPassDrift, pairQ); } },
        { "a +6 dB bell at 1 kHz",
          { { "lshbtn", 1.0f }, { "bellbtn1", 1.0f }, { "lpfreq", 1000.0f }, { "lpgain", sixDecibelGainValue } },
          [] (double f) { return analogBell (f, 1000.0, sixDecibelQ, 2.0); } },
    };
    return cases;
}

// At the oversampled processing rate the matched designs stay within a few thousandths of a dB of
// their prototypes up to 20 kHz (the low-pass leaves 0.006 dB there). A cutoff that missed its drift
// factor would be 0.02 dB off at the high-pass's corner.
double toleranceDecibels (double frequency) { return frequency < 8000.0 ? 0.01 : 0.02; }

juce::AudioBuffer<float> makeTones (double sampleRate)
{
    juce::AudioBuffer<float> tones (2, juce::roundToInt ((responseSettlingSeconds + windowSeconds) * sampleRate));

    for (int i = 0; i < tones.getNumSamples(); ++i)
    {
        double sum = 0.0;
        for (const auto f : probeFrequencies)
            sum += responseToneLevel * std::sin (2.0 * pi * f * i / sampleRate);

        for (int channel = 0; channel < tones.getNumChannels(); ++channel)
            tones.setSample (channel, i, (float) sum);
    }

    return tones;
}

// The four-term Blackman-Harris window: sidelobes below -92 dB, so the slow settling of the analog
// stage's roll-off, which differs between runs with and without a high-pass, does not leak into the
// probes.
double window (int i, int length)
{
    const auto x = 2.0 * pi * i / length;
    return 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
}

using Spectrum = std::vector<Complex>; // one value per probe frequency

// Each channel's output correlated with every probe frequency over the window that carries the
// input from the settling time on, one reported latency later. Empty, with the reason, when there
// is no instance.
std::vector<Spectrum> measureSpectra (const HostedFormat& format, double sampleRate, const std::vector<PlainValue>& values,
                                      CheckOutcome& reason)
{
    const auto instance = createPrepared<float> (format, sampleRate, 2, values, reason);

    if (instance == nullptr)
        return {};

    const auto tones = makeTones (sampleRate);
    const auto output = HostedInstance::processInBlocks (*instance, tones);
    const auto latency = HostedInstance::settledLatency (*instance, expectedLatencyAt (sampleRate));
    instance->releaseResources();

    const auto first = juce::roundToInt (responseSettlingSeconds * sampleRate) + latency;
    const auto length = std::min (juce::roundToInt (windowSeconds * sampleRate), output.getNumSamples() - first);
    std::vector<Spectrum> spectra;

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        Spectrum spectrum;
        for (const auto f : probeFrequencies)
        {
            Complex sum;
            for (int i = 0; i < length; ++i)
                sum += window (i, length) * (double) output.getSample (channel, first + i)
                     * std::polar (1.0, -2.0 * pi * f * i / sampleRate);
            spectrum.push_back (sum);
        }
        spectra.push_back (spectrum);
    }

    return spectra;
}

std::vector<PlainValue> combined (std::vector<PlainValue> values, const std::vector<PlainValue>& more)
{
    values.insert (values.end(), more.begin(), more.end());
    return values;
}

double decibels (Complex h) { return 20.0 * std::log10 (std::abs (h)); }

CheckOutcome checkFilterResponse (const HostedFormat& format, const ResponseCase& c, double sampleRate)
{
    auto reason = CheckOutcome::pass();
    const auto reference = measureSpectra (format, sampleRate, transparent, reason);
    const auto filtered = reference.empty() ? reference : measureSpectra (format, sampleRate, combined (transparent, c.engaged), reason);

    if (filtered.empty())
        return reason;

    juce::StringArray problems;

    for (size_t channel = 0; channel < filtered.size(); ++channel)
    {
        for (size_t k = 0; k < std::size (probeFrequencies); ++k)
        {
            const auto f = probeFrequencies[k];
            const auto measured = decibels (filtered[channel][k] / reference[channel][k]);
            const auto expected = decibels (c.prototype (f));

            if (! (std::abs (measured - expected) <= toleranceDecibels (f)))
                problems.add ("channel " + juce::String (channel + 1) + " at " + juce::String (f) + " Hz: "
                              + juce::String (measured, 3) + " dB, the prototype " + juce::String (expected, 3) + " dB");
        }
    }

    return CheckOutcome::requireNone (problems);
}
} // namespace

std::vector<HostCheck> filterResponseChecks()
{
    std::vector<HostCheck> checks;

    for (const auto& c : responseCases())
        for (const auto sampleRate : { 48000.0, 96000.0 })
            checks.push_back ({ juce::String (c.name) + " follows its analog prototype at "
                                    + juce::String (juce::roundToInt (sampleRate)) + " Hz",
                                [&c, sampleRate] (const PluginUnderTest& plugin)
                                { return checkFilterResponse (plugin.format, c, sampleRate); } });

    return checks;
}
