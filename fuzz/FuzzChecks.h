#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

// Checks the fuzz targets make on what the readers accept; a failed check aborts, which libFuzzer
// reports with the input that caused it.
namespace fuzzchecks
{
// The element depth of a parsed tree, found without recursion.
inline int depthOfTree (const juce::XmlElement& root)
{
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
    int deepest = 0;

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);

        for (auto* child : element->getChildIterator())
            pending.push_back ({ child, depth + 1 });
    }

    return deepest;
}

// Nothing deeper than the readers' limit of 64 (text elements one level below) may ever be parsed.
inline void expectShallow (const juce::XmlElement& document)
{
    if (depthOfTree (document) > 65)
        std::abort();
}
} // namespace fuzzchecks
