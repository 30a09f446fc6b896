// Inlining hints for the hot paths of the trace and string code, where the common case must stay
// small and the rare one out of line. GCC and Clang (MinGW-w64 too) take them; elsewhere they are
// empty.
#pragma once

#if defined(__GNUC__)
#define ZEL_NOINLINE __attribute__((noinline))
#define ZEL_ALWAYS_INLINE __attribute__((always_inline))
#else
#define ZEL_NOINLINE
#define ZEL_ALWAYS_INLINE
#endif
