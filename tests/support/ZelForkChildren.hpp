// Children forked (without exec) from a test process whose other threads go on working: the way a
// host that forks finds the library. POSIX only.
#pragma once

#include <functional>

struct ZelForkOutcome {
    int succeeded = 0;  // exited with status 0
    int failed = 0;     // exited otherwise, or ended by a signal
    int stuck = 0;      // still running after the limit: killed
};

// Forks that many children one after another, a short pause apart (so that the other threads take
// their locks again in between). Each child runs body and exits with its result, 0 for sound,
// without running anything of the parent's at exit. The parent waits for them all; a child still
// running after a generous limit is killed and counted stuck. A hang is the fault looked for: the
// limit is there to end it, not to judge speed.
ZelForkOutcome zelForkChildren(int children, const std::function<int()>& body);

// Why children forked in this build cannot be judged, or null. The AddressSanitizer runtime of GCC 12
// does not hold its allocator's locks across fork: a child forked while another thread refills its
// allocation cache finds that lock taken for ever and hangs in its first allocation, whatever the
// code under test does (seen once in about 40 children under load, inside the runtime's allocator).
const char* zelForkUnjudgedReason() noexcept;
