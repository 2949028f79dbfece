#pragma once

#include "presetbank/BankIndex.h"

#include <juce_core/juce_core.h>

// The walk over the bank that builds a BankIndex and the fingerprint that tells a bank changed on
// disk from an unchanged one. The walk reads only regular files, never enters a symbolic link to a
// folder, skips names beginning with "." and stops at its next step once its thread is asked to exit.
namespace q19p
{
// At most this many preset files are opened by one pass; the rest wait for later passes.
constexpr int scanReadBudget = 2000;

// Walks folder (inside root) and returns the fingerprint of its subtree: the wrapping sum, over every
// child, of its path's 64-bit hash and its last-write time. With an index, appends an entry for each
// preset file, reusing cache entries of unchanged files and opening at most budget others (budget
// is shared by all levels of one walk). thread, index and cache may be null. Returns 0 when thread
// was asked to exit.
juce::int64 scanFolder (const juce::File& root, const juce::File& folder, const juce::Thread* thread,
                        BankIndex* index, const BankIndex* cache, int& budget);

// Fills index from the bank at root (sorted, with its path map and fingerprint), opening at most
// scanReadBudget files. False when root is not a folder or thread was asked to exit.
bool scanBank (const juce::File& root, const juce::Thread* thread, BankIndex& index, const BankIndex* cache);

// The fingerprint of the bank without building an index; 0 when root is not a folder.
juce::int64 bankFingerprint (const juce::File& root);

} // namespace q19p
