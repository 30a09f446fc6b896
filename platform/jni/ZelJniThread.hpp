// The JVM bridge's state of the calling thread, and the one place where it ends.
//
// A broker's threads run other components' thread-exit code in an order nobody controls: a host
// object with thread storage duration may call the library after the library's own per-thread
// clean-up has run. So the state is a plain thread-local record (trivially destructible: it can
// be read at any point of the thread's life), and its clean-up is a thread-exit hook of the
// operating system's, which runs after every C++ thread-local destructor of the thread. After the
// hook has run, the record says so, and the bridge works without per-thread state: conversions
// use buffers of their own, and a thread attached then is detached before the call returns.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zel {

// Arms the calling thread's exit hook (once per thread). False when it cannot be armed (the
// operating system refused), or when the thread's exit has begun.
bool armThreadExitHook() noexcept;

// A UTF-16 buffer of at least units for one conversion on the calling thread: the thread's own,
// grown on demand and kept up to kKeptBufferUnits, else one of the call's own in oneOff.
constexpr std::size_t kKeptBufferUnits = std::size_t{1} << 15;
jchar* conversionBuffer(std::size_t units, std::unique_ptr<jchar[]>& oneOff);

// Threads that this layer attached (and whose exit hook has not run yet).
std::size_t attachedThreads() noexcept;
// Threads this layer has attached, and detached at their end, since the process started.
std::uint64_t threadsAttachedEver() noexcept;
std::uint64_t threadsDetachedEver() noexcept;
// Records that the calling thread was attached by this layer to vm, to be detached by its hook.
void noteAttached(JavaVM* vm) noexcept;

// Detaches the calling thread from vm when it is still attached to it, and vm is still the
// process's JVM (after DestroyJavaVM, detaching would touch freed state).
void detachIfAttached(JavaVM* vm) noexcept;

}  // namespace zel
