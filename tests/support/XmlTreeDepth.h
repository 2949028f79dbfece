#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The element depth of a tree JUCE's parser built (the root is 1, text elements do not count),
// found without recursion so that it can measure trees that recursion could not.
inline int depthOfXmlTree (const juce::XmlElement& root)
{
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
    int deepest = 0;

    while (! pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max (deepest, depth);

        for (auto* child : element->getChildIterator())
            if (! child->isTextElement())
                pending.push_back ({ child, depth + 1 });
    }

    return deepest;
}
