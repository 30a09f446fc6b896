#include "ZelNativeHeap.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEL_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZEL_SANITIZER_HEAP 1
#endif
#endif
#if defined(ZEL_SANITIZER_HEAP)
// The sanitizer runtimes' own figure (sanitizer/allocator_interface.h, which GCC does not install).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Clang's ThreadSanitizer runtime defines operator new itself, statically: there is no counting.
#define ZEL_REPLACE_NEW 1
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#undef ZEL_REPLACE_NEW
#endif
#endif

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

std::atomic<std::int64_t>& stripe() noexcept {
    const auto key = reinterpret_cast<std::uintptr_t>(&tStripeKey);
    return gStripes[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 58) % kStripes].blocks;
}

// Every form of operator new and delete comes down to these two (the runtime's own forms do not
// all call the plain ones: AddressSanitizer's nothrow form does not).
void* allocate(std::size_t size, std::size_t alignment) {
    for (;;) {
        void* memory = nullptr;
        if (alignment == 0) {
            memory = std::malloc(size == 0 ? 1 : size);
        } else {
            memory = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        }
        if (memory != nullptr) {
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

void release(void* memory) noexcept {
    if (memory == nullptr) return;
    stripe().fetch_sub(1, std::memory_order_relaxed);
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
    release(memory);
}
void operator delete[](void* memory) noexcept {
    release(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    release(memory);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept {
    release(memory);
}
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept {
    release(memory);
}
void operator delete(void* memory, std::align_val_t /*alignment*/) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::align_val_t /*alignment*/) noexcept {
    release(memory);
}
void operator delete(void* memory, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
    release(memory);
}
void operator delete(void* memory, std::align_val_t /*alignment*/, const std::nothrow_t& /*tag*/) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::align_val_t /*alignment*/, const std::nothrow_t& /*tag*/) noexcept {
    release(memory);
}
#endif

namespace zelsoak {

std::int64_t liveBlocks() noexcept {
#if defined(ZEL_REPLACE_NEW)
    std::int64_t sum = 0;
    for (const Stripe& s : gStripes) sum += s.blocks.load(std::memory_order_relaxed);
    return sum;
#else
    return -1;
#endif
}

std::int64_t heapInUse() noexcept {
#if defined(ZEL_SANITIZER_HEAP)
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

}  // namespace zelsoak
