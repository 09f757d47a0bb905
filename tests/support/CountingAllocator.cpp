/*
 * Replaces the program's global new and delete with malloc and free, counting requests on the way.
 * The throwing and non-throwing forms share one counter, but only the non-throwing ones consult
 * the failure countdown. Both variables are atomic, so threads may allocate at the same time.
 */
#include "tests/support/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> g_allocations{0};
std::atomic<int> g_failNothrowIn{0};

void* AllocateNothrow(std::size_t size) noexcept
{
    ++g_allocations;
    const int countdown = g_failNothrowIn.load();
    // fetch_sub returns the value before the decrement: from 2, the first call sees 2 and
    // succeeds, the second sees 1 and returns null, leaving 0, which ends the countdown.
    if (countdown > 0 && g_failNothrowIn.fetch_sub(1) == 1)
        return nullptr;
    // operator new must give a non-null pointer for size 0, which malloc(0) does not promise.
    return std::malloc(size ? size : 1);
}

}  // namespace

long AllocationCount() { return g_allocations.load(); }

void FailNothrowAllocation(int nth) { g_failNothrowIn.store(nth); }

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNothrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateNothrow(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
