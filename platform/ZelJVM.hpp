// ZelJVM: the process's Java virtual machine and the calling thread's JNI environment.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "ZelPlatformExport.hpp"

class ZEL_PLATFORM_API ZelJVM {
public:
    // Message number of the fatal exception raised when the process has no JVM or the calling
    // thread cannot be attached to it.
    static constexpr std::uint32_t iNoJvmMessage = 0xC0000E80;

    // The calling thread's JNI environment. The JVM is the one the host registered with
    // setJavaVM, else the one created in this process. A native thread that is not attached yet
    // is attached as a daemon thread, once, and detached when the thread ends. Raises a
    // ZelFatalException (iNoJvmMessage) when there is no JVM or attaching fails.
    static JNIEnv* getEnvironment();

    // Names the JVM to use (null: find the created one again).
    static void setJavaVM(JavaVM* vm) noexcept;
    // The JVM in use, found now if none was named; null when the process has none.
    static JavaVM* javaVM() noexcept;

    // Threads that this layer attached and that have not ended yet.
    static std::size_t attachedThreadCount() noexcept;
};
