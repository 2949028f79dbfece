#pragma once

#include "support/XmlTreeDepth.h"

#include <cstdlib>

// Checks the fuzz targets make on what the readers accept; a failed check aborts, which libFuzzer
// reports with the input that caused it.
namespace fuzzchecks
{
// Nothing deeper than the readers' limit of 64 may ever be parsed.
inline void expectShallow (const juce::XmlElement& document)
{
    if (depthOfXmlTree (document) > 64)
        std::abort();
}
} // namespace fuzzchecks
