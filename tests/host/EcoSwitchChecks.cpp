#include "HostChecks.h"
#include "HostedInstance.h"

// A host changes the eco mode of a running instance by restoring a state that holds another mode
// (the editor's eco button is not a parameter). The instance rebuilds its engine in the background
// and swaps it in between two blocks, crossfading from the old engine's output to the new one's
// over 20 ms; its output must not glitch and its reported latency must follow.

namespace
{
constexpr double toneLevel = 0.25;
constexpr double toneFrequency = 997.0;
constexpr int blockSize = HostedInstance::blockSize;
// The crossfade from the replaced engine to the new one.
constexpr double handoverSeconds = 0.02;

// The filters and colouring switches off, so the output stays close to a delayed copy of the input.
const std::vector<PlainValue> nearlyTransparent {
    { "lpbtn", 0.0f }, { "hpbtn", 0.0f }, { "lshbtn", 0.0f }, { "hshbtn", 0.0f },
    { "sechpbtn", 0.0f }, { "classAB", 0.0f }, { "qv_q19_evensat_btn", 0.0f },
};

// The instance's own state with the eco mode replaced: the VST3 host keeps the plug-in's chunk as
// base64 text in an "IComponent" element of its own XML.
juce::MemoryBlock stateWithEcoMode (juce::AudioPluginInstance& instance, int mode, juce::String& error)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);

    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock chunk;
    if (component == nullptr || ! chunk.fromBase64Encoding (component->getAllSubText()))
    {
        error = "no plug-in chunk in the host's state";
        return {};
    }

    const auto session = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    if (session == nullptr)
    {
        error = "the plug-in's chunk is not XML";
        return {};
    }

    session->setAttribute ("q19_eco", mode);
    juce::AudioProcessor::copyXmlToBinary (*session, chunk);
    component->deleteAllTextElements();
    component->addTextElement (chunk.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*hostXml, result);
    return result;
}

// Plays a tone in real time, a block at a time, with the host's message loop running in between
// (the plug-in's timer does its part of the switch there), and keeps what comes out.
class TonePlayer
{
public:
    TonePlayer (juce::AudioPluginInstance& instanceToUse, double rate) : instance (instanceToUse), sampleRate (rate) {}

    void playBlock()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = (float) (toneLevel * std::sin (juce::MathConstants<double>::twoPi * toneFrequency * elapsed++ / sampleRate));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::roundToInt (1000.0 * blockSize / sampleRate));
    }

    void playFor (double seconds)
    {
        for (int n = 0; n < seconds * sampleRate; n += blockSize)
            playBlock();
    }

    // Plays until the host reports the latency, which comes once the engine rebuilt in the
    // background is swapped in; false when it never did (a hang).
    bool playUntilLatency (int expected)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) HostedInstance::longestWaitMilliseconds;

        while (instance.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < deadline)
            playBlock();

        return instance.getLatencySamples() == expected;
    }

    // Sample-to-sample steps larger than a tone of this level can take (with room for the analog
    // stage's colour), from sample `from` on: their positions.
    std::vector<int> jumpsFrom (int from) const
    {
        const double largestStep = 1.3 * toneLevel * 2.0 * std::sin (juce::MathConstants<double>::pi * toneFrequency / sampleRate);
        std::vector<int> jumps;
        for (int i = std::max (1, from); i < (int) output.size(); ++i)
            if (std::abs (output[(size_t) i] - output[(size_t) i - 1]) > largestStep)
                jumps.push_back (i);
        return jumps;
    }

    // Stretches of one tone period, from sample `from` on, whose peak falls below 70 % of `peak`:
    // where the output dropped out. Their count, less those of one dip no longer than the handover
    // crossfade: a tone that the two engines' latencies put out of phase passes through it there.
    int dropoutsFrom (int from, float peak) const
    {
        const int period = (int) std::ceil (sampleRate / toneFrequency);
        std::vector<int> starts;
        for (int start = from; start + period <= (int) output.size(); start += period / 2)
        {
            float largest = 0.0f;
            for (int i = start; i < start + period; ++i)
                largest = std::max (largest, std::abs (output[(size_t) i]));
            if (largest < 0.7f * peak)
                starts.push_back (start);
        }

        const bool oneHandoverDip = ! starts.empty() && starts.back() - starts.front() <= (int) (handoverSeconds * sampleRate);
        return oneHandoverDip ? 0 : (int) starts.size();
    }

    float peakFrom (int from) const
    {
        float largest = 0.0f;
        for (int i = from; i < (int) output.size(); ++i)
            largest = std::max (largest, std::abs (output[(size_t) i]));
        return largest;
    }

    int played() const { return (int) output.size(); }

private:
    juce::AudioPluginInstance& instance;
    double sampleRate;
    juce::int64 elapsed = 0;
    std::vector<float> output;
};
} // namespace

CheckOutcome checkEcoSwitchWhileAudioRuns (const HostedFormat& format, double sampleRate)
{
    if (! format.usesPluginValueTexts())
        return CheckOutcome::skip ("the state format of this check is the VST3 host's");

    auto reason = CheckOutcome::pass();
    const auto instance = createPrepared<float> (format, sampleRate, 2, nearlyTransparent, reason);
    if (instance == nullptr)
        return reason;

    TonePlayer player (*instance, sampleRate);
    const int fullLatency = expectedLatencyAt (sampleRate);
    if (! player.playUntilLatency (fullLatency))
        return CheckOutcome::fail ("reports " + juce::String (instance->getLatencySamples()) + " before any switch");
    const int settled = player.played();
    player.playFor (0.2);
    const float steadyPeak = player.peakFrom (settled);

    juce::StringArray problems;
    // Eco mode 2 runs without oversampling and without latency; mode 1 has the latency of mode 0
    // with half its oversampling.
    for (const auto& [mode, latency] : { std::pair { 2, 0 }, std::pair { 1, fullLatency }, std::pair { 0, fullLatency } })
    {
        juce::String error;
        const auto state = stateWithEcoMode (*instance, mode, error);
        if (error.isNotEmpty())
            return CheckOutcome::fail (error);

        const int before = player.played();
        instance->setStateInformation (state.getData(), (int) state.getSize());
        if (! player.playUntilLatency (latency))
            problems.add ("eco " + juce::String (mode) + ": latency stays " + juce::String (instance->getLatencySamples())
                          + ", not " + juce::String (latency));
        player.playFor (0.4);

        if (const int dropouts = player.dropoutsFrom (before, steadyPeak); dropouts > 0)
            problems.add ("eco " + juce::String (mode) + ": the output dropped out " + juce::String (dropouts) + " times");

        // A new latency is crossfaded in: nothing may jump.
        const auto jumps = player.jumpsFrom (before);
        if (! jumps.empty())
            problems.add ("eco " + juce::String (mode) + ": " + juce::String ((int) jumps.size())
                          + " jumps in the output, the first at sample " + juce::String (jumps.front() - before)
                          + " after the restore");
    }

    instance->releaseResources();
    return CheckOutcome::requireNone (problems);
}
