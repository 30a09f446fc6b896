#include "ZelAllocationCounter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<std::size_t> gCountedSize{0};
std::atomic<bool> gOrLarger{false};  // count every size from gCountedSize on
std::atomic<int> gCounted{0};
thread_local void (*tDeallocationHook)() = nullptr;
thread_local bool tInDeallocationHook = false;
thread_local std::size_t tRefusedFrom = 0;

void deallocate(void* memory) noexcept {
    if (tDeallocationHook != nullptr && !tInDeallocationHook) {
        tInDeallocationHook = true;
        tDeallocationHook();
        tInDeallocationHook = false;
    }
    std::free(memory);
}

}  // namespace

namespace zeltest {

void startCountingAllocations(std::size_t size) noexcept {
    gCounted.store(0);
    gCountedSize.store(size);
    gOrLarger.store(false);
    gCounting.store(true);
}

void startCountingLargeAllocations(std::size_t minimum) noexcept {
    startCountingAllocations(minimum);
    gOrLarger.store(true);
}

int stopCountingAllocations() noexcept {
    gCounting.store(false);
    return gCounted.load();
}

void setDeallocationHook(void (*hook)()) noexcept {
    tDeallocationHook = hook;
}

void refuseAllocationsFrom(std::size_t minimum) noexcept {
    tRefusedFrom = minimum;
}

}  // namespace zeltest

// The other forms of operator new and delete of the standard library come down to these.
void* operator new(std::size_t size) {
    if (tRefusedFrom != 0 && size >= tRefusedFrom) throw std::bad_alloc();
    if (gCounting.load(std::memory_order_acquire)) {
        const std::size_t counted = gCountedSize.load(std::memory_order_relaxed);
        if (size == counted || (size > counted && gOrLarger.load(std::memory_order_relaxed)))
            gCounted.fetch_add(1);
    }
    for (;;) {
        if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void operator delete(void* memory) noexcept {
    deallocate(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    deallocate(memory);
}
