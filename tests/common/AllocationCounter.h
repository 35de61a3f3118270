#pragma once

#include <cstddef>

/** Counts heap allocations (malloc, calloc, realloc, memalign and friends,
    and with them every operator new and juce::HeapBlock) made on the current
    thread while an instance is alive. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t start;
    bool wasCounting;
};
