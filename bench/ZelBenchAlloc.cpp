/*
 * Replaces the process's global operator new and delete and counts what goes through them. The
 * forms of new end in allocate(), which raises the calling thread's count, and the forms of delete
 * end in release(). While gTrack is on, both also pass the block's size to account(), which keeps
 * the live total and its peak. Nothing on these paths may itself use operator new, or it would
 * recurse. The shared counters are relaxed atomics: each is exact by itself, but none orders other
 * memory.
 */
#include "ZelBenchAlloc.hpp"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Not atomic, since only the owning thread touches it. It counts attempts, so a failed request is
// included, and it does not go down on release.
thread_local std::uint64_t tAllocations = 0;
std::atomic<bool> gTrack{false};
std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gPeak{0};

void account(std::int64_t delta) noexcept {
    // fetch_add returns the value before the addition, so delta is added again: from 100 live
    // bytes, a delta of 32 gives 132.
    const std::int64_t live = gLive.fetch_add(delta, std::memory_order_relaxed) + delta;
    std::int64_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange loads the current peak into peak, so the loop ends once this thread has
    // stored its value or another one has stored a peak at least as high.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void* allocate(std::size_t size, std::size_t alignment) noexcept {
    ++tAllocations;
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        // malloc(0) may return null, which would pass for exhaustion here; one byte gives a
        // distinct block.
        block = std::malloc(size != 0 ? size : 1);
    } else if (posix_memalign(&block, alignment, size != 0 ? size : 1) != 0) {
        block = nullptr;
    }
    if (block != nullptr && gTrack.load(std::memory_order_relaxed)) {
        account(static_cast<std::int64_t>(malloc_usable_size(block) + sizeof(std::size_t)));
    }
    return block;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* block = allocate(size, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void release(void* block) noexcept {
    if (block == nullptr) return;
    if (gTrack.load(std::memory_order_relaxed)) {
        // Measured before free, and by the same formula as in allocate, so that a block's two
        // entries cancel out.
        account(-static_cast<std::int64_t>(malloc_usable_size(block) + sizeof(std::size_t)));
    }
    std::free(block);
}

constexpr std::size_t kDefault = alignof(std::max_align_t);

}  // namespace

namespace zelbench {

// One line each.
// clang-format off
std::uint64_t threadAllocations() noexcept { return tAllocations; }
void trackBytes(bool on) noexcept { gTrack.store(on, std::memory_order_relaxed); }
std::int64_t liveBytes() noexcept { return gLive.load(std::memory_order_relaxed); }
std::int64_t peakLiveBytes() noexcept { return gPeak.load(std::memory_order_relaxed); }
void resetPeak() noexcept { gPeak.store(gLive.load(std::memory_order_relaxed), std::memory_order_relaxed); }
// clang-format on

}  // namespace zelbench

// The replacements as a table, one line each.
// clang-format off
void* operator new(std::size_t size) { return allocateOrThrow(size, kDefault); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, kDefault); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, kDefault); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, kDefault); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
// clang-format on
