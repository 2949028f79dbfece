/*
 * Runs background passes over one bank and installs their results as the current snapshot. Each
 * pass is seeded with the exclusion and refresh generations of its start; on delivery,
 * adoptBankIndex compares them with the present ones to decide whether the exclusions can go and
 * whether the fingerprint still counts. A re-read empties the known fingerprint, and a pass
 * started afterwards supplies the new one.
 */
#include "presetbank/BankScanner.h"

namespace q19p
{
namespace
{
// Nothing is ever created or scanned at an empty or relative path.
juce::File usableRoot (const juce::File& root)
{
    return root.getFullPathName().startsWithChar ('/') ? root : juce::File();
}
} // namespace

BankScanner::BankScanner (const juce::File& bankRoot)
    : root (usableRoot (bankRoot)),
      thread ([this] (const ScanResult& result) { deliver (result); })
{
}

BankScanner::~BankScanner()
{
    thread.stopThread (-1);
}

bool BankScanner::startPass (const juce::StringArray& favourites)
{
    if (thread.isThreadRunning())
        return false;

    thread.seed (root, bankIndex, exclusions.getGeneration(), refreshGeneration, favourites);
    return thread.startThread();
}

void BankScanner::stopPass()
{
    thread.signalThreadShouldExit();
}

bool BankScanner::isPassRunning() const
{
    return thread.isThreadRunning();
}

void BankScanner::excludePath (const juce::String& fullPath)
{
    exclusions.excludePath (fullPath);
}

void BankScanner::excludeFolder (const juce::String& fullFolderPath)
{
    exclusions.excludeFolder (fullFolderPath);
}

void BankScanner::deliver (const ScanResult& result)
{
    pendingRefreshGeneration = result.refreshGeneration;
    const auto adoption = adoptBankIndex (result.fingerprint, result.index, result.exclusionGeneration, result.missingStars);

    if (onPassAdopted)
        onPassAdopted (adoption);
}

BankScanner::Adoption BankScanner::adoptBankIndex (juce::int64 fingerprint, std::shared_ptr<BankIndex> index,
                                                   int exclusionGeneration, const juce::StringArray& missingStars)
{
    Adoption adoption;
    adoption.fingerprint = fingerprint;
    adoption.missingStars = missingStars;

    if (index != nullptr)
    {
        bankIndex = std::move (index);
        adoption.installed = true;

        // An exclusion that came in during the pass may not be reflected in its index, so even one
        // keeps the whole list.
        if (exclusionGeneration == exclusions.getGeneration())
        {
            exclusions.clear();
            adoption.exclusionsCleared = true;
        }
    }

    const auto startedWith = std::exchange (pendingRefreshGeneration, -1);

    // A pass started at refresh generation 2 and delivered at 3 still installs its index, but its
    // fingerprint is ignored; -1, left by a direct call, skips this test.
    if (startedWith >= 0 && startedWith != refreshGeneration)
        return adoption;

    if (! knownFingerprint.has_value())
    {
        knownFingerprint = fingerprint;
        return adoption;
    }

    // The known fingerprint stays as it is, so later passes keep reporting the difference until
    // noteBankReRead.
    adoption.bankChanged = fingerprint != *knownFingerprint;
    return adoption;
}

void BankScanner::noteBankReRead()
{
    knownFingerprint.reset();
    ++refreshGeneration;
}

void BankScanner::noteOwnWrite()
{
    noteBankReRead();
}
} // namespace q19p
