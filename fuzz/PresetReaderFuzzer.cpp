// libFuzzer entry for the preset reader: every byte string goes through the guarded parse and the
// interpretation into a preset record, as a file of the bank would. Any crash, hang, sanitizer
// report or document deeper than the reader's limit is a fault.

#include "FuzzChecks.h"

#include "presetbank/PresetFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto document = q19p::parsePresetBytes (data, size))
    {
        fuzzchecks::expectShallow (*document);
        PresetData preset;
        q19p::readPresetDocument (*document, "Fuzz", preset);
    }

    return 0;
}
