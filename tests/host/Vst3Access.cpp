/*
 * Drives a hosted VST3 plug-in through its raw interfaces, below JUCE's hosting layer. componentOf
 * supplies the component pointer from which both DirectProcessing and ConnectedController query
 * the interfaces they need. A block travels as a ProcessData whose parameter changes go in and
 * come back through ParameterChanges, a fixed pool of queues reused from block to block.
 * Interfaces obtained by query are counted references, which the destructors give back; the
 * parameter queues are plain members and ignore counting.
 */
#include "Vst3Access.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wshadow-field", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wunused-parameter", "-Wextra-semi")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <algorithm>
#include <array>

#include <dlfcn.h>

namespace Vst3Access
{
namespace
{
// The base class's other visit methods do nothing, so the pointer stays null for an instance of
// another format. The pointer is borrowed: no reference is added.
struct ComponentVisitor final : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

    Steinberg::Vst::IComponent* component = nullptr;
};

// A successful query adds a reference, so the caller must release a non-null result.
template <typename Interface>
Interface* queryOf (Steinberg::FUnknown& object, const Steinberg::TUID iid)
{
    void* result = nullptr;
    return object.queryInterface (iid, &result) == Steinberg::kResultOk ? static_cast<Interface*> (result) : nullptr;
}

// The factory of the loaded module whose code holds this object (its virtual table lies there).
Steinberg::IPluginFactory* factoryOfModuleHolding (void* object)
{
    Dl_info module {};
    // The object's first word is its virtual table pointer, an address inside the module's image,
    // which dladdr maps back to that module's file name.
    if (dladdr (*static_cast<void**> (object), &module) == 0)
        return nullptr;

    // RTLD_NOLOAD finds only a module that is already in the process, so this never loads a second
    // copy. It still adds a reference to the handle, which the dlclose below balances.
    void* handle = dlopen (module.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;

    using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();
    auto* getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    dlclose (handle); // the host keeps the module loaded
    return factory;
}
} // namespace

Steinberg::Vst::IComponent* componentOf (const juce::AudioPluginInstance& instance)
{
    ComponentVisitor visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

Steinberg::Vst::ParamID paramIdOf (const juce::AudioProcessorParameter& hosted)
{
    // JUCE exposes the id as decimal text. It is parsed as 64 bits because an unsigned 32-bit id
    // such as 3000000000 would not fit an int.
    const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&hosted);
    return withId != nullptr ? (Steinberg::Vst::ParamID) withId->getParameterID().getLargeIntValue()
                             : Steinberg::Vst::kNoParamId;
}

//==============================================================================
ParameterChanges::ParameterChanges() : queues (64)
{
    for (auto& queue : queues)
        queue.values.reserve (pointsPerQueue);
}

void ParameterChanges::add (Steinberg::Vst::ParamID id, double value)
{
    Steinberg::int32 index = 0;
    // A new id gets null once all 64 queues are taken, and its change is then dropped. The index
    // is reused here to receive the point's position.
    if (auto* queue = addParameterData (id, index))
        queue->addPoint (0, value, index);
}

std::optional<double> ParameterChanges::lastValueOf (Steinberg::Vst::ParamID id) const
{
    // Points are appended in order, so the last one is the newest. A queue that was opened but
    // never given a point counts as no change.
    for (size_t i = 0; i < used; ++i)
        if (queues[i].id == id && ! queues[i].values.empty())
            return queues[i].values.back();
    return std::nullopt;
}

Steinberg::Vst::IParamValueQueue* ParameterChanges::getParameterData (Steinberg::int32 index)
{
    // A negative index becomes a huge value when cast to size_t, so the one comparison rejects it
    // too.
    return juce::isPositiveAndBelow ((size_t) index, used) ? &queues[(size_t) index] : nullptr;
}

Steinberg::Vst::IParamValueQueue* ParameterChanges::addParameterData (const Steinberg::Vst::ParamID& id,
                                                                      Steinberg::int32& index)
{
    // An id keeps a single queue per block, so repeated calls collect their points in the same
    // place.
    for (size_t i = 0; i < used; ++i)
        if (queues[i].id == id)
            return &queues[(size_t) (index = (Steinberg::int32) i)];

    // The pool never grows: growing would allocate and would move queues whose addresses were
    // already handed out.
    if (used == queues.size())
        return nullptr;

    auto& queue = queues[used];
    queue.id = id;
    // The slot may hold points from an earlier block, since clearing the changes only resets the
    // count. Emptying the vector keeps its reserved capacity.
    queue.values.clear();
    // The index is the count before the increment: with two queues in use, the new one gets index
    // 2 and the count becomes 3.
    index = (Steinberg::int32) used++;
    return &queue;
}

Steinberg::tresult ParameterChanges::queryInterface (const Steinberg::TUID, void** obj)
{
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::tresult ParameterChanges::Queue::getPoint (Steinberg::int32 index, Steinberg::int32& offset,
                                                      Steinberg::Vst::ParamValue& value)
{
    if (! juce::isPositiveAndBelow ((size_t) index, values.size()))
        return Steinberg::kInvalidArgument;

    offset = 0;
    value = values[(size_t) index];
    return Steinberg::kResultOk;
}

Steinberg::tresult ParameterChanges::Queue::addPoint (Steinberg::int32, Steinberg::Vst::ParamValue value,
                                                      Steinberg::int32& index)
{
    // A full queue refuses the point, because push_back would otherwise allocate during
    // processing.
    if (values.size() == values.capacity())
        return Steinberg::kOutOfMemory;

    index = (Steinberg::int32) values.size();
    values.push_back (value);
    return Steinberg::kResultOk;
}

Steinberg::tresult ParameterChanges::Queue::queryInterface (const Steinberg::TUID, void** obj)
{
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

//==============================================================================
DirectProcessing::DirectProcessing (Steinberg::Vst::IComponent& component)
    : processor (queryOf<Steinberg::Vst::IAudioProcessor> (component, Steinberg::Vst::IAudioProcessor_iid))
{
}

DirectProcessing::~DirectProcessing()
{
    if (processor != nullptr)
        processor->release();
}

// Call only when isValid() is true, as the processor is dereferenced unchecked. The output changes
// are emptied first; the input changes are left for the caller to clear between blocks.
template <typename Sample>
void DirectProcessing::process (juce::AudioBuffer<Sample>& block, ParameterChanges* input, ParameterChanges& output)
{
    constexpr auto isDouble = std::is_same_v<Sample, double>;
    output.clear();

    // Processed in place, as hosts may.
    std::array<Sample*, 2> channels {};
    jassert (block.getNumChannels() <= (int) channels.size());
    // A mono block fills only the first pointer; the second stays null and numChannels is 1.
    std::copy_n (block.getArrayOfWritePointers(), juce::jmin (block.getNumChannels(), (int) channels.size()),
                 channels.begin());
    Steinberg::Vst::AudioBusBuffers bus {};
    bus.numChannels = block.getNumChannels();

    if constexpr (isDouble)
        bus.channelBuffers64 = channels.data();
    else
        bus.channelBuffers32 = channels.data();

    // The copy points at the same channels, so the plug-in overwrites its input, while flags it
    // sets on the output bus leave the input bus alone.
    auto outBus = bus;

    Steinberg::Vst::ProcessData data;
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = isDouble ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;
    data.numSamples = block.getNumSamples();
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &bus;
    data.outputs = &outBus;
    data.inputParameterChanges = input;
    data.outputParameterChanges = &output;

    processor->process (data);
}

// The template's body is visible only here, so these instantiations provide the two precisions
// other sources can link to.
template void DirectProcessing::process (juce::AudioBuffer<float>&, ParameterChanges*, ParameterChanges&);
template void DirectProcessing::process (juce::AudioBuffer<double>&, ParameterChanges*, ParameterChanges&);

//==============================================================================
ConnectedController::ConnectedController (Steinberg::Vst::IComponent& hosted) : component (hosted)
{
    auto* factory = factoryOfModuleHolding (&hosted);
    Steinberg::TUID controllerClass {};
    void* made = nullptr;

    // The order matters: the component fills in the class id that the factory then instantiates.
    // On failure the controller stays null and the destructor has nothing to undo.
    if (factory == nullptr || hosted.getControllerClassId (controllerClass) != Steinberg::kResultOk
        || factory->createInstance (controllerClass, Steinberg::Vst::IEditController_iid, &made) != Steinberg::kResultOk)
    {
        error = "the plug-in's factory makes no edit controller";
        return;
    }

    controller = static_cast<Steinberg::Vst::IEditController*> (made);
    controller->initialize (nullptr);
    controllerPoint = queryOf<Steinberg::Vst::IConnectionPoint> (*controller, Steinberg::Vst::IConnectionPoint_iid);
    componentPoint = queryOf<Steinberg::Vst::IConnectionPoint> (component, Steinberg::Vst::IConnectionPoint_iid);

    // A failure here leaves the controller set, so a non-null get() does not prove a connection;
    // getError() tells.
    if (controllerPoint == nullptr || componentPoint == nullptr || controllerPoint->connect (componentPoint) != Steinberg::kResultOk)
        error = "the edit controller does not connect to the component";
}

ConnectedController::~ConnectedController()
{
    // Teardown reverses the setup: the points are disconnected while both are still held, and the
    // controller is terminated before its last reference held here goes.
    if (controllerPoint != nullptr)
    {
        controllerPoint->disconnect (componentPoint);
        controllerPoint->release();
    }

    if (componentPoint != nullptr)
        componentPoint->release();

    if (controller != nullptr)
    {
        controller->terminate();
        controller->release();
    }
}
} // namespace Vst3Access
