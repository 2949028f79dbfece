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

void fillWithLoudSine (juce::AudioBuffer<float>& block, int start)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, 0.9f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0
                                                                  * (start + i) / gainReductionSampleRate));
}

// Feeds the loud sine through the host block by block at about the pace of a running host, so that
// the plug-in's own timer sees audio running, until done() holds or two seconds have passed.
template <typename Done>
bool processUntil (juce::AudioPluginInstance& instance, Done&& done)
{
    juce::AudioBuffer<float> block (2, HostedInstance::blockSize);
    juce::MidiBuffer midi;
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;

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
    if (instance == nullptr)
        return reason;

    auto* component = Vst3Access::componentOf (*instance);
    const PluginUnderTest hosted { plugin.format, *instance };
    auto* readout = hosted.findParameter ("qv_q19_aax");
    auto* bypass = hosted.findParameter ("bypass");
    if (component == nullptr || readout == nullptr || bypass == nullptr)
        return CheckOutcome::fail ("no VST3 component, or qv_q19_aax or bypass not published");

    // Half a second limiting, then half a second with "bypass" switched on by the host.
    Vst3Access::DirectProcessing direct (*component);
    Vst3Access::ParameterChanges hostChanges, pluginChanges;
    const auto readoutId = Vst3Access::paramIdOf (*readout);
    juce::AudioBuffer<float> block (2, HostedInstance::blockSize);
    double limited = 0.0, bypassed = -1.0;

    for (int start = 0; start < (int) gainReductionSampleRate; start += block.getNumSamples())
    {
        const bool bypassing = start >= (int) gainReductionSampleRate / 2;
        hostChanges.clear();
        if (bypassing)
            hostChanges.add (Vst3Access::paramIdOf (*bypass), 1.0);

        fillWithLoudSine (block, start);
        direct.process (block, &hostChanges, pluginChanges);

        if (const auto value = pluginChanges.lastValueOf (readoutId))
            (bypassing ? bypassed : limited) = *value;
    }
    instance->releaseResources();

    if (! (limited > 0.5))
        return CheckOutcome::fail ("while limiting the read-out reached only " + juce::String (limited));
    return CheckOutcome::require (bypassed == 0.0, "bypassed, the read-out was last sent as " + juce::String (bypassed));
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
