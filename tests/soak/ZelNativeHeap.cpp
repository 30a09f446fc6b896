/*
 * Picks one heap counter at compile time, the sanitizer runtime's before glibc's, because a
 * sanitizer replaces malloc and glibc's figures would then miss its blocks.
 */
#include "ZelNativeHeap.hpp"

#include <cstddef>
#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEL_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Tested in a nested #if, since a preprocessor without __has_feature cannot parse the call even
// behind a defined() check.
#define ZEL_SANITIZER_HEAP 1
#endif
#endif
#if defined(ZEL_SANITIZER_HEAP)
// The sanitizer runtimes' own figure (sanitizer/allocator_interface.h, which GCC does not install).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zelsoak {

std::int64_t heapInUse() noexcept {
#if defined(ZEL_SANITIZER_HEAP)
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out blocks that malloc served by mmap; hblkhd adds those.
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

}  // namespace zelsoak
