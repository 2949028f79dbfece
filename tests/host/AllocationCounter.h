#pragma once

// Counts the heap allocations a thread makes while it is marked, so that a check can see every
// allocation inside a plug-in's process call, the plug-in framework's own included. This host
// stands in for the C library's allocation functions, which C++'s operator new calls too, and hands
// every call on to the library's own.
//
// The dynamic loader gives a thread its block of a library's thread-local storage when the thread
// first touches it, if the library was loaded at run time, as plug-ins are: an allocation of the C
// library's own, once per thread and library. Those are counted apart, by the code that asks.
namespace AllocationCounter
{
// False in a sanitizer build, whose runtime stands in for the allocation functions itself.
bool canCount() noexcept;

// Counts the allocations of the calling thread from construction to destruction.
class ScopedCount
{
public:
    ScopedCount() noexcept;
    ~ScopedCount();

    // Allocations so far in this scope: the loader's for thread-local storage, and all others.
    int loaderAllocations() const noexcept;
    int otherAllocations() const noexcept;

    ScopedCount (const ScopedCount&) = delete;
    ScopedCount& operator= (const ScopedCount&) = delete;

private:
    int loaderStart, otherStart;
};
} // namespace AllocationCounter
