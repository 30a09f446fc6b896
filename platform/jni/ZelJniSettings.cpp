/*
 * Holds two process-wide switches in atomics, so threads may set and read them concurrently
 * without a lock.
 */
#include <atomic>

#include "jni/ZelJNI.hpp"

namespace {

// Accesses are relaxed: a flag's new value orders no other memory between threads.
std::atomic<bool> gVerbose{false};
std::atomic<bool> gAddContext{true};

}  // namespace

void ZelJNI::setVerbose(bool on) noexcept {
    gVerbose.store(on, std::memory_order_relaxed);
}
bool ZelJNI::verbose() noexcept {
    return gVerbose.load(std::memory_order_relaxed);
}

void ZelJNI::setAddContext(bool on) noexcept {
    gAddContext.store(on, std::memory_order_relaxed);
}
bool ZelJNI::addContext() noexcept {
    return gAddContext.load(std::memory_order_relaxed);
}
