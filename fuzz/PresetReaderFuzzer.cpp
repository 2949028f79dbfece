// libFuzzer entry for the readers of stored bytes: every byte string goes through the preset
// reader (the guarded parse, then the interpretation into a preset record) and through a
// processor's session-state reader, as a host would hand it over. Any crash, hang or sanitizer
// report is a fault.

#include "presetbank/PresetFile.h"
#include "processor/PluginProcessor.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
// One instance for the whole run: building a processor per input would drown the readers in
// start-up work. It writes its Default preset into the home folder the fuzz script provides. It is
// never destroyed: JUCE's shutdown must not run from the exit handlers, after its own statics.
PluginProcessor& sessionReader()
{
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto* processor = new PluginProcessor();
    juce::ignoreUnused (initialiser);
    return *processor;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto document = q19p::parsePresetBytes (data, size))
    {
        PresetData preset;
        q19p::readPresetDocument (*document, "Fuzz", preset);
    }

    if (size <= (std::size_t) std::numeric_limits<int>::max())
        sessionReader().setStateInformation (data, (int) size);

    return 0;
}
