#include "support/AudioThreadGuard.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool watching = false;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t allocatedByteCount = 0;
thread_local std::size_t lockCount = 0;
std::atomic<const char*> failingThreadName { nullptr };

// JUCE's own record of the running thread (the system's name is cut at 15 characters). Looking it
// up may itself allocate the first time on a thread, hence the re-entry guard.
bool currentThreadIsNamed (const char* name)
{
    thread_local bool checking = false;
    if (checking)
        return false;

    checking = true;
    const auto* thread = juce::Thread::getCurrentThread();
    const bool named = thread != nullptr && thread->getThreadName() == name;
    checking = false;
    return named;
}

void failIfAsked()
{
    if (const char* name = failingThreadName.load(); name != nullptr && currentThreadIsNamed (name))
        throw std::bad_alloc();
}

void* allocate (std::size_t size)
{
    if (watching)
    {
        ++allocationCount;
        allocatedByteCount += size;
    }

    failIfAsked();

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (watching)
    {
        ++allocationCount;
        allocatedByteCount += size;
    }

    failIfAsked();

    const auto a = static_cast<std::size_t> (alignment);
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

AudioThreadGuard::AudioThreadGuard()
{
    allocationCount = 0;
    allocatedByteCount = 0;
    lockCount = 0;
    watching = true;
}

AudioThreadGuard::~AudioThreadGuard() { watching = false; }

std::size_t AudioThreadGuard::allocations() const noexcept { return allocationCount; }
std::size_t AudioThreadGuard::allocatedBytes() const noexcept { return allocatedByteCount; }
std::size_t AudioThreadGuard::locks() const noexcept { return lockCount; }

ScopedAllocationFailure::ScopedAllocationFailure (const char* threadName)
{
    // JUCE makes its record of threads on first use, under a spin lock that the check above would
    // take again from inside that allocation: make it now, while nothing fails.
    juce::ignoreUnused (juce::Thread::getCurrentThread());
    failingThreadName.store (threadName);
}
ScopedAllocationFailure::~ScopedAllocationFailure() { failingThreadName.store (nullptr); }

// The library's sized deletes forward to these.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// The nothrow forms (std::stable_sort takes its buffer with one) come from the same heap.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }

// Sized deletes: <new> declares them only where sized deallocation is on.
#if ! defined (__cpp_sized_deallocation)
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
#endif
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// Every mutex of the process goes through here first; the real lock is looked up once.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    static const auto realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (watching)
        ++lockCount;
    return realLock (mutex);
}
