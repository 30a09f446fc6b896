// Counts the allocations of one size made through the global operator new while counting is on.
// The test executable replaces the global operator new for this (ZelAllocationCounter.cpp).
#pragma once

#include <cstddef>

namespace zeltest {

// Starts counting allocations of exactly size bytes, from zero.
void startCountingAllocations(std::size_t size) noexcept;
// Stops counting and returns the number counted since the start.
int stopCountingAllocations() noexcept;

}  // namespace zeltest
