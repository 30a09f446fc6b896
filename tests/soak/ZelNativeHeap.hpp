// The native heap of the soak executable as a leak moves it: the blocks of the global operator
// new that are still live (the executable replaces operator new and delete to count them; the
// library's allocations come here too), and the bytes of the C heap in use (malloc, which also
// serves the JVM's own native memory).
#pragma once

#include <cstdint>

namespace zelsoak {

// Blocks allocated through the global operator new and not freed yet; -1 where operator new
// cannot be replaced (Clang's ThreadSanitizer runtime defines it itself). Exact when no other
// thread allocates at the time.
std::int64_t liveBlocks() noexcept;

// Bytes of the C heap in use by the process: mallinfo2 (glibc), or the sanitizer allocator's
// figure under AddressSanitizer and ThreadSanitizer; -1 where neither is at hand. Free memory
// that the allocator keeps, and memory the allocator maps but hands out nothing of, are not in it.
std::int64_t heapInUse() noexcept;

}  // namespace zelsoak
