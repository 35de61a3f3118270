#include "AllocationCounter.h"

#include <cerrno>
#include <cstdint>

// glibc lets a program replace malloc and friends; these forward to glibc's own
// allocator and count the calls made while a counter is alive. operator new
// and juce::HeapBlock both end up here.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    thread_local bool counting = false;
    thread_local std::size_t allocations = 0;

    inline void note() noexcept
    {
        if (counting)
            ++allocations;
    }
}

extern "C"
{
    void* malloc (std::size_t size)                    { note(); return __libc_malloc (size); }
    void* calloc (std::size_t n, std::size_t size)     { note(); return __libc_calloc (n, size); }
    void* realloc (void* p, std::size_t size)          { note(); return __libc_realloc (p, size); }
    void* memalign (std::size_t align, std::size_t size) { note(); return __libc_memalign (align, size); }
    void* aligned_alloc (std::size_t align, std::size_t size) { note(); return __libc_memalign (align, size); }
    void free (void* p)                                { __libc_free (p); }

    int posix_memalign (void** result, std::size_t align, std::size_t size)
    {
        if (align % sizeof (void*) != 0 || (align & (align - 1)) != 0)
            return EINVAL;

        note();

        if (auto* p = __libc_memalign (align, size))
        {
            *result = p;
            return 0;
        }

        return ENOMEM;
    }
}

ScopedAllocationCounter::ScopedAllocationCounter()
    : start (allocations), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = wasCounting;
}

std::size_t ScopedAllocationCounter::count() const
{
    return allocations - start;
}
