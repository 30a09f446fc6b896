#include "ZelMutex.hpp"

#include <atomic>
#include <thread>

#include "ZelFork.hpp"

namespace {

#if !defined(_WIN32)

// The gate that fork closes: every ZelMutex held in the process counts in gHeld (tHeld of them on
// the holding thread). A thread that holds none waits at a closed gate before it takes one; one that
// holds some already goes on, since fork waits for it to let them go. Fork closes the gate and waits
// until the only ZelMutexes held are its own thread's.
std::atomic<unsigned long> gHeld{0};
std::atomic<bool> gClosed{false};
std::mutex gForking;  // one fork at a time closes the gate
thread_local unsigned long tHeld = 0;

void enterGate() {
    if (tHeld == 0) {
        for (;;) {
            if (!gClosed.load()) {
                gHeld.fetch_add(1);
                if (!gClosed.load()) break;
                gHeld.fetch_sub(1);
            }
            std::this_thread::yield();
        }
    } else {
        gHeld.fetch_add(1);
    }
    ++tHeld;
}

void leaveGate() noexcept {
    --tHeld;
    gHeld.fetch_sub(1);
}

void closeGate() {
    gForking.lock();
    gClosed.store(true);
    while (gHeld.load() != tHeld) std::this_thread::yield();
}

// In the parent, and in the child, where the forking thread is the same thread.
void openGate() {
    gClosed.store(false);
    gForking.unlock();
}

// At load: a fork from any time on finds the handlers in place.
[[maybe_unused]] const bool kForkHandled = (zelAtFork(closeGate, openGate, openGate), true);

#else

// No fork, no gate.
void enterGate() noexcept {}
void leaveGate() noexcept {}

#endif

}  // namespace

ZelMutex::ZelMutex() = default;
ZelMutex::~ZelMutex() = default;

ZelMutex::Mutex::Mutex(ZelMutex& mutex, int /*state*/) : iMutex(mutex) {
    enterGate();
    try {
        iMutex.iMutex.lock();
    } catch (...) {
        leaveGate();
        throw;
    }
}

ZelMutex::Mutex::~Mutex() {
    iMutex.iMutex.unlock();
    leaveGate();
}
