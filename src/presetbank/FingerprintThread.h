#pragma once

#include "presetbank/BankIndex.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace q19p
{
// What one background pass found: the fingerprint (0 when the bank is missing), the new snapshot
// (null when the scan failed) and the generations the pass was started with.
struct ScanResult
{
    juce::int64 fingerprint = 0;
    std::shared_ptr<BankIndex> index;
    int exclusionGeneration = 0;
    int refreshGeneration = 0;
    juce::StringArray missingStars; // of the stars the pass was given, those pruning may take (findMissingStars)
};

// The thread "Q19 preset bank poll": one scan of the bank per start, its result posted to the
// message thread. It takes no lock: its members are written by the message thread only while it
// is not running, and the snapshot it reuses is immutable.
class FingerprintThread : public juce::Thread
{
public:
    using Delivery = std::function<void (const ScanResult&)>;

    // deliver runs on the message thread, never after this object is gone.
    explicit FingerprintThread (Delivery deliver);

    // Asks a running pass to stop and waits for it, without a time limit.
    ~FingerprintThread() override;

    // Message thread, only while the thread is not running: what the next pass starts from, and the
    // stars whose presets it looks for.
    void seed (const juce::File& bankRoot, std::shared_ptr<BankIndex> cachedIndex, int exclusionGeneration,
               int refreshGeneration, juce::StringArray favourites);

    void run() override;

private:
    std::shared_ptr<Delivery> delivery; // posted results hold only a weak reference to it

    // Written by the message thread while the thread is not running; read by the thread.
    juce::File root;
    std::shared_ptr<BankIndex> cachedIndex;
    int exclusionGeneration = 0;
    int refreshGeneration = 0;
    juce::StringArray favourites;

    JUCE_DECLARE_NON_COPYABLE (FingerprintThread)
};
} // namespace q19p
