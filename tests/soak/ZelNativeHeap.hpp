// The C heap of the soak executable as the runs print it (malloc, which also serves the JVM's own
// native memory). The blocks of the global operator new, which the runs judge, are counted by
// zelisr_allocation_counter (ZelAllocationCounter.hpp).
#pragma once

#include <cstdint>

namespace zelsoak {

// Bytes of the C heap in use by the process: mallinfo2 (glibc), or the sanitizer allocator's
// figure under AddressSanitizer and ThreadSanitizer; -1 where neither is at hand. Free memory
// that the allocator keeps, and memory the allocator maps but hands out nothing of, are not in it.
std::int64_t heapInUse() noexcept;

}  // namespace zelsoak
