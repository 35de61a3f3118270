#include "AllocationCounter.h"

#include <cerrno>
#include <cstdint>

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

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define KELVRA_SANITIZED_ALLOCATOR 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
  #define KELVRA_SANITIZED_ALLOCATOR 1
 #endif
#endif

#if KELVRA_SANITIZED_ALLOCATOR

// The sanitizer owns malloc and free: a second replacement would hand its
// memory to glibc. Count through the allocator's own hook instead (declared
// here: GCC ships no allocator_interface.h).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));

namespace
{
    void onAllocation (const volatile void*, std::size_t) { note(); }
    void onRelease (const volatile void*) {}

    [[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
}

#else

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

#endif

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
