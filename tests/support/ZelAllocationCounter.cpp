#include "ZelAllocationCounter.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <malloc.h>  // _aligned_malloc, _aligned_free: the C runtime has no aligned_alloc
#endif

// Clang's ThreadSanitizer runtime defines operator new itself, statically: there is no counting.
#define ZEL_REPLACE_NEW 1
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#undef ZEL_REPLACE_NEW
#endif
#endif

namespace {

std::atomic<bool> gCounting{false};
std::atomic<std::size_t> gCountedSize{0};
std::atomic<bool> gOrLarger{false};  // count every size from gCountedSize on
std::atomic<int> gCounted{0};

void startCounting(std::size_t size, bool orLarger) noexcept {
    gCounted.store(0);
    gCountedSize.store(size);
    gOrLarger.store(orLarger);
    gCounting.store(true);
}

}  // namespace

#if defined(ZEL_REPLACE_NEW)
// GCC takes the free() below for a mismatch once it inlines the pair; here malloc and free do match.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

// Live blocks, counted in stripes so that the threads of a stress run do not all contend for
// one cache line; a thread's stripe follows from the address of its thread-local storage. A block
// freed on another thread than the one that allocated it moves two stripes: only the sum means
// anything.
constexpr std::size_t kStripes = 64;
struct alignas(64) Stripe {
    std::atomic<std::int64_t> blocks{0};
};
std::array<Stripe, kStripes> gStripes;
thread_local char tStripeKey;

thread_local void (*tDeallocationHook)() = nullptr;
thread_local bool tInDeallocationHook = false;
thread_local std::size_t tRefusedFrom = 0;  // 0: none refused

std::atomic<std::int64_t>& stripe() noexcept {
    const auto key = reinterpret_cast<std::uintptr_t>(&tStripeKey);
    return gStripes[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 58) % kStripes].blocks;
}

void count(std::size_t size) noexcept {
    if (!gCounting.load(std::memory_order_acquire)) return;
    const std::size_t counted = gCountedSize.load(std::memory_order_relaxed);
    if (size == counted || (size > counted && gOrLarger.load(std::memory_order_relaxed)))
        gCounted.fetch_add(1);
}

void* allocateBlock(std::size_t size, std::size_t alignment) noexcept {
    if (alignment == 0) return std::malloc(size == 0 ? 1 : size);
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
#if defined(_WIN32)
    return _aligned_malloc(rounded == 0 ? alignment : rounded, alignment);
#else
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
#endif
}

// Every form of operator new and delete comes down to these two (the runtime's own forms do not
// all call the plain ones: AddressSanitizer's nothrow form does not). alignment is 0 for the
// forms without one.
void* allocate(std::size_t size, std::size_t alignment) {
    if (tRefusedFrom != 0 && size >= tRefusedFrom) throw std::bad_alloc();
    count(size);
    for (;;) {
        if (void* memory = allocateBlock(size, alignment)) {
            stripe().fetch_add(1, std::memory_order_relaxed);
            return memory;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void release(void* memory, bool aligned) noexcept {
    if (memory == nullptr) return;
    if (tDeallocationHook != nullptr && !tInDeallocationHook) {
        tInDeallocationHook = true;
        tDeallocationHook();
        tInDeallocationHook = false;
    }
    stripe().fetch_sub(1, std::memory_order_relaxed);
#if defined(_WIN32)
    if (aligned) {
        _aligned_free(memory);
        return;
    }
#else
    (void)aligned;
#endif
    std::free(memory);
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size, 0);
}
void* operator new[](std::size_t size) {
    return allocate(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return allocateOrNull(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return allocateOrNull(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t& /*tag*/) noexcept {
    return allocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& /*tag*/) noexcept {
    return allocateOrNull(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept {
    release(memory, false);
}
void operator delete[](void* memory) noexcept {
    release(memory, false);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    release(memory, false);
}
void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    release(memory, false);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept {
    release(memory, false);
}
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept {
    release(memory, false);
}
void operator delete(void* memory, std::align_val_t /*alignment*/) noexcept {
    release(memory, true);
}
void operator delete[](void* memory, std::align_val_t /*alignment*/) noexcept {
    release(memory, true);
}
void operator delete(void* memory, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
    release(memory, true);
}
void operator delete[](void* memory, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
    release(memory, true);
}
void operator delete(void* memory, std::align_val_t /*alignment*/, const std::nothrow_t& /*tag*/) noexcept {
    release(memory, true);
}
void operator delete[](void* memory, std::align_val_t /*alignment*/, const std::nothrow_t& /*tag*/) noexcept {
    release(memory, true);
}
#endif

namespace zeltest {

std::int64_t liveBlocks() noexcept {
#if defined(ZEL_REPLACE_NEW)
    std::int64_t sum = 0;
    for (const Stripe& s : gStripes) sum += s.blocks.load(std::memory_order_relaxed);
    return sum;
#else
    return -1;
#endif
}

void startCountingAllocations(std::size_t size) noexcept {
    startCounting(size, false);
}

void startCountingLargeAllocations(std::size_t minimum) noexcept {
    startCounting(minimum, true);
}

int stopCountingAllocations() noexcept {
    gCounting.store(false);
    return gCounted.load();
}

void setDeallocationHook(void (*hook)()) noexcept {
#if defined(ZEL_REPLACE_NEW)
    tDeallocationHook = hook;
#else
    (void)hook;
#endif
}

void refuseAllocationsFrom(std::size_t minimum) noexcept {
#if defined(ZEL_REPLACE_NEW)
    tRefusedFrom = minimum;
#else
    (void)minimum;
#endif
}

}  // namespace zeltest
