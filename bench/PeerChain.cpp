// The chain of open plug-ins a channel strip replaces on a track, hosted through JUCE's LV2 hosting:
// x42 fil4 (equaliser), calf Saturator, calf TapeSimulator and the LSP limiter in series, each at its
// defaults, stereo, on different noise in each channel. Prints its realtime factor (seconds of audio
// per second of this thread's CPU time, the best of several runs) for q19_bench, which measures the
// engine beside it in the same run.
//
// Usage: q19_peer_chain <sample rate> <block size>
// Exit status: 0 measured, 1 a plug-in is missing (bench/install-peer-chain.sh installs them),
// 2 wrong arguments.

#include <juce_audio_processors/juce_audio_processors.h>

#include <ctime>
#include <iostream>

namespace
{
const char* const chain[] {
    "http://gareus.org/oss/lv2/fil4#stereo",
    "http://calf.sourceforge.net/plugins/Saturator",
    "http://calf.sourceforge.net/plugins/TapeSimulator",
    "http://lsp-plug.in/plugins/lv2/limiter_stereo",
};

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::LV2PluginFormat& format, const juce::String& uri, double rate,
                                                 int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);
    if (found.isEmpty())
    {
        error = "no LV2 plug-in " + uri;
        return nullptr;
    }

    auto instance = format.createInstanceFromDescription (*found.getFirst(), rate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (rate, blockSize);
    instance->prepareToPlay (rate, blockSize);
    return instance;
}

// One second of noise per channel, a different sequence in each, at -6 dBFS peak.
juce::AudioBuffer<float> noise (int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int ch = 0; ch < 2; ++ch)
    {
        juce::Random random (19 + ch);
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    }
    return buffer;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: q19_peer_chain <sample rate> <block size>\n";
        return 2;
    }

    const double rate = juce::String (argv[1]).getDoubleValue();
    const int blockSize = juce::String (argv[2]).getIntValue();
    if (rate <= 0.0 || blockSize <= 0)
    {
        std::cerr << "usage: q19_peer_chain <sample rate> <block size>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::LV2PluginFormat format;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    for (const auto* uri : chain)
    {
        juce::String error;
        plugins.push_back (load (format, uri, rate, blockSize, error));
        if (plugins.back() == nullptr)
        {
            std::cerr << error << " (bench/install-peer-chain.sh installs the chain)\n";
            return 1;
        }
    }

    const auto input = noise ((int) rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    const auto processBlock = [&]
    {
        if (position + blockSize > input.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input, ch, position, blockSize);
        position += blockSize;

        for (auto& plugin : plugins)
            plugin->processBlock (buffer, midi);
    };

    // Two seconds to settle, then the fastest of seven runs of two seconds each.
    const int blocksPerRun = (int) (2.0 * rate / blockSize);
    for (int b = 0; b < blocksPerRun; ++b)
        processBlock();

    double fastest = 1.0e9;
    for (int run = 0; run < 7; ++run)
    {
        const auto start = threadSeconds();
        for (int b = 0; b < blocksPerRun; ++b)
            processBlock();
        fastest = std::min (fastest, threadSeconds() - start);
    }

    for (auto& plugin : plugins)
        plugin->releaseResources();

    std::cout << "realtime " << (double) blocksPerRun * blockSize / rate / fastest << "\n";
    return 0;
}
