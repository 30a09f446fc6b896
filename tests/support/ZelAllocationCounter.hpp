// Counts the allocations of one size, or of a least size, made through the global operator new
// while counting is on, and calls a hook at deallocations. The test executable replaces the
// global operator new and delete for this (ZelAllocationCounter.cpp).
#pragma once

#include <cstddef>

namespace zeltest {

// Starts counting allocations of exactly size bytes, from zero.
void startCountingAllocations(std::size_t size) noexcept;
// Starts counting allocations of minimum bytes or more, from zero.
void startCountingLargeAllocations(std::size_t minimum) noexcept;
// Stops counting and returns the number counted since the start.
int stopCountingAllocations() noexcept;

// While set (null: unset), every deallocation through the global operator delete on the calling
// thread first calls hook: host code that runs while an object frees its members. A
// deallocation inside the hook does not call it again.
void setDeallocationHook(void (*hook)()) noexcept;

// While not 0, every allocation through the global operator new on the calling thread of at least
// that many bytes throws std::bad_alloc: memory running out in the middle of an operation.
void refuseAllocationsFrom(std::size_t minimum) noexcept;

}  // namespace zeltest
