// libFuzzer entry for the session-state reader: every byte string is handed to a processor as a
// host hands over a saved chunk, then the processor saves its state again. Any crash, hang or
// sanitizer report is a fault, and so is a chunk the reader accepts deeper than its limit.

#include "FuzzChecks.h"

#include "processor/PluginProcessor.h"
#include "processor/SessionChunk.h"

#include <cstddef>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
// One instance for the whole run: building a processor per input would drown the reader in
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
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    if (const auto contents = SessionChunk::read (data, (int) size))
        fuzzchecks::expectShallow (*contents->state);

    auto& processor = sessionReader();
    processor.setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
