/*
 * Scans the bank once per start, building a new index beside the seeded one, and posts the outcome
 * to the message thread. A pass leaves the members as seeded, so its new index is reused only if
 * it is handed to seed() before the next start.
 */
#include "presetbank/FingerprintThread.h"

#include "presetbank/BankScan.h"
#include "presetbank/Favourites.h"

#include <juce_events/juce_events.h>

namespace q19p
{
FingerprintThread::FingerprintThread (Delivery deliver)
    : juce::Thread ("Q19 preset bank poll"),
      delivery (std::make_shared<Delivery> (std::move (deliver)))
{
}

FingerprintThread::~FingerprintThread()
{
    // The wait belongs here because the members run() reads are destroyed before the juce::Thread
    // base.
    stopThread (-1);
}

void FingerprintThread::seed (const juce::File& bankRoot, std::shared_ptr<BankIndex> cached, int exclusions, int refreshes,
                              juce::StringArray stars)
{
    jassert (! isThreadRunning());
    root = bankRoot;
    cachedIndex = std::move (cached);
    exclusionGeneration = exclusions;
    refreshGeneration = refreshes;
    favourites = std::move (stars);
}

void FingerprintThread::run()
{
    const auto bankRoot = root;
    const auto cache = cachedIndex;
    ScanResult result;
    result.exclusionGeneration = exclusionGeneration;
    result.refreshGeneration = refreshGeneration;

    auto index = std::make_shared<BankIndex>();
    const auto scanned = scanBank (bankRoot, this, *index, cache.get());

    // A stopped pass posts nothing, so a start does not guarantee a delivery.
    if (threadShouldExit())
        return;

    // A failed scan is still delivered, with fingerprint 0, a null index and its generations.
    if (scanned)
    {
        // The star search and the fingerprint both read the index, so they come before the move
        // that leaves it null.
        result.missingStars = findMissingStars (favourites, *index, bankRoot, this);
        result.fingerprint = index->fingerprint;
        result.index = std::move (index);
    }

    if (threadShouldExit())
        return;

    juce::MessageManager::callAsync ([weakDelivery = std::weak_ptr<Delivery> (delivery), result]
    {
        if (const auto target = weakDelivery.lock())
            (*target) (result);
    });
}
} // namespace q19p
