#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace q19p
{
// What the browser's hover line tells of a preset file beyond its name.
struct PresetDetails
{
    bool readable = false;
    juce::StringArray tags;
    juce::String description;
};

// The details of preset files that the bank's index does not hold as they are now: saved or edited
// since the last pass, not yet scanned at all, or left for a later pass of a large bank. Each file
// is read once per last-write time on a background thread, so the message thread never waits on
// the disk for the hover line; the result is posted back and kept by path.
//
// Message thread only, apart from the reads, which share nothing with this object but the posted
// result.
class PresetDetailsCache
{
public:
    // What a read gives for a path; by default the preset file's tags and description.
    using Reader = std::function<PresetDetails (const juce::String& path)>;

    // onArrived runs on the message thread after a read was kept, never after this object is gone.
    explicit PresetDetailsCache (std::function<void()> onArrived, Reader read = {});

    // Waits for a read in progress, however long its disk takes, and never kills its thread;
    // nothing arrives afterwards.
    ~PresetDetailsCache();

    // The details of the file at path as last written at lastWriteMs (0 when its time cannot be
    // read). When they have not been read for that time, a read is started (once per path and
    // time) and nothing is given yet.
    std::optional<PresetDetails> find (const juce::String& path, juce::int64 lastWriteMs);

    // Forgets every kept read; a read still running is dropped when it arrives.
    void clear();

private:
    struct Kept
    {
        juce::int64 lastWriteMs = 0;
        PresetDetails details;
    };

    struct Arrival
    {
        juce::String path;
        juce::int64 lastWriteMs = 0;
        PresetDetails details;
        int generation = 0;
    };

    using Delivery = std::function<void (const Arrival&)>;

    void keep (const Arrival&);

    std::function<void()> onArrived;
    const Reader read;                             // called on the reading thread
    std::map<juce::String, Kept> kept;
    std::map<juce::String, juce::int64> requested; // path -> the last-write time a read was started for
    int generation = 0;                            // counts clear(): older reads are dropped
    std::shared_ptr<Delivery> delivery;            // posted reads hold only a weak reference to it
    std::unique_ptr<juce::ThreadPool> readers;     // made at the first read; last, so stopped first

    JUCE_DECLARE_NON_COPYABLE (PresetDetailsCache)
};
} // namespace q19p
