#include "SavedPluginState.h"

#include <optional>

namespace SavedPluginState
{
namespace
{
// What AudioProcessor::copyXmlToBinary writes first: "VC2!" read as a little-endian number.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

// The plug-in's chunk found in a host state: the host state as text, the base64 run in it that
// holds the chunk, that run decoded, and where the chunk lies in the decoded bytes.
struct Location
{
    std::string hostText;
    bool hostTextIsXml = false; // the VST3 host saves its XML as JUCE's binary XML
    size_t runStart = 0, runLength = 0;
    juce::MemoryBlock decoded;
    size_t chunkStart = 0, chunkSize = 0;
};

bool isBase64Character (char c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '.' || c == '+';
}

bool holdsChunkAt (const juce::MemoryBlock& block, size_t offset)
{
    const auto* data = static_cast<const char*> (block.getData()) + offset;
    const auto available = (int) (block.getSize() - offset);
    return available > 8 && juce::ByteOrder::littleEndianInt (data) == binaryXmlMagic
        && juce::AudioProcessor::getXmlFromBinary (data, available) != nullptr;
}

// The chunk's offset and size in decoded bytes, when it holds one.
std::optional<std::pair<size_t, size_t>> findChunk (const juce::MemoryBlock& block)
{
    for (size_t offset = 0; offset + 8 < block.getSize(); ++offset)
    {
        if (! holdsChunkAt (block, offset))
            continue;

        // The magic, the text's length, the text and its terminating zero.
        const auto textLength = juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset + 4);
        return std::make_pair (offset, juce::jmin ((size_t) textLength + 9, block.getSize() - offset));
    }

    return std::nullopt;
}

std::optional<Location> locate (const juce::MemoryBlock& hostState)
{
    Location location;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
    {
        location.hostText = xml->toString().toStdString();
        location.hostTextIsXml = true;
    }
    else
    {
        location.hostText = hostState.toString().toStdString();
    }

    const auto& text = location.hostText;

    for (size_t start = 0; start < text.size(); ++start)
    {
        auto end = start;

        while (end < text.size() && isBase64Character (text[end]))
            ++end;

        juce::MemoryBlock decoded;

        if (end - start > 8 && decoded.fromBase64Encoding (text.substr (start, end - start)))
        {
            if (const auto chunk = findChunk (decoded))
            {
                location.runStart = start;
                location.runLength = end - start;
                location.decoded = std::move (decoded);
                std::tie (location.chunkStart, location.chunkSize) = *chunk;
                return location;
            }
        }

        start = end;
    }

    return std::nullopt;
}
} // namespace

std::unique_ptr<juce::XmlElement> read (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto location = locate (hostState);

    if (! location)
        return nullptr;

    const auto* chunk = static_cast<const char*> (location->decoded.getData()) + location->chunkStart;
    return juce::AudioProcessor::getXmlFromBinary (chunk, (int) location->chunkSize);
}

bool restoreReplacing (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostState,
                       const juce::XmlElement& pluginState)
{
    const auto location = locate (hostState);

    if (! location)
        return false;

    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (pluginState, chunk);

    // The bytes before and after the chunk (the wrapper's own data) stay as they were.
    const auto& decoded = location->decoded;
    const auto chunkEnd = location->chunkStart + location->chunkSize;
    juce::MemoryBlock replaced (decoded.getData(), location->chunkStart);
    replaced.append (chunk.getData(), chunk.getSize());
    replaced.append (static_cast<const char*> (decoded.getData()) + chunkEnd, decoded.getSize() - chunkEnd);

    auto text = location->hostText;
    text.replace (location->runStart, location->runLength, replaced.toBase64Encoding().toStdString());

    juce::MemoryBlock newHostState;

    if (location->hostTextIsXml)
    {
        const auto xml = juce::parseXML (text);

        if (xml == nullptr)
            return false;

        juce::AudioProcessor::copyXmlToBinary (*xml, newHostState);
    }
    else
    {
        newHostState.append (text.data(), text.size());
    }

    instance.setStateInformation (newHostState.getData(), (int) newHostState.getSize());
    return true;
}
} // namespace SavedPluginState
