#include "ZelJVM.hpp"

#include <atomic>
#include <exception>

#include "ZelException.hpp"
#include "ZelLog.hpp"

#if defined(_WIN32)
// Defined here, so that zelplatform.dll exports it: a program that binds it to a reference
// (as EXPECT_EQ does) imports it from the DLL, and C++17 emits an inline constant only where
// it is used.
constexpr std::uint32_t ZelJVM::iNoJvmMessage;
#endif

namespace {

constexpr const char* kSourceFile = "platform/ZelJVM";
constexpr const char* kGetEnvironment = "ZelJVM::getEnvironment";
constexpr jint kJniVersion = JNI_VERSION_1_6;
constexpr int kFatalItemType = 3;

// The JVM named by the host; null means "use the one created in this process".
std::atomic<JavaVM*> gNamedVm{nullptr};
std::atomic<std::size_t> gAttachedThreads{0};

// The calling thread's environment, when this layer attached the thread. Only then is the
// pointer known to stay valid: this layer alone detaches the thread, at its end. A thread that
// someone else attached may be detached (and attached again, with a new environment) behind our
// back, so its environment is asked for afresh on every call (GetEnv, a thread-local read
// inside the JVM).
// Trivially constructible and destructible, so reading it costs a plain thread-local access.
struct CachedEnvironment {
    JavaVM* iVm;
    JNIEnv* iEnv;
    bool iEnded;  // the thread's detach guard has run: the thread is ending
};
thread_local CachedEnvironment tCached{nullptr, nullptr, false};

// Detaches the thread when it ends. Constructed only on a thread this layer attached.
class DetachGuard {
public:
    DetachGuard() = default;
    DetachGuard(const DetachGuard&) = delete;
    DetachGuard& operator=(const DetachGuard&) = delete;
    ~DetachGuard() {
        JavaVM* vm = tCached.iVm;
        tCached = CachedEnvironment{nullptr, nullptr, true};
        if (vm == nullptr) return;
        // After DestroyJavaVM the JVM is no longer listed; detaching then would touch freed state.
        JavaVM* created = nullptr;
        jsize count = 0;
        if (JNI_GetCreatedJavaVMs(&created, 1, &count) == JNI_OK && count > 0 && created == vm) {
            vm->DetachCurrentThread();
        }
        gAttachedThreads.fetch_sub(1, std::memory_order_relaxed);
    }
};

[[noreturn]] void raiseNoJvm(int line, const char* what, jint code) {
    ZelExceptionDetails details(kSourceFile, line, kGetEnvironment, ZelLog::iDefaultLogSource,
                                ZelJVM::iNoJvmMessage, 0);
    details << what;
    if (code != JNI_OK) details << static_cast<int>(code);
    ZelFatalException(details, kFatalItemType).raise();
    std::terminate();  // not reached: raise() throws
}

JNIEnv* attach(JavaVM* vm) {
    JavaVMAttachArgs args;
    args.version = kJniVersion;
    args.name = const_cast<char*>("zelisr-native");
    args.group = nullptr;
    JNIEnv* env = nullptr;
    const jint rc = vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK || env == nullptr) {
        raiseNoJvm(__LINE__, "AttachCurrentThreadAsDaemon failed", rc == JNI_OK ? JNI_ERR : rc);
    }
    if (tCached.iEnded) {
        // A thread-exit destructor that runs after our guard: the thread stays attached until it
        // ends, which as a daemon keeps nothing from shutting down; it is not counted.
        return env;
    }
    // Attached by us before, to a JVM that is no longer the one named: the guard exists already
    // and detaches from the JVM cached last.
    const bool guarded = tCached.iVm != nullptr;
    tCached = CachedEnvironment{vm, env, false};
    if (!guarded) {
        gAttachedThreads.fetch_add(1, std::memory_order_relaxed);
        // Constructed here, on the first attach of this thread, so its destructor runs at the
        // thread's end.
        thread_local DetachGuard guard;
        (void)guard;
    }
    return env;
}

}  // namespace

JNIEnv* ZelJVM::getEnvironment() {
    JavaVM* named = gNamedVm.load(std::memory_order_acquire);
    const CachedEnvironment& cached = tCached;
    if (cached.iEnv != nullptr && (named == nullptr || named == cached.iVm)) return cached.iEnv;

    JavaVM* vm = named != nullptr ? named : javaVM();
    if (vm == nullptr) raiseNoJvm(__LINE__, "No Java virtual machine in the process", JNI_OK);

    JNIEnv* env = nullptr;
    const jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
    if (rc == JNI_OK && env != nullptr) return env;
    if (rc != JNI_EDETACHED) raiseNoJvm(__LINE__, "GetEnv failed", rc == JNI_OK ? JNI_ERR : rc);
    return attach(vm);
}

void ZelJVM::setJavaVM(JavaVM* vm) noexcept {
    gNamedVm.store(vm, std::memory_order_release);
}

JavaVM* ZelJVM::javaVM() noexcept {
    JavaVM* named = gNamedVm.load(std::memory_order_acquire);
    if (named != nullptr) return named;
    JavaVM* created = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&created, 1, &count) != JNI_OK || count < 1) return nullptr;
    return created;
}

std::size_t ZelJVM::attachedThreadCount() noexcept {
    return gAttachedThreads.load(std::memory_order_relaxed);
}
