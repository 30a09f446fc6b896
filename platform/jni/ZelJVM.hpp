// ZelJVM: the process's Java virtual machine and the calling thread's JNI environment.
//
// Other native components of the process may attach and detach the same threads around their
// own Java work, so an environment is never kept across operations: it is asked of the JVM
// (GetEnv) each time. A thread that is not attached is attached as a daemon (so that it never
// keeps the JVM from exiting) and detached when it ends, if it is still attached then.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "ZelMessageNumbers.hpp"
#include "ZelPlatformExport.hpp"

/// \file
/// The process's JVM and the calling thread's JNI environment.

/// The process's Java virtual machine and the calling thread's JNI environment. Thread-safe.
/// An environment is never kept across operations: it is asked of the JVM (GetEnv) each time. A
/// thread that is not attached is attached as a daemon and detached when it ends, if it is still
/// attached then.
class ZEL_PLATFORM_API ZelJVM {
public:
    /// Message number of the fatal exception raised when the process has no JVM or the calling
    /// thread cannot be attached to it: ZelMessageNumbers::iNoJvm, kept under this name too.
    static constexpr std::uint32_t iNoJvmMessage = ZelMessageNumbers::iNoJvm;

    /// The calling thread's JNI environment, valid until the thread is detached. The JVM is the
    /// one the host registered with setJavaVM, else the one created in this process, found
    /// through JNI_GetCreatedJavaVMs of the JVM library the host loaded (this library links
    /// none). Prefer an
    /// Environment for the length of an operation: on a thread whose exit has begun, only it
    /// detaches again what it attached.
    /// \return the environment; never null.
    /// \throws ZelFatalException ZelMessageNumbers::iNoJvm when there is no JVM (its second
    ///         insert says whether no JVM library is loaded or none is created) or attaching
    ///         fails.
    static JNIEnv* getEnvironment();

    /// The calling thread's environment for the length of one operation (a scope). A thread that
    /// it had to attach after the thread's exit began (a call from another component's
    /// thread-exit code) is detached again when the scope ends; any other attachment lasts until
    /// the thread ends.
    class ZEL_PLATFORM_API Environment {
    public:
        /// Takes the environment as getEnvironment() does, and raises as it does.
        Environment();
        ~Environment() {
            if (iDetachAtEnd != nullptr) detachLate(iDetachAtEnd);
        }
        Environment(const Environment&) = delete;
        Environment& operator=(const Environment&) = delete;

        /// \return the environment.
        JNIEnv* get() const noexcept { return iEnv; }

    private:
        static void detachLate(JavaVM* vm) noexcept;

        JNIEnv* iEnv;
        JavaVM* iDetachAtEnd;  // set when this scope attached an ending thread
    };

    /// Names the JVM to use.
    /// \param[in] vm the JVM; null: find the one created in the process again.
    static void setJavaVM(JavaVM* vm) noexcept;
    /// \return the JVM in use, found now if none was named; null when the process has none.
    static JavaVM* javaVM() noexcept;

    /// \return how many threads this layer attached that have not ended yet.
    static std::size_t attachedThreadCount() noexcept;
    /// \return how many threads this layer has attached since the process started.
    static std::uint64_t threadsAttachedEver() noexcept;
    /// \return how many of those it has detached when they ended.
    static std::uint64_t threadsDetachedEver() noexcept;

private:
    // The environment, attaching the thread if needed; detachAtEnd receives the JVM when the
    // thread had to be attached after its exit began, and null otherwise.
    static JNIEnv* environment(JavaVM*& detachAtEnd);
};
