#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wshadow-field", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wunused-parameter", "-Wextra-semi")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <optional>
#include <vector>

// Reaches past JUCE's VST3 hosting classes to what a VST3 host exchanges with a plug-in directly.
namespace Vst3Access
{
// The VST3 component behind a hosted instance, or null when it is not a VST3 instance.
Steinberg::Vst::IComponent* componentOf (const juce::AudioPluginInstance& instance);

// The VST3 parameter id behind a hosted parameter.
Steinberg::Vst::ParamID paramIdOf (const juce::AudioProcessorParameter& hosted);

// Parameter changes of one block, one point per change at offset 0, kept in storage reserved up
// front as a real-time host keeps them, so that a plug-in adding its changes costs no allocation.
// Lives on the stack of the caller, so it counts no references.
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    ParameterChanges();

    void add (Steinberg::Vst::ParamID id, double value);
    // The last value of the parameter in this block, if it changed.
    std::optional<double> lastValueOf (Steinberg::Vst::ParamID id) const;
    void clear() { used = 0; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) used; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Queue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) values.size(); }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                                Steinberg::int32& index) override;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::Vst::ParamID id = 0;
        std::vector<double> values;
    };

    static constexpr size_t pointsPerQueue = 16;
    std::vector<Queue> queues;
    size_t used = 0;
};

// Runs blocks of up to two channels through the component's audio processor as a host's process
// call does, with the host's parameter changes in and the plug-in's out, allocating nothing itself.
// The hosting instance must be prepared in the blocks' precision.
class DirectProcessing
{
public:
    explicit DirectProcessing (Steinberg::Vst::IComponent& component);
    ~DirectProcessing();

    bool isValid() const noexcept { return processor != nullptr; }

    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& block, ParameterChanges* input, ParameterChanges& output);

private:
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DirectProcessing)
};

// An edit controller of the plug-in's own class, made by the factory of the module the component
// lives in and connected to that component, which hands it the processor the host runs.
class ConnectedController
{
public:
    explicit ConnectedController (Steinberg::Vst::IComponent& component);
    ~ConnectedController();

    Steinberg::Vst::IEditController* get() const noexcept { return controller; }
    const juce::String& getError() const noexcept { return error; }

private:
    Steinberg::Vst::IComponent& component;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (ConnectedController)
};
} // namespace Vst3Access
