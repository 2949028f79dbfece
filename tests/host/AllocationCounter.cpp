/*
 * Replaces the process's malloc, calloc, realloc, aligned_alloc and posix_memalign with versions
 * that note the call, then pass it to glibc's own allocator. A ScopedCount sets a thread-local
 * flag; while it is set, a noted call adds one to either of two thread-local totals, chosen by
 * whether its return address lies in the dynamic loader. The totals are not reset, so a scope
 * reports the difference from the values it saved at its start.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <dlfcn.h>
#include <link.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define Q19_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define Q19_COUNTS_ALLOCATIONS 0
 #endif
#endif

#ifndef Q19_COUNTS_ALLOCATIONS
 #define Q19_COUNTS_ALLOCATIONS 1
#endif

namespace
{
// The dynamic loader's code, found once before any counting starts.
struct AddressRange
{
    std::uintptr_t start = 0, end = 0;

    bool contains (const void* address) const noexcept
    {
        const auto value = reinterpret_cast<std::uintptr_t> (address);
        return start <= value && value < end;
    }
};

AddressRange findLoader()
{
    AddressRange loader;
    Dl_info info {};

    // The loader itself defines __tls_get_addr, so that address leads to its load base. If the
    // lookup fails the range stays empty, contains() is false for every address, and all
    // allocations count as other.
    if (dladdr (dlsym (RTLD_DEFAULT, "__tls_get_addr"), &info) == 0)
        return loader;

    loader.start = reinterpret_cast<std::uintptr_t> (info.dli_fbase);
    dl_iterate_phdr ([] (dl_phdr_info* object, std::size_t, void* found)
    {
        auto& range = *static_cast<AddressRange*> (found);
        if (object->dlpi_addr != range.start)
            return 0;

        // The range must reach the furthest segment: ends at 0x1000 and 0x2500 past the base give
        // base + 0x2500.
        for (int i = 0; i < object->dlpi_phnum; ++i)
            if (const auto& segment = object->dlpi_phdr[i]; segment.p_type == PT_LOAD)
                range.end = std::max<std::uintptr_t> (range.end, object->dlpi_addr + segment.p_vaddr + segment.p_memsz);
        return 1;
    }, &loader);
    return loader;
}

const AddressRange& loaderCode()
{
    static const auto loader = findLoader();
    return loader;
}

// Only the marked thread counts, and only it reads its counts: no atomics needed.
thread_local bool counting = false;
thread_local int loaderCount = 0, otherCount = 0;
} // namespace

namespace AllocationCounter
{
bool canCount() noexcept { return Q19_COUNTS_ALLOCATIONS != 0; }

// The comma runs the loader lookup before the flag is set. Its own allocations therefore go
// uncounted, and noteAllocation never starts the lookup from inside malloc.
ScopedCount::ScopedCount() noexcept : loaderStart ((loaderCode(), loaderCount)), otherStart (otherCount)
{
    counting = true;
}

ScopedCount::~ScopedCount() { counting = false; }
int ScopedCount::loaderAllocations() const noexcept { return loaderCount - loaderStart; }
int ScopedCount::otherAllocations() const noexcept { return otherCount - otherStart; }
} // namespace AllocationCounter

#if Q19_COUNTS_ALLOCATIONS
// glibc's allocator under its own names: the heap stays glibc's, every pointer is freed by it.
extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;
void* __libc_memalign (std::size_t, std::size_t) noexcept;
void __libc_free (void*) noexcept;
}

namespace
{
// The caller is the code that called the allocation function.
void noteAllocation (const void* caller) noexcept
{
    if (counting)
        ++(loaderCode().contains (caller) ? loaderCount : otherCount);
}
} // namespace

extern "C"
{
void* malloc (std::size_t size) noexcept
{
    // Taken here rather than in noteAllocation, where it could name this function instead of
    // malloc's caller.
    noteAllocation (__builtin_return_address (0));
    return __libc_malloc (size);
}

void* calloc (std::size_t number, std::size_t size) noexcept
{
    noteAllocation (__builtin_return_address (0));
    return __libc_calloc (number, size);
}

void* realloc (void* pointer, std::size_t size) noexcept
{
    noteAllocation (__builtin_return_address (0));
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation (__builtin_return_address (0));
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    // An alignment of 24 passes the first test with 8-byte pointers but fails the second, as 24 &
    // 23 is 16. Refused requests are not counted.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    noteAllocation (__builtin_return_address (0));
    auto* allocated = __libc_memalign (alignment, size);

    if (allocated == nullptr)
        return ENOMEM;

    *result = allocated;
    return 0;
}

void free (void* pointer) noexcept
{
    __libc_free (pointer);
}
}
#endif
