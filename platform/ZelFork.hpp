// Handlers around fork(): prepare runs in the parent just before the process is copied, parent and
// child right after it in each process (POSIX pthread_atfork; any of them may be null). Where
// there is no fork (Windows), nothing is registered and the handlers never run. Handlers of this
// library are removed when it is unloaded.
#pragma once

void zelAtFork(void (*prepare)(), void (*parent)(), void (*child)()) noexcept;
