// The counting allocator of the benchmark executables. ZelBenchAlloc.cpp replaces the global
// operator new and delete of the process (the shared libraries' allocations included), so that a
// benchmark can tell how many heap allocations the measured code made and, for the memory probe,
// how many bytes were live at the peak.
#pragma once

#include <cstdint>

namespace zelbench {

// Heap allocations made by the calling thread so far. Costs nothing to other threads.
std::uint64_t threadAllocations() noexcept;

// Process-wide accounting of live heap bytes (each block's usable size and its size word): off by
// default, because it costs two atomic operations
// per allocation and per release, shared by all threads.
void trackBytes(bool on) noexcept;
std::int64_t liveBytes() noexcept;
std::int64_t peakLiveBytes() noexcept;
void resetPeak() noexcept;  // the peak becomes the current live count

}  // namespace zelbench
