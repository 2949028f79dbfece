#pragma once

#include "presetbank/BankExclusions.h"
#include "presetbank/BankIndex.h"
#include "presetbank/FingerprintThread.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace q19p
{
// Keeps the bank's snapshot up to date for a browser: runs background passes, installs their
// results, keeps the exclusion lists and tells the browser when the bank changed on disk behind
// the plug-in's back. Everything here runs on the message thread except the passes themselves.
class BankScanner
{
public:
    struct Adoption
    {
        bool installed = false;         // a new snapshot replaced the previous one
        bool exclusionsCleared = false; // no exclusion came in while the pass ran
        bool bankChanged = false;       // the bank differs from the last re-read and no re-read happened meanwhile
        juce::int64 fingerprint = 0;
        juce::StringArray missingStars; // stars the pass found without their presets, which pruning may take
    };

    // Called with each delivered pass once it has been adopted. On bankChanged a visible browser
    // without an open panel re-reads its lists (noteBankReRead) and says so.
    std::function<void (const Adoption&)> onPassAdopted;

    // An empty or relative root means there is no bank: passes then find nothing.
    explicit BankScanner (const juce::File& bankRoot);

    // Stops a running pass and waits for it.
    ~BankScanner();

    const juce::File& getBankRoot() const noexcept { return root; }

    // Starts a pass from the installed snapshot unless one is running; true when one was started.
    // The pass also looks for the presets of the given stars (bank paths).
    bool startPass (const juce::StringArray& favourites = {});

    // Asks a running pass to stop at its next step, without waiting; it then posts nothing.
    void stopPass();

    bool isPassRunning() const;

    // The installed snapshot; null before the first pass was adopted.
    const std::shared_ptr<BankIndex>& getBankIndex() const noexcept { return bankIndex; }

    void excludePath (const juce::String& fullPath);
    void excludeFolder (const juce::String& fullFolderPath);
    bool isExcluded (const juce::String& fullPath) const { return exclusions.isExcluded (fullPath); }
    const BankExclusions& getExclusions() const noexcept { return exclusions; }

    // The message-thread side of a pass, started with exclusionGeneration.
    Adoption adoptBankIndex (juce::int64 fingerprint, std::shared_ptr<BankIndex> index, int exclusionGeneration,
                             const juce::StringArray& missingStars = {});

    // The lists were re-read. The bank as it is then becomes the known one: the first pass that starts
    // afterwards takes its fingerprint without reporting a change, and a pass running meanwhile
    // reports none. The walk over the whole bank that the fingerprint needs so stays off the message
    // thread; start that pass soon (awaitsKnownFingerprint), so that hardly any change made outside
    // the plug-in in between is taken for part of the re-read.
    void noteBankReRead();

    // The plug-in itself changed the bank outside a re-read: as noteBankReRead, so that no pass
    // reports the change as made on disk.
    void noteOwnWrite();

    // True from a re-read until a pass started after it has given the bank's fingerprint.
    bool awaitsKnownFingerprint() const noexcept { return ! knownFingerprint.has_value(); }

    std::optional<juce::int64> getKnownFingerprint() const noexcept { return knownFingerprint; }
    int getRefreshGeneration() const noexcept { return refreshGeneration; }

private:
    void deliver (const ScanResult& result);

    const juce::File root;
    std::shared_ptr<BankIndex> bankIndex;
    BankExclusions exclusions;
    int refreshGeneration = 0;
    int pendingRefreshGeneration = -1;
    std::optional<juce::int64> knownFingerprint; // none until the first pass after the last re-read
    FingerprintThread thread; // last member: destroyed, and so stopped, first

    JUCE_DECLARE_NON_COPYABLE (BankScanner)
};
} // namespace q19p
