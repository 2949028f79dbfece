#include "presetbank/PresetDetailsCache.h"

#include "presetbank/BankLists.h"
#include "presetbank/FileOperations.h"
#include "presetbank/PresetFile.h"

#include <juce_events/juce_events.h>

namespace q19p
{
namespace
{
PresetDetails readDetails (const juce::String& path)
{
    PresetData preset;
    PresetDetails details;
    details.readable = readPresetFile (BankLists::fileOf (path), preset);

    if (details.readable)
    {
        details.tags = preset.tags;
        details.description = preset.description;
    }

    return details;
}
} // namespace

PresetDetailsCache::PresetDetailsCache (std::function<void()> arrived, Reader reader)
    : onArrived (std::move (arrived)),
      read (reader != nullptr ? std::move (reader) : Reader (readDetails)),
      delivery (std::make_shared<Delivery> ([this] (const Arrival& arrival) { keep (arrival); }))
{
}

PresetDetailsCache::~PresetDetailsCache()
{
    // JUCE's pool gives a running job five seconds and then kills its thread, which may take a lock
    // of the C library or of JUCE down with it, or abort the process: the read is waited for.
    if (readers != nullptr)
        readers->removeAllJobs (true, -1);

    readers.reset();
}

std::optional<PresetDetails> PresetDetailsCache::find (const juce::String& path, juce::int64 lastWriteMs)
{
    if (const auto it = kept.find (path); it != kept.end() && it->second.lastWriteMs == lastWriteMs)
        return it->second.details;

    if (const auto it = requested.find (path); it != requested.end() && it->second == lastWriteMs)
        return std::nullopt;

    requested[path] = lastWriteMs;

    if (readers == nullptr)
        readers = std::make_unique<juce::ThreadPool> (1);

    readers->addJob ([path, forGeneration = generation, weakDelivery = std::weak_ptr<Delivery> (delivery), reader = read]
    {
        // The time is taken before the contents: a write in between leaves an older time with the
        // newer contents, which the next look-up then finds out of date and reads again.
        Arrival arrival { path, lastWriteTimeMs (BankLists::fileOf (path)), {}, forGeneration };
        arrival.details = reader (path);

        juce::MessageManager::callAsync ([weakDelivery, arrival]
        {
            if (const auto target = weakDelivery.lock())
                (*target) (arrival);
        });
    });

    return std::nullopt;
}

void PresetDetailsCache::clear()
{
    kept.clear();
    requested.clear();
    ++generation;
}

void PresetDetailsCache::keep (const Arrival& arrival)
{
    if (arrival.generation != generation)
        return;

    requested.erase (arrival.path);
    kept[arrival.path] = { arrival.lastWriteMs, arrival.details };

    if (onArrived)
        onArrived();
}
} // namespace q19p
