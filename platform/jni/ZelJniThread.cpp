#include "jni/ZelJniThread.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "jni/ZelJvmLookup.hpp"

namespace zel {
namespace {

constexpr jint kJniVersion = JNI_VERSION_1_6;

// The calling thread's record: trivially destructible, so it can be read at any point of the
// thread's life, also after its clean-up.
struct JniThreadState {
    JavaVM* iAttachedVm;  // the JVM this layer attached the thread to; detached by the hook
    jchar* iBuffer;       // the conversion buffer, owned; freed by the hook
    std::size_t iBufferUnits;
    bool iHooked;  // the exit hook is armed for this thread
    bool iExited;  // the exit hook has run: the thread is ending
};

thread_local JniThreadState tState{nullptr, nullptr, 0, false, false};
std::atomic<std::size_t> gAttachedThreads{0};
// Since the process started: threads this layer attached, and those its exit hook detached.
std::atomic<std::uint64_t> gAttachedEver{0};
std::atomic<std::uint64_t> gDetachedEver{0};

// The thread's clean-up: frees the conversion buffer and detaches a thread that this layer
// attached, if it is still attached now. Later calls on the thread see iExited.
void endThread(JniThreadState& state) noexcept {
    state.iExited = true;
    state.iHooked = false;
    delete[] state.iBuffer;
    state.iBuffer = nullptr;
    state.iBufferUnits = 0;
    if (JavaVM* vm = state.iAttachedVm) {
        state.iAttachedVm = nullptr;
        detachIfAttached(vm);
        gAttachedThreads.fetch_sub(1, std::memory_order_relaxed);
        gDetachedEver.fetch_add(1, std::memory_order_relaxed);
    }
}

// The operating system's thread-exit hook: a thread-specific value whose destructor runs when
// the thread ends, after the thread's C++ thread-local destructors (a value set again during
// the destructors of other keys gets another round, so late users are covered too).
#if defined(_WIN32)
void NTAPI onThreadExit(void* value) {
    if (value != nullptr) endThread(*static_cast<JniThreadState*>(value));
}
struct ExitHook {
    DWORD iIndex = FlsAlloc(&onThreadExit);
    bool valid() const noexcept { return iIndex != FLS_OUT_OF_INDEXES; }
    bool arm(JniThreadState& state) const noexcept { return FlsSetValue(iIndex, &state) != 0; }
};
#else
extern "C" void zelOnThreadExit(void* value) {
    if (value != nullptr) endThread(*static_cast<JniThreadState*>(value));
}
struct ExitHook {
    pthread_key_t iKey{};
    bool iValid = pthread_key_create(&iKey, &zelOnThreadExit) == 0;
    bool valid() const noexcept { return iValid; }
    bool arm(JniThreadState& state) const noexcept { return pthread_setspecific(iKey, &state) == 0; }
};
#endif

// Created on first use and kept for the process: a thread may end at any time, also while
// statics are destroyed. The library is never unloaded (-z nodelete; pinned on Windows), so the
// hook's code is there whenever a thread that armed it ends, and a load after a dlclose is the
// same library with the same key.
const ExitHook* exitHook() noexcept {
    static const ExitHook* const hook = new (std::nothrow) ExitHook();
    return hook;
}

}  // namespace

bool armThreadExitHook() noexcept {
    JniThreadState& state = tState;
    if (state.iHooked) return true;
    if (state.iExited) return false;
    const ExitHook* hook = exitHook();
    if (hook == nullptr || !hook->valid() || !hook->arm(state)) return false;
    state.iHooked = true;
    return true;
}

jchar* conversionBuffer(std::size_t units, std::unique_ptr<jchar[]>& oneOff) {
    JniThreadState& state = tState;
    if (units <= state.iBufferUnits) return state.iBuffer;
    if (units <= kKeptBufferUnits && armThreadExitHook()) {
        // Grown in powers of two up to the kept size, so that a thread's buffer settles quickly.
        const std::size_t size = std::min(kKeptBufferUnits, std::max(units, 2 * state.iBufferUnits));
        jchar* grown = new jchar[size];
        delete[] state.iBuffer;
        state.iBuffer = grown;
        state.iBufferUnits = size;
        return grown;
    }
    oneOff.reset(new jchar[units]);
    return oneOff.get();
}

std::size_t attachedThreads() noexcept {
    return gAttachedThreads.load(std::memory_order_relaxed);
}

std::uint64_t threadsAttachedEver() noexcept {
    return gAttachedEver.load(std::memory_order_relaxed);
}

std::uint64_t threadsDetachedEver() noexcept {
    return gDetachedEver.load(std::memory_order_relaxed);
}

void noteAttached(JavaVM* vm) noexcept {
    JniThreadState& state = tState;
    if (state.iAttachedVm == nullptr) {
        gAttachedThreads.fetch_add(1, std::memory_order_relaxed);
        gAttachedEver.fetch_add(1, std::memory_order_relaxed);
    }
    state.iAttachedVm = vm;
}

void detachIfAttached(JavaVM* vm) noexcept {
    if (zel::createdJavaVM() != vm) return;
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion) == JNI_OK) vm->DetachCurrentThread();
}

}  // namespace zel
