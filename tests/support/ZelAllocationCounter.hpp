// What the global operator new hands out, as the tests measure it: the blocks still live, the
// allocations of one size (or of a least size) while counting is on, and a hook at deallocations.
// A test executable gets these by linking zelisr_allocation_counter (ZelAllocationCounter.cpp),
// which replaces every form of the global operator new and delete; the library's allocations come
// there too, as long as the library is linked into the executable or shares its C++ runtime.
//
// Clang's ThreadSanitizer runtime defines operator new itself, statically: there nothing is
// replaced, liveBlocks() is -1 and the counts stay 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zeltest {

// Blocks allocated through the global operator new and not freed yet; -1 where operator new is
// not replaced. Exact when no other thread allocates at the time.
std::int64_t liveBlocks() noexcept;

// Starts counting allocations of exactly size bytes, from zero.
void startCountingAllocations(std::size_t size) noexcept;
// Starts counting allocations of minimum bytes or more, from zero (0: every allocation).
void startCountingLargeAllocations(std::size_t minimum) noexcept;
// Stops counting and returns the number counted since the start.
int stopCountingAllocations() noexcept;

// While set (null: unset), every deallocation through the global operator delete on the calling
// thread first calls hook: host code that runs while an object frees its members. A
// deallocation inside the hook does not call it again.
void setDeallocationHook(void (*hook)()) noexcept;

// While not 0, every allocation through the global operator new on the calling thread of at least
// that many bytes throws std::bad_alloc: memory running out in the middle of an operation (nothing
// is refused where operator new is not replaced).
void refuseAllocationsFrom(std::size_t minimum) noexcept;

}  // namespace zeltest
