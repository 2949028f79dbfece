// Whether the audio thread allocates: every allocation inside the VST3 wrapper's process call is
// counted, the framework's own as well as the plug-in's, while the limiter works, the host
// automates a control and a switch, and the plug-in sends its gain-reduction read-out. The blocks
// run on a new thread, as a host's audio thread, which the dynamic loader gives its block of the
// plug-in's thread-local storage once, on first use.

#include "AllocationCounter.h"
#include "HostChecks.h"
#include "HostedInstance.h"
#include "Vst3Access.h"

#include <thread>

namespace
{
constexpr double allocationSampleRate = 48000.0;
constexpr int blocks = 200;

const std::vector<PlainValue> limitingSettings { { "qv_q19_vslmtr_btn", 1.0f }, { "qv_q19_vslmtr_sldr", -18.0f } };

template <typename Sample>
void fillWithLoudTone (juce::AudioBuffer<Sample>& block, int start)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (channel, i, (Sample) (0.9 * std::sin (juce::MathConstants<double>::twoPi * 440.0
                                                                    * (start + i) / allocationSampleRate)));
}

template <typename Sample>
CheckOutcome countAllocationsWhileProcessing (const PluginUnderTest& plugin)
{
    auto reason = CheckOutcome::pass();
    const auto instance = createPrepared<Sample> (plugin.format, allocationSampleRate, 2, limitingSettings, reason);
    if (instance == nullptr)
        return reason;

    const PluginUnderTest hosted { plugin.format, *instance };
    auto* component = Vst3Access::componentOf (*instance);
    auto* mix = hosted.findParameter ("mix");
    auto* phase = hosted.findParameter ("phase");
    if (component == nullptr || mix == nullptr || phase == nullptr)
        return CheckOutcome::fail ("no VST3 component, or mix or phase not published");

    Vst3Access::DirectProcessing direct (*component);
    Vst3Access::ParameterChanges hostChanges, pluginChanges;
    juce::AudioBuffer<Sample> block (2, HostedInstance::blockSize);
    int allocations = 0, blocksThatAllocated = 0, loaderAllocations = 0;

    std::thread audioThread ([&]
    {
        for (int index = 0; index < blocks; ++index)
        {
            hostChanges.clear();
            hostChanges.add (Vst3Access::paramIdOf (*mix), (index % 25) / 50.0);
            hostChanges.add (Vst3Access::paramIdOf (*phase), (index / 40) % 2);
            fillWithLoudTone (block, index * block.getNumSamples());

            const AllocationCounter::ScopedCount count;
            direct.process (block, &hostChanges, pluginChanges);
            allocations += count.otherAllocations();
            blocksThatAllocated += count.otherAllocations() > 0 ? 1 : 0;
            loaderAllocations += count.loaderAllocations();
        }
    });
    audioThread.join();
    instance->releaseResources();

    if (allocations != 0)
        return CheckOutcome::fail (juce::String (allocations) + " allocations in " + juce::String (blocksThatAllocated)
                                   + " of " + juce::String (blocks) + " blocks");

    return CheckOutcome::require (loaderAllocations <= 1, "the loader allocated thread-local storage "
                                                             + juce::String (loaderAllocations) + " times");
}
} // namespace

CheckOutcome checkProcessingAllocatesNothing (const PluginUnderTest& plugin, juce::AudioProcessor::ProcessingPrecision precision)
{
    if (Vst3Access::componentOf (plugin.instance) == nullptr)
        return CheckOutcome::skip ("only a VST3 instance is reached past the host's own processing");

    if (! AllocationCounter::canCount())
        return CheckOutcome::skip ("the sanitizer's runtime owns the allocation functions");

    return precision == juce::AudioProcessor::doublePrecision ? countAllocationsWhileProcessing<double> (plugin)
                                                               : countAllocationsWhileProcessing<float> (plugin);
}
