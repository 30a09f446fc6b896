/*
 * Runs a test body in forked children and counts how they ended. The parent forks them in turn,
 * polls without blocking until one shared deadline, then kills and reaps those left. A fork that
 * fails counts as a failed child.
 */
#include "ZelForkChildren.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZEL_FORK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_FORK_UNDER_ASAN 1
#endif
#endif
#if !defined(ZEL_FORK_UNDER_ASAN)
#define ZEL_FORK_UNDER_ASAN 0
#endif

namespace {

constexpr std::chrono::seconds kLimit{60};

// The child's end: its result, or 3 for an exception out of body.
[[noreturn]] void runChild(const std::function<int()>& body) {
    int status = 3;
    try {
        status = body();
    } catch (...) {
    }
    // _exit skips the atexit handlers and static destructors inherited from the parent, and does
    // not flush its copied stdio buffers.
    _exit(status);
}

void tally(ZelForkOutcome& outcome, int status) {
    // WEXITSTATUS means something only after WIFEXITED holds, so the order of the tests matters.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        ++outcome.succeeded;
    } else {
        ++outcome.failed;
    }
}

}  // namespace

const char* zelForkUnjudgedReason() noexcept {
#if ZEL_FORK_UNDER_ASAN
    return "AddressSanitizer's allocator is not fork-safe: a child can hang inside it";
#else
    return nullptr;
#endif
}

ZelForkOutcome zelForkChildren(int children, const std::function<int()>& body) {
    ZelForkOutcome outcome;
    std::vector<pid_t> running;
    for (int i = 0; i < children; ++i) {
        const pid_t pid = fork();
        // runChild never returns, so a child cannot go on with this loop and fork children of its
        // own.
        if (pid == 0) runChild(body);
        if (pid < 0) {
            ++outcome.failed;
            continue;
        }
        running.push_back(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The clock starts after the last fork, and the limit covers all the children together.
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!running.empty() && std::chrono::steady_clock::now() < deadline) {
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            // With WNOHANG, waitpid answers 0 while the child still runs; its pid then stays
            // listed for the next round.
            if (waitpid(*it, &status, WNOHANG) == *it) {
                tally(outcome, status);
                it = running.erase(it);
            } else {
                ++it;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const pid_t pid : running) {
        kill(pid, SIGKILL);
        int status = 0;
        // This wait may block because SIGKILL cannot be caught; it reaps the child so that no
        // zombie stays behind.
        waitpid(pid, &status, 0);
        ++outcome.stuck;
    }
    return outcome;
}
