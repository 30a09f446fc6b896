#include "ZelForkChildren.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::seconds kLimit{60};

// The child's end: its result, or 3 for an exception out of body.
[[noreturn]] void runChild(const std::function<int()>& body) {
    int status = 3;
    try {
        status = body();
    } catch (...) {
    }
    _exit(status);
}

void tally(ZelForkOutcome& outcome, int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        ++outcome.succeeded;
    } else {
        ++outcome.failed;
    }
}

}  // namespace

ZelForkOutcome zelForkChildren(int children, const std::function<int()>& body) {
    ZelForkOutcome outcome;
    std::vector<pid_t> running;
    for (int i = 0; i < children; ++i) {
        const pid_t pid = fork();
        if (pid == 0) runChild(body);
        if (pid < 0) {
            ++outcome.failed;
            continue;
        }
        running.push_back(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!running.empty() && std::chrono::steady_clock::now() < deadline) {
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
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
        waitpid(pid, &status, 0);
        ++outcome.stuck;
    }
    return outcome;
}
