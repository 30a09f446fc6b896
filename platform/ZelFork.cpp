#include "ZelFork.hpp"

#if !defined(_WIN32)
#include <pthread.h>
#endif

void zelAtFork(void (*prepare)(), void (*parent)(), void (*child)()) noexcept {
#if defined(_WIN32)
    (void)prepare;
    (void)parent;
    (void)child;
#else
    // Fails only without memory; the process then goes without (and its children are at risk).
    pthread_atfork(prepare, parent, child);
#endif
}
