#pragma once

#include <cstddef>

// Counts heap allocations and mutex locks made by the current thread while a scope is open, so a
// test can prove that a block of audio processing allocates nothing and takes no lock.
// The counters see every operator new/delete and pthread_mutex_lock of the test binary.
class AudioThreadGuard
{
public:
    AudioThreadGuard();
    ~AudioThreadGuard();

    AudioThreadGuard (const AudioThreadGuard&) = delete;
    AudioThreadGuard& operator= (const AudioThreadGuard&) = delete;

    std::size_t allocations() const noexcept;
    // The bytes those allocations asked for, all told: a text copied again at every step shows here.
    std::size_t allocatedBytes() const noexcept;
    std::size_t locks() const noexcept;
};

// While it exists, every heap allocation on the juce::Thread of the given name throws
// std::bad_alloc, as when memory runs out.
class ScopedAllocationFailure
{
public:
    explicit ScopedAllocationFailure (const char* threadName);
    ~ScopedAllocationFailure();

    ScopedAllocationFailure (const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator= (const ScopedAllocationFailure&) = delete;
};
