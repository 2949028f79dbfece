/*
 * Carries a plug-in's state from one hosted instance to another and compares their parameters. The
 * first instance is given a few changed positions, processes a block and saves; the second, newly
 * created, loads that state, processes a block and is compared with the first index by index. A
 * parameter listed in the table of changes must match its table position, any other restorable one
 * what the first instance holds.
 */
#include "HostChecks.h"
#include "HostedInstance.h"

namespace
{
// Restored positions may differ from those set by the plug-in snapping them to its value grid.
constexpr float restoreTolerance = 0.001f;

struct Change
{
    const char* name;
    float position;
};

// One change of each kind, each far from its default.
constexpr Change changes[] { { "LPF SW", 0.0f },       { "Filter2 Freq", 0.2f },  { "Mode", 1.0f },
                             { "Sat", 0.3f },          { "Limiter Rls", 0.75f },  { "Main Out", 0.65f } };

// The gain-reduction read-out is written by the plug-in, not restored.
bool isRestorable (juce::AudioProcessorParameter& parameter) { return parameter.getName (1024) != "GR"; }

std::unique_ptr<juce::AudioPluginInstance> createPreparedForState (const HostedFormat& format, juce::String& error)
{
    auto instance = format.createInstance (44100.0, HostedInstance::blockSize, error);

    if (instance != nullptr)
        instance->prepareToPlay (44100.0, HostedInstance::blockSize);

    return instance;
}

// Returns an empty string on success. A missing name ends the loop at once, leaving the changes
// before it applied.
juce::String applyChanges (juce::AudioPluginInstance& instance)
{
    for (const auto& change : changes)
    {
        auto* parameter = HostedInstance::findParameterNamed (instance, change.name);

        if (parameter == nullptr)
            return "no parameter named " + juce::String (change.name);

        parameter->setValueNotifyingHost (change.position);
    }

    // A VST3 processor receives parameter changes with a process call, so a block runs before the
    // state is read.
    HostedInstance::processSilentBlock (instance);
    return {};
}

// A changed parameter is expected at its table position, not at what the saving instance reports,
// so a change that instance did not take up shows as a mismatch too. "Sat" gives 0.3 whatever
// savedPosition is; an unlisted name gives savedPosition back.
float expectedRestoredPosition (juce::AudioProcessorParameter& parameter, float savedPosition)
{
    for (const auto& change : changes)
        if (parameter.getName (1024) == change.name)
            return change.position;

    return savedPosition;
}
} // namespace

CheckOutcome checkStateRoundTrip (const PluginUnderTest& plugin)
{
    juce::String error;
    const auto saved = createPreparedForState (plugin.format, error);

    if (saved == nullptr)
        return CheckOutcome::fail (error);

    if (const auto problem = applyChanges (*saved); problem.isNotEmpty())
        return CheckOutcome::fail (problem);

    juce::MemoryBlock state;
    saved->getStateInformation (state);

    const auto restored = createPreparedForState (plugin.format, error);

    if (restored == nullptr)
        return CheckOutcome::fail (error);

    restored->setStateInformation (state.getData(), (int) state.getSize());
    HostedInstance::processSilentBlock (*restored);

    const auto& savedParameters = saved->getParameters();
    const auto& restoredParameters = restored->getParameters();

    // The loop below uses one index for both lists, so the counts must agree first.
    if (savedParameters.size() != restoredParameters.size())
        return CheckOutcome::fail ("parameter count changed");

    juce::StringArray problems;

    for (int i = 0; i < savedParameters.size(); ++i)
    {
        auto& parameter = *restoredParameters[i];

        if (! isRestorable (parameter))
            continue;

        const auto expected = expectedRestoredPosition (*savedParameters[i], savedParameters[i]->getValue());

        // With 0.2 expected, 0.2004 passes and 0.202 is listed.
        if (std::abs (parameter.getValue() - expected) > restoreTolerance)
            problems.add (parameter.getName (1024) + " at " + juce::String (parameter.getValue(), 4) + ", expected "
                          + juce::String (expected, 4));
    }

    return CheckOutcome::require (problems.isEmpty(), juce::String (state.getSize()) + " bytes of state; "
                                                          + problems.joinIntoString ("; "));
}
