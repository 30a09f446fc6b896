#include "jni/ZelJVM.hpp"

#include <atomic>
#include <exception>

#include "ZelException.hpp"
#include "ZelLog.hpp"
#include "ZelRaising.hpp"
#include "jni/ZelJniThread.hpp"
#include "jni/ZelJvmLookup.hpp"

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

// The JVM named by the host; null means "use the one created in this process".
std::atomic<JavaVM*> gNamedVm{nullptr};

[[noreturn]] void raiseNoJvm(int line, const char* what, jint code, const char* reason = nullptr) {
    ZelExceptionDetails details(kSourceFile, line, kGetEnvironment, ZelLog::iDefaultLogSource,
                                ZelJVM::iNoJvmMessage, 0);
    details << what;
    if (code != JNI_OK) details << static_cast<int>(code);
    if (reason != nullptr) details << reason;
    zel::raiseAs(zel::ExceptionKind::Fatal, details);
    std::terminate();  // not reached: raise() throws
}

// Attaches the calling thread as a daemon. While the thread lives, its exit hook detaches it at
// its end; once the thread's exit has begun (the hook has run, or cannot be armed), detachAtEnd
// receives the JVM, and the caller detaches the thread again.
JNIEnv* attach(JavaVM* vm, JavaVM*& detachAtEnd) {
    JavaVMAttachArgs args;
    args.version = kJniVersion;
    args.name = const_cast<char*>("zelisr-native");
    args.group = nullptr;
    JNIEnv* env = nullptr;
    const jint rc = vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK || env == nullptr) {
        raiseNoJvm(__LINE__, "AttachCurrentThreadAsDaemon failed", rc == JNI_OK ? JNI_ERR : rc);
    }
    if (zel::armThreadExitHook()) {
        zel::noteAttached(vm);
    } else {
        detachAtEnd = vm;
    }
    return env;
}

}  // namespace

JNIEnv* ZelJVM::environment(JavaVM*& detachAtEnd) {
    detachAtEnd = nullptr;
    JavaVM* vm = gNamedVm.load(std::memory_order_acquire);
    if (vm == nullptr) {
        zel::JvmLookup outcome = zel::JvmLookup::Found;
        vm = zel::createdJavaVM(outcome);
        if (vm == nullptr) {
            raiseNoJvm(
                __LINE__, "No Java virtual machine in the process", JNI_OK,
                outcome == zel::JvmLookup::NoLibrary
                    ? "no loaded library exports JNI_GetCreatedJavaVMs: the host loads the JVM "
                      "and creates it before the JVM-backed registry, or names it with ZelJVM::setJavaVM"
                    : "the loaded JVM library reports no created JVM");
        }
    }

    JNIEnv* env = nullptr;
    const jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
    if (rc == JNI_OK && env != nullptr) return env;
    if (rc != JNI_EDETACHED) raiseNoJvm(__LINE__, "GetEnv failed", rc == JNI_OK ? JNI_ERR : rc);
    return attach(vm, detachAtEnd);
}

JNIEnv* ZelJVM::getEnvironment() {
    JavaVM* detachAtEnd = nullptr;
    return environment(detachAtEnd);
}

ZelJVM::Environment::Environment() : iEnv(nullptr), iDetachAtEnd(nullptr) {
    iEnv = environment(iDetachAtEnd);
}

void ZelJVM::Environment::detachLate(JavaVM* vm) noexcept {
    zel::detachIfAttached(vm);
}

void ZelJVM::setJavaVM(JavaVM* vm) noexcept {
    gNamedVm.store(vm, std::memory_order_release);
}

JavaVM* ZelJVM::javaVM() noexcept {
    JavaVM* named = gNamedVm.load(std::memory_order_acquire);
    if (named != nullptr) return named;
    return zel::createdJavaVM();
}

std::size_t ZelJVM::attachedThreadCount() noexcept {
    return zel::attachedThreads();
}

std::uint64_t ZelJVM::threadsAttachedEver() noexcept {
    return zel::threadsAttachedEver();
}

std::uint64_t ZelJVM::threadsDetachedEver() noexcept {
    return zel::threadsDetachedEver();
}
