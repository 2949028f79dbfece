// libFuzzer entry for the preset reader: every byte string goes through the guarded parse and,
// when it yields a document, through the interpretation into a preset record. Any crash, hang or
// sanitizer report is a fault.

#include "presetbank/PresetFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto document = q19p::parsePresetBytes (data, size))
    {
        PresetData preset;
        q19p::readPresetDocument (*document, "Fuzz", preset);
    }

    return 0;
}
