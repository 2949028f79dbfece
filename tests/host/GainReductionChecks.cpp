// What a VST3 host sees of the limiter's gain reduction: the hidden "GR" parameter among the
// plug-in's output parameter changes, and the gain-reduction interface on its edit controller.

#include "HostChecks.h"
#include "HostedInstance.h"
#include "Vst3Access.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wshadow-field", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <juce_audio_processors/format_types/pslextensions/ipslgainreduction.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
constexpr double gainReductionSampleRate = 48000.0;

// A sine near full scale against the lowest threshold: the limiter takes well over 6 dB away.
const std::vector<PlainValue> limiting { { "qv_q19_vslmtr_btn", 1.0f }, { "qv_q19_vslmtr_sldr", -18.0f } };

// The sine rises over its first 200 ms: the read-out jumps to the largest reduction and falls only
// slowly, so a sudden start would keep the overshoot of the compressor's attack in it for seconds.
void fillWithLoudSine (juce::AudioBuffer<float>& block, int start)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto time = (start + i) / gainReductionSampleRate;
            const auto level = 0.9 * juce::jmin (1.0, time / 0.2);
            block.setSample (channel, i, (float) (level * std::sin (juce::MathConstants<double>::twoPi * 440.0 * time)));
        }
    }
}

// Feeds the loud sine through the host block by block at about the pace of a running host, so that
// the plug-in's own timer sees audio running, until done() holds; false when it never did (a hang).
template <typename Done>
bool processUntil (juce::AudioPluginInstance& instance, Done&& done)
{
    juce::AudioBuffer<float> block (2, HostedInstance::blockSize);
    juce::MidiBuffer midi;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) HostedInstance::longestWaitMilliseconds;

    for (int start = 0; juce::Time::getMillisecondCounter() < deadline; start += block.getNumSamples())
    {
        fillWithLoudSine (block, start);
        instance.processBlock (block, midi);

        if (done())
            return true;

        juce::Thread::sleep (5);
    }

    return false;
}
} // namespace

CheckOutcome checkGainReductionParameterFollowsTheLimiter (const PluginUnderTest& plugin)
{
    if (! plugin.format.publishesGainReductionReadout())
        return CheckOutcome::skip ("the format has no gain-reduction parameter");

    auto reason = CheckOutcome::pass();
    const auto instance = createPrepared<float> (plugin.format, gainReductionSampleRate, 2, limiting, reason);
    const auto unlimited = createPrepared<float> (plugin.format, gainReductionSampleRate, 2, { { "qv_q19_vslmtr_btn", 0.0f } }, reason);
    if (instance == nullptr || unlimited == nullptr)
        return reason;

    auto* component = Vst3Access::componentOf (*instance);
    auto* unlimitedComponent = Vst3Access::componentOf (*unlimited);
    const PluginUnderTest hosted { plugin.format, *instance };
    auto* readout = hosted.findParameter ("qv_q19_aax");
    auto* bypass = hosted.findParameter ("bypass");
    if (component == nullptr || unlimitedComponent == nullptr || readout == nullptr || bypass == nullptr)
        return CheckOutcome::fail ("no VST3 component, or qv_q19_aax or bypass not published");

    // A second limiting, then half a second with "bypass" switched on by the host; the same sine
    // through an instance without the limiter tells how much level the limiter takes.
    Vst3Access::DirectProcessing direct (*component), directUnlimited (*unlimitedComponent);
    Vst3Access::ParameterChanges hostChanges, pluginChanges, unlimitedChanges;
    const auto readoutId = Vst3Access::paramIdOf (*readout);
    juce::AudioBuffer<float> block (2, HostedInstance::blockSize);
    constexpr int limitedBlocks = (int) gainReductionSampleRate / HostedInstance::blockSize;
    // The read-out is sent once its 50 ms of audio are full: at 48 kHz every fifth block of 512.
    constexpr int blocksPerUpdate = 5;
    double limited = -1.0, bypassed = -1.0;
    float limitedPeak = 0.0f, unlimitedPeak = 0.0f;
    juce::StringArray problems;

    for (int index = 0; index < limitedBlocks * 3 / 2; ++index)
    {
        const bool bypassing = index >= limitedBlocks;
        const bool lastLimitedBlocks = ! bypassing && index >= limitedBlocks - 10;
        hostChanges.clear();
        if (bypassing)
            hostChanges.add (Vst3Access::paramIdOf (*bypass), 1.0);

        fillWithLoudSine (block, index * block.getNumSamples());
        direct.process (block, &hostChanges, pluginChanges);
        if (lastLimitedBlocks)
            limitedPeak = juce::jmax (limitedPeak, block.getMagnitude (0, block.getNumSamples()));

        if (! bypassing)
        {
            fillWithLoudSine (block, index * block.getNumSamples());
            directUnlimited.process (block, nullptr, unlimitedChanges);
            if (lastLimitedBlocks)
                unlimitedPeak = juce::jmax (unlimitedPeak, block.getMagnitude (0, block.getNumSamples()));
        }

        const auto value = pluginChanges.lastValueOf (readoutId);
        if (! value)
            continue;

        if ((index + 1) % blocksPerUpdate != 0)
            problems.add ("sent in block " + juce::String (index) + ", before its 50 ms were full");
        if (std::abs (*value * 1000.0 - std::round (*value * 1000.0)) > 1.0e-4)
            problems.add ("sent " + juce::String (*value, 6) + ", off its 0.001 grid");

        (bypassing ? bypassed : limited) = *value;
    }
    instance->releaseResources();
    unlimited->releaseResources();

    // The read-out is the share of the level the limiter takes away, 1 - 10^(-GR / 20).
    const auto takenDb = juce::Decibels::gainToDecibels ((double) unlimitedPeak / (double) limitedPeak);
    const auto readDb = -juce::Decibels::gainToDecibels (1.0 - limited, -200.0);
    if (! (limitedPeak > 0.0f && takenDb > 6.0))
        problems.add ("the limiter took only " + juce::String (takenDb, 2) + " dB");
    if (std::abs (readDb - takenDb) > 0.25)
        problems.add ("while limiting the read-out was last sent as " + juce::String (limited) + ", "
                      + juce::String (readDb, 2) + " dB, with " + juce::String (takenDb, 2) + " dB taken");
    if (bypassed != 0.0)
        problems.add ("bypassed, the read-out was last sent as " + juce::String (bypassed));

    return CheckOutcome::requireNone (problems);
}

CheckOutcome checkGainReductionInterfaceAnswers (const PluginUnderTest& plugin)
{
    if (Vst3Access::componentOf (plugin.instance) == nullptr)
        return CheckOutcome::skip ("not a VST3 instance");

    auto reason = CheckOutcome::pass();
    const auto instance = createPrepared<float> (plugin.format, gainReductionSampleRate, 2, limiting, reason);
    if (instance == nullptr)
        return reason;

    const Vst3Access::ConnectedController connected (*Vst3Access::componentOf (*instance));
    if (connected.get() == nullptr || connected.getError().isNotEmpty())
        return CheckOutcome::fail (connected.getError());

    void* found = nullptr;
    if (connected.get()->queryInterface (Presonus::IGainReductionInfo_iid, &found) != Steinberg::kResultOk || found == nullptr)
        return CheckOutcome::fail ("the edit controller does not offer the gain-reduction interface");

    auto* info = static_cast<Presonus::IGainReductionInfo*> (found);
    double shown = 0.0;
    bool neverPositive = true;
    const bool limitingShown = processUntil (*instance, [&]
    {
        shown = info->getGainReductionValueInDb();
        neverPositive = neverPositive && shown <= 0.0;
        return shown < -1.0;
    });
    info->release();
    instance->releaseResources();

    if (! neverPositive)
        return CheckOutcome::fail ("a positive gain reduction was shown");
    return CheckOutcome::require (limitingShown, "while limiting, the interface shows " + juce::String (shown) + " dB");
}
